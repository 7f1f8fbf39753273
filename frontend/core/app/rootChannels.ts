// The root view's two channels, opened once per run while a token is stored.
import { getUserField, UserField } from '../store';
import { log } from '../diagnostics';
import { CallsChannelKeeper, initCountersChannel, type Channel } from '../socket';
import { getRouter } from './router';
import { navigate } from './navigation';

let countersChannel: Channel | undefined;
let callsKeeper: CallsChannelKeeper | undefined;

/**
 * Opens the counters and calls channels unless they are open. Called when the root view is mounted
 * and again after a sign-in, so that a user who signs in without a reload still gets live badges
 * and incoming calls.
 */
export async function startRootChannels(): Promise<void> {
  const username = await getUserField<string>(UserField.username);
  if (!countersChannel) {
    countersChannel = await initCountersChannel().catch((error: unknown) => {
      log(error, 'App - initCountersWebSocket() error:');
      return undefined;
    });
  }
  if (!callsKeeper && (await getUserField(UserField.accessToken))) {
    callsKeeper = new CallsChannelKeeper({
      currentPath: () => getRouter().currentRoute.value.path,
      openRoute: (path) => navigate(path, 'forward', 'push'),
      username,
    });
    await callsKeeper.start();
  }
}
