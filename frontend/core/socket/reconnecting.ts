// The reconnecting channel object: the `reconnecting-websocket` library with our fixed parameters.
import ReconnectingWebSocket, { type Options } from 'reconnecting-websocket';
import { redactValue } from '../diagnostics';

export const RECONNECT_MIN_BASE_MS = 1000;
export const RECONNECT_MIN_SPREAD_MS = 4000;
export const RECONNECT_GROWTH = 1.3;
export const RECONNECT_MAX_MS = 10000;
export const CONNECT_TIMEOUT_MS = 4000;
export const MIN_UPTIME_MS = 5000;

/**
 * Options of one channel. The minimum delay is drawn once per channel (1000–5000 ms) so that many
 * clients do not reconnect in step after a server restart.
 */
export function channelOptions(random: () => number = Math.random): Options {
  return {
    minReconnectionDelay: RECONNECT_MIN_BASE_MS + random() * RECONNECT_MIN_SPREAD_MS,
    maxReconnectionDelay: RECONNECT_MAX_MS,
    reconnectionDelayGrowFactor: RECONNECT_GROWTH,
    connectionTimeout: CONNECT_TIMEOUT_MS,
    minUptime: MIN_UPTIME_MS,
    maxRetries: Infinity,
    maxEnqueuedMessages: Infinity,
    startClosed: false,
    debug: true,
  };
}

/**
 * The library writes every state change with the prefix "RWS>", but its "send" and "enqueue" lines
 * carry the frame itself, and the first frame holds the access token: redact before writing.
 */
export class Channel extends ReconnectingWebSocket {}

Object.defineProperty(Channel.prototype, '_debug', {
  configurable: true,
  writable: true,
  value(this: { _options: Options }, ...args: unknown[]): void {
    if (!this._options.debug) return;
    console.log('RWS>', ...args.map((arg) => redactValue(arg)));
  },
});

export function createChannel(url: string, options: Options = channelOptions()): Channel {
  return new Channel(url, [], options);
}
