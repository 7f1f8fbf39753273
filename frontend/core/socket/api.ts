// Endpoint wrappers of the two families the root view's channels need.
import { generalAPI, send } from '../api';
import type { CountersRecord } from './counters';

export interface CallIntent {
  from_user: string;
  to_user?: string;
  [field: string]: unknown;
}

/** GET "/counters/v1/get/all/": the whole counters record. */
export function getCounters(signal?: AbortSignal) {
  return send<Partial<CountersRecord>>(generalAPI(signal), { method: 'get', url: '/counters/v1/get/all/' });
}

/** GET "/counters/v1/sync/": asks the server to recalculate every counter. */
export function syncCounters(signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: '/counters/v1/sync/' });
}

/** GET "/calls/v1/call-intents/": the signed-in user's call intents, the latest first. */
export function getCallIntents(signal?: AbortSignal) {
  return send<CallIntent[]>(generalAPI(signal), { method: 'get', url: '/calls/v1/call-intents/' });
}
