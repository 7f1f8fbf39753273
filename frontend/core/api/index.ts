// Every call to the platform's HTTP API goes through here: host selection, the four client kinds,
// token refresh, and `send`, the one-request helper that endpoint wrappers are built on.
export { getAvailableServer, forgetSelectedServer, selectedGeneralServer, NO_SERVER_MESSAGE } from './servers';
export { generalAPI, publicAPI, storageAPI, ipfsAPI, MAX_SERVER_ERROR_REPEATS, type ClientKind } from './client';
export { tokensRefresh, isRefreshInProgress } from './refresh';

export { send, givenFields, isCancel, type ApiResponse } from './send';
