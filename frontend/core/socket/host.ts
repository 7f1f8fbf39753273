// The channels' own host selection: same hosts and health check as the HTTP clients, its own memory.
import { createHostSelection } from '../api/servers';

export { NO_SERVER_MESSAGE } from '../api/servers';

const socketSelection = createHostSelection('socket');

export const getAvailableSocketServer = (): Promise<string> => socketSelection.get();

/** After a channel error: the next channel selects its host again. */
export const forgetSocketServer = (): void => socketSelection.forget();

/** "http://host:port" → "ws://host:port/ws/<name>/" (and https → wss). */
export function channelUrl(server: string, name: string): string {
  const url = new URL(server);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.pathname = `/ws/${name}/`;
  url.search = '';
  url.hash = '';
  return url.toString();
}
