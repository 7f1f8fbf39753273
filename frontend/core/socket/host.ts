// The channels' own copy of the general host selection: same hosts, same health check, its own
// remembered host, so that a channel error never disturbs the HTTP clients (and the other way round).
import { config } from '../config';
import { log } from '../diagnostics';

export const HEALTH_CHECK_PATH = '/api-general/utils/v1/health-check/';
export const HEALTH_CHECK_TIMEOUT_MS = 3000;
export const NO_SERVER_MESSAGE = 'No available of fast servers found';

let cachedServer: string | null = null;

async function answersHealthCheck(host: string): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), HEALTH_CHECK_TIMEOUT_MS);
  try {
    const response = await fetch(host + HEALTH_CHECK_PATH, { signal: controller.signal, cache: 'no-store' });
    return response.status === 200;
  } finally {
    clearTimeout(timer);
  }
}

export async function getAvailableSocketServer(): Promise<string> {
  if (cachedServer) return cachedServer;
  const servers = config.generalHosts;
  log(servers, 'socket: getAvailableServer() -> servers:');
  for (const server of servers) {
    log(server, 'socket: getAvailableServer() -> server:');
    let available: boolean;
    try {
      available = await answersHealthCheck(server);
    } catch {
      log(`Server ${server} is not available`);
      continue;
    }
    if (!available) continue;
    log(`Server ${server} is available`);
    cachedServer = server;
    log(cachedServer, 'socket: getAvailableServer() -> cachedServer:');
    return server;
  }
  throw new Error(NO_SERVER_MESSAGE);
}

/** After a channel error: the next channel selects its host again. */
export function forgetSocketServer(): void {
  cachedServer = null;
}

/** "http://host:port" → "ws://host:port/ws/<name>/" (and https → wss). */
export function channelUrl(server: string, name: string): string {
  const url = new URL(server);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.pathname = `/ws/${name}/`;
  url.search = '';
  url.hash = '';
  return url.toString();
}
