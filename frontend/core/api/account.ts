// Endpoint wrappers for the signed-in user's profile and the location report.
import { generalAPI } from './client';
import { givenFields, send } from './send';

export interface AccountInfo {
  username: string;
  avatar: string | null;
  first_name: string;
  last_name: string;
  third_name: string;
  main_email: string | null;
  main_phone: string | null;
  timezone: string | null;
  week_start: number | null;
  is_premium: boolean;
  is_specialist: boolean;
  showed_onboarding: boolean;
}

type EditableField = 'avatar' | 'timezone' | 'week_start' | 'first_name' | 'last_name' | 'third_name' | 'showed_onboarding';
/** Null or absent fields are not sent. */
export type AccountInfoEdit = { [K in EditableField]?: AccountInfo[K] | null };

/** The twelve profile fields, in the order the profile loader copies them into the store. */
export const ACCOUNT_INFO_FIELDS = [
  'username',
  'avatar',
  'first_name',
  'last_name',
  'third_name',
  'main_email',
  'main_phone',
  'timezone',
  'week_start',
  'is_premium',
  'is_specialist',
  'showed_onboarding',
] as const satisfies ReadonlyArray<keyof AccountInfo>;

export function getAccountInfo(signal?: AbortSignal) {
  return send<AccountInfo>(generalAPI(signal), { method: 'get', url: '/account/v1/info/' });
}

/** Sends only the fields that were given (not null or undefined). */
export function editAccountInfo(fields: AccountInfoEdit, signal?: AbortSignal) {
  return send<AccountInfo>(generalAPI(signal), { method: 'patch', url: '/account/v1/info/edit/', data: givenFields(fields) });
}

export type LocationType = 'chat' | 'blog' | 'post' | 'call' | 'all';

export function sendLocation(
  type: LocationType,
  typeId?: string | number | null,
  callUser?: string | null,
  signal?: AbortSignal,
) {
  return send(generalAPI(signal), {
    method: 'post',
    url: '/account/v1/track/',
    data: { type, ...givenFields({ type_id: typeId, call_user: callUser }) },
  });
}
