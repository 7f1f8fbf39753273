// The front end's compiled-in configuration. The build mode (`local` or `production`) picks one set;
// every host, key and outside address the client uses is read from here and nowhere else.

export type BuildMode = 'local' | 'production';

export interface ErrorReportingConfig {
  /** Where our own error reporter posts its reports. */
  endpoint: string;
  /** Project key sent with every report. */
  projectKey: string;
  /** Reports from scripts on these origins (and from relative script addresses) are dropped. */
  deniedOrigins: string[];
}

export interface AnalyticsConfig {
  /** Self-hosted page-view tracker. */
  trackerUrl: string;
  siteId: number;
  cookieDomain: string;
  /** Session-recording tag. */
  recordingUrl: string;
  recordingProjectId: string;
}

export interface AppConfig {
  mode: BuildMode;
  /** False for test deployments (first general host contains "test-api") and for local builds. */
  isProduction: boolean;
  version: string;
  /** Ordered general API origins: the load-balanced main host first, then the two fallbacks. */
  generalHosts: string[];
  storageHost: string;
  dfsHost: string;
  /** Peer signalling server (calls). */
  signalHost: string;
  signalPort: number;
  signalPath: string;
  signalSecure: boolean;
  /** Default avatars and other static resources. */
  resourcesHost: string;
  /** AES key of the local store: 64 hexadecimal characters, used as their UTF-8 bytes. */
  storeCipherKey: string;
  /** Name of the IndexedDB database that holds the local store. */
  storeName: string;
  /** The public web client: share links and the analytics host. */
  webHost: string;
  helpCenterUrl: string;
  privacyPolicyUrl: string;
  termsUrl: string;
  /** The product video linked from the welcome page of the onboarding. */
  videoPresentationUrl: string;
  errorReporting: ErrorReportingConfig;
  analytics: AnalyticsConfig;
}

const version = '2.2.17';

const production: AppConfig = {
  mode: 'production',
  isProduction: true,
  version,
  generalHosts: ['https://api.velmora.app', 'https://api-eu.velmora.app', 'https://api-us.velmora.app'],
  storageHost: 'https://storage.velmora.app',
  dfsHost: 'https://dfs.velmora.app',
  signalHost: 'peer.velmora.app',
  signalPort: 443,
  signalPath: '/peer',
  signalSecure: true,
  resourcesHost: 'https://resources.velmora.app',
  storeCipherKey: 'ba01a4707baf467f0c6491b8fbaf946e2aab453387583eedcdcc4005a658ef5d',
  storeName: 'velmora',
  webHost: 'https://web.velmora.app',
  helpCenterUrl: 'https://help.velmora.app',
  privacyPolicyUrl: 'https://velmora.app/privacy-policy',
  termsUrl: 'https://velmora.app/terms',
  videoPresentationUrl: 'https://velmora.app/presentation',
  errorReporting: {
    endpoint: 'https://errors.velmora.app/api/v1/report',
    projectKey: '4c1e0a7b52d94f0f9e6f2b1d8a3c7e55',
    deniedOrigins: ['http://localhost:5173', 'https://web.velmora.app', 'https://test-web.velmora.app'],
  },
  analytics: {
    trackerUrl: 'https://stats.velmora.app/',
    siteId: 3,
    cookieDomain: '*.velmora.app',
    recordingUrl: 'https://rec.velmora.app/tag.js',
    recordingProjectId: 'vlm-web-01',
  },
};

const local: AppConfig = {
  mode: 'local',
  isProduction: false,
  version,
  generalHosts: ['http://127.0.0.1:8470', 'http://127.0.0.2:8470', 'http://127.0.0.3:8470'],
  storageHost: 'http://127.0.0.1:8470',
  dfsHost: 'http://127.0.0.1:8470',
  signalHost: '127.0.0.1',
  signalPort: 9000,
  signalPath: '/peer',
  signalSecure: false,
  resourcesHost: 'http://127.0.0.1:8470',
  storeCipherKey: 'fd579f4ab39eac27e594080ee119c9fb3a9278390dacb01d7e48be41d15c320e',
  storeName: 'velmora-local',
  webHost: 'http://localhost:4173',
  helpCenterUrl: 'https://help.velmora.app',
  privacyPolicyUrl: 'https://velmora.app/privacy-policy',
  termsUrl: 'https://velmora.app/terms',
  videoPresentationUrl: 'https://velmora.app/presentation',
  errorReporting: {
    endpoint: 'http://127.0.0.1:8470/errors/report',
    projectKey: 'local',
    deniedOrigins: ['http://localhost:5173'],
  },
  analytics: {
    trackerUrl: 'http://127.0.0.1:8470/stats/',
    siteId: 0,
    cookieDomain: 'localhost',
    recordingUrl: 'http://127.0.0.1:8470/stats/tag.js',
    recordingProjectId: 'local',
  },
};

export function isLoopbackHost(hostname: string): boolean {
  const name = hostname.replace(/^\[|\]$/g, '').toLowerCase();
  return name === 'localhost' || name === '::1' || /^127(\.\d{1,3}){3}$/.test(name);
}

/** Plain HTTP/WS is allowed for loopback addresses only; everything else must be HTTPS/WSS. */
export function validateConfig(cfg: AppConfig): void {
  const origins: Array<[string, string]> = [
    ...cfg.generalHosts.map((host, i): [string, string] => [`generalHosts[${i}]`, host]),
    ['storageHost', cfg.storageHost],
    ['dfsHost', cfg.dfsHost],
    ['resourcesHost', cfg.resourcesHost],
    ['webHost', cfg.webHost],
    ['helpCenterUrl', cfg.helpCenterUrl],
    ['privacyPolicyUrl', cfg.privacyPolicyUrl],
    ['termsUrl', cfg.termsUrl],
    ['videoPresentationUrl', cfg.videoPresentationUrl],
    ['errorReporting.endpoint', cfg.errorReporting.endpoint],
    ['analytics.trackerUrl', cfg.analytics.trackerUrl],
    ['analytics.recordingUrl', cfg.analytics.recordingUrl],
  ];
  if (cfg.generalHosts.length === 0) throw new Error('config: generalHosts must name at least one host');
  for (const [name, value] of origins) {
    let url: URL;
    try {
      url = new URL(value);
    } catch {
      throw new Error(`config: ${name} is not an absolute address: "${value}"`);
    }
    if (url.protocol === 'https:') continue;
    if (url.protocol === 'http:' && isLoopbackHost(url.hostname)) continue;
    throw new Error(`config: ${name} must use HTTPS unless it is a loopback address: "${value}"`);
  }
  if (!cfg.signalSecure && !isLoopbackHost(cfg.signalHost)) {
    throw new Error(`config: signalHost must use WSS unless it is a loopback address: "${cfg.signalHost}"`);
  }
  if (!/^[0-9a-f]{64}$/i.test(cfg.storeCipherKey)) {
    throw new Error('config: storeCipherKey must be 64 hexadecimal characters');
  }
}

function build(mode: BuildMode): AppConfig {
  const cfg = structuredClone(mode === 'production' ? production : local);
  cfg.isProduction = mode === 'production' && !cfg.generalHosts[0].includes('test-api');
  validateConfig(cfg);
  return cfg;
}

/** Tests may assign fields (for example `generalHosts`) to point the client elsewhere. */
export const config: AppConfig = build(__BUILD_MODE__);

/** The version as the menu and the about screen show it: "-dev" marks a build that is not production. */
export const versionLabel = `${config.version}${config.isProduction ? '' : '-dev'}`;

export default config;
