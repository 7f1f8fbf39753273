// Error reporting and web analytics. Both sit behind small adapter interfaces and stay off in the
// desktop window (host name "localhost"); the default adapters are our own, no vendor SDK.
import type { App, ComponentPublicInstance } from 'vue';
import { config } from '../config';
import { environment, log } from './logger';
import { redactValue } from './redact';

export interface ErrorReportingSettings {
  endpoint: string;
  projectKey: string;
  release: string;
  environment: 'production' | 'development';
  /** Reporter's own debug output and stack traces on plain messages: non-production builds only. */
  debug: boolean;
  attachStacktrace: boolean;
  replaysSessionSampleRate: number;
  replaysOnErrorSampleRate: number;
  ignoreErrors: string[];
  deniedOrigins: string[];
}

export interface ErrorContext {
  source: 'error' | 'unhandledrejection' | 'component';
  component?: string;
  info?: string;
  url?: string;
}

export interface ErrorReporter {
  init(settings: ErrorReportingSettings): void;
  capture(error: unknown, context: ErrorContext): void;
}

export interface AnalyticsSettings {
  trackerUrl: string;
  siteId: number;
  cookieDomain: string;
  recordingUrl: string;
  recordingProjectId: string;
}

export interface AnalyticsTracker {
  start(settings: AnalyticsSettings): void;
}

export const IGNORED_ERRORS = [
  'TypeError: Failed to fetch',
  'TypeError: NetworkError when attempting to fetch resource.',
  'TypeError: Cancelled',
];

export function errorReportingSettings(): ErrorReportingSettings {
  return {
    endpoint: config.errorReporting.endpoint,
    projectKey: config.errorReporting.projectKey,
    release: config.version,
    environment: config.isProduction ? 'production' : 'development',
    debug: !config.isProduction,
    attachStacktrace: !config.isProduction,
    replaysSessionSampleRate: 0.1,
    replaysOnErrorSampleRate: 1.0,
    ignoreErrors: IGNORED_ERRORS,
    deniedOrigins: config.errorReporting.deniedOrigins,
  };
}

function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

/** Whether an error should be reported at all: known network noise and foreign scripts are not. */
export function shouldReport(error: unknown, scriptUrl: string | undefined, settings: ErrorReportingSettings): boolean {
  if (settings.ignoreErrors.includes(errorText(error))) return false;
  if (scriptUrl !== undefined && scriptUrl !== '') {
    if (!/^[a-z][a-z0-9+.-]*:/i.test(scriptUrl)) return false; // relative script address
    if (settings.deniedOrigins.some((origin) => scriptUrl.startsWith(origin))) return false;
  }
  return true;
}

/** Posts a redacted report to our own collector. */
export const httpErrorReporter: ErrorReporter = (() => {
  let settings: ErrorReportingSettings | null = null;
  return {
    init(given) {
      settings = given;
    },
    capture(error, context) {
      if (!settings) return;
      const body = redactValue({
        key: settings.projectKey,
        release: settings.release,
        environment: settings.environment,
        error: errorText(error),
        stack: error instanceof Error ? error.stack : undefined,
        context,
        page: globalThis.location?.href,
      });
      if (settings.debug) log(body, 'diagnostics - errorReporter() report:');
      void fetch(settings.endpoint, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
        keepalive: true,
      }).catch(() => undefined);
    },
  };
})();

let reportingStarted = false;

function componentName(instance: ComponentPublicInstance | null): string | undefined {
  const options = instance?.$options as { name?: string; __name?: string } | undefined;
  return options?.name ?? options?.__name;
}

/**
 * Starts error reporting unless the page runs under "localhost" (the desktop window).
 * Returns whether it started.
 */
export function initErrorReporting(app?: App, reporter: ErrorReporter = httpErrorReporter): boolean {
  if (environment.hostName() === 'localhost' || reportingStarted) return false;
  const settings = errorReportingSettings();
  reporter.init(settings);
  reportingStarted = true;

  window.addEventListener('error', (event: ErrorEvent) => {
    const error = event.error ?? new Error(event.message);
    if (shouldReport(error, event.filename, settings)) reporter.capture(error, { source: 'error', url: event.filename });
  });
  window.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    if (shouldReport(event.reason, undefined, settings)) reporter.capture(event.reason, { source: 'unhandledrejection' });
  });
  if (app) {
    const previous = app.config.errorHandler;
    app.config.errorHandler = (error, instance, info) => {
      if (shouldReport(error, undefined, settings)) {
        reporter.capture(error, { source: 'component', component: componentName(instance), info });
      }
      if (previous) previous(error, instance, info);
      else console.error(error);
    };
  }
  return true;
}

/** A page-view beacon to the self-hosted tracker, honouring the browser's do-not-track preference. */
export const beaconAnalyticsTracker: AnalyticsTracker = {
  start(settings) {
    if (globalThis.navigator?.doNotTrack === '1') return;
    const params = new URLSearchParams({
      idsite: String(settings.siteId),
      rec: '1',
      url: globalThis.location?.href ?? '',
      action_name: globalThis.document?.title ?? '',
    });
    void fetch(`${settings.trackerUrl}track?${params}`, { method: 'GET', mode: 'no-cors', keepalive: true }).catch(
      () => undefined,
    );
  },
};

/** Runs only on the public web host; everywhere else (the desktop window included) it does nothing. */
export function initAnalytics(tracker: AnalyticsTracker = beaconAnalyticsTracker): boolean {
  const hostName = environment.hostName();
  if (hostName === 'localhost' || hostName !== new URL(config.webHost).hostname) return false;
  tracker.start({ ...config.analytics });
  return true;
}
