import { FLAG_TRUE, getSetting, getUserField, Setting, UserField } from '../store';
import { log } from '../diagnostics';

/** Where the splash screen sends the user: sign-in, the push link, the restored screen or the timeline. */
export async function landingTarget(pushLink: string | null): Promise<string> {
  if (!(await getUserField(UserField.accessToken))) return '/login';
  if (pushLink) {
    log("Splash - This is a push-notification redirect, so we don't need to restore the last page");
    return pushLink;
  }
  const restore = (await getSetting(Setting.restoreApplicationState)) === FLAG_TRUE;
  const lastUrl = await getUserField<string>(UserField.sessionLastUrl);
  return restore && lastUrl ? lastUrl : '/timeline';
}
