export { log, attachDebugConsole, detachDebugConsole, clearConsoles, setDebugMode, isLoggingOn, logCount } from './logger';
export { redactValue, REDACTED } from './redact';
export {
  initErrorReporting,
  initAnalytics,
  httpErrorReporter,
  beaconAnalyticsTracker,
  type ErrorReporter,
  type ErrorReportingSettings,
  type AnalyticsTracker,
  type AnalyticsSettings,
} from './reporting';
