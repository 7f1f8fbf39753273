// Choosing a reachable general API host. The choice lives for the process; a server error of a
// general client forgets it and the next call probes the list again from the first host. The
// channels keep a selection of their own (same list, same check, own memory and log labels), so a
// channel error never disturbs the HTTP clients and the other way round.
import axios from 'axios';
import { config } from '../config';
import { log } from '../diagnostics/logger';

export const GENERAL_BASE_PATH = '/api-general';
export const HEALTH_CHECK_PATH = `${GENERAL_BASE_PATH}/utils/v1/health-check/`;
export const HEALTH_CHECK_TIMEOUT_MS = 3000;
export const NO_SERVER_MESSAGE = 'No available of fast servers found';

export interface HostSelection {
  /** The selected host, probing the list in order first when none is selected. */
  get(): Promise<string>;
  current(): string;
  forget(): void;
}

/** One remembered host; `source` names it in the log ("api", "socket"). */
export function createHostSelection(source: string): HostSelection {
  let selected = '';
  return {
    // Probes are not serialised: two callers that find no host both probe, the last to finish wins.
    async get() {
      if (selected) return selected;
      const servers = [...config.generalHosts];
      log(servers, `${source}: getAvailableServer() -> servers:`);
      for (const server of servers) {
        log(server, `${source}: getAvailableServer() -> server:`);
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
        selected = server;
        log(selected, `${source}: getAvailableServer() -> cachedServer:`);
        return selected;
      }
      throw new Error(NO_SERVER_MESSAGE);
    },
    current: () => selected,
    forget: () => {
      selected = '';
    },
  };
}

const generalSelection = createHostSelection('api');

export const getAvailableServer = (): Promise<string> => generalSelection.get();
export const selectedGeneralServer = (): string => generalSelection.current();
export const forgetSelectedServer = (): void => generalSelection.forget();
