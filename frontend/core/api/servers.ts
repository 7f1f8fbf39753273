// Choosing a reachable general API host. The choice lives for the process; a server error of a
// general client forgets it and the next call probes the list again from the first host.
import axios from 'axios';
import { config } from '../config';
import { log } from '../diagnostics/logger';

export const GENERAL_BASE_PATH = '/api-general';
export const HEALTH_CHECK_PATH = `${GENERAL_BASE_PATH}/utils/v1/health-check/`;
export const HEALTH_CHECK_TIMEOUT_MS = 3000;
export const NO_SERVER_MESSAGE = 'No available of fast servers found';

let selectedServer = '';

/** Probes are not serialised: two callers that find no host both probe, the last to finish wins. */
export async function getAvailableServer(): Promise<string> {
  if (selectedServer) return selectedServer;
  const servers = [...config.generalHosts];
  log(servers, 'api: getAvailableServer() -> servers:');
  for (const server of servers) {
    log(server, 'api: getAvailableServer() -> server:');
    let status: number;
    try {
      // Outside the API clients: no token, no interceptors, its own time limit.
      const response = await axios.get(server + HEALTH_CHECK_PATH, { timeout: HEALTH_CHECK_TIMEOUT_MS });
      status = response.status;
    } catch {
      log(`Server ${server} is not available`);
      continue;
    }
    if (status !== 200) continue;
    log(`Server ${server} is available`);
    selectedServer = server;
    log(selectedServer, 'api: getAvailableServer() -> cachedServer:');
    return selectedServer;
  }
  throw new Error(NO_SERVER_MESSAGE);
}

export function selectedGeneralServer(): string {
  return selectedServer;
}

export function forgetSelectedServer(): void {
  selectedServer = '';
}
