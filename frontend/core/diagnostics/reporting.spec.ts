import { afterEach, describe, expect, it, vi } from 'vitest';
import { config } from '../config';
import { environment } from './logger';
import {
  errorReportingSettings,
  initAnalytics,
  initErrorReporting,
  shouldReport,
  type AnalyticsTracker,
  type ErrorReporter,
} from './reporting';

const realHostName = environment.hostName;
afterEach(() => {
  environment.hostName = realHostName;
});

function fakeReporter() {
  return { init: vi.fn(), capture: vi.fn() } satisfies ErrorReporter;
}

describe('in the desktop window (host name "localhost")', () => {
  it('starts no error reporting and no analytics, and sends nothing', () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const reporter = fakeReporter();
    const tracker: AnalyticsTracker = { start: vi.fn() };
    expect(environment.hostName()).toBe('localhost');

    expect(initErrorReporting(undefined, reporter)).toBe(false);
    expect(initAnalytics(tracker)).toBe(false);
    // A listener of our own keeps the test runner from treating the event as its own failure.
    const swallow = () => undefined;
    window.addEventListener('error', swallow);
    window.dispatchEvent(new ErrorEvent('error', { error: new Error('boom'), message: 'boom' }));
    window.removeEventListener('error', swallow);

    expect(reporter.init).not.toHaveBeenCalled();
    expect(reporter.capture).not.toHaveBeenCalled();
    expect(tracker.start).not.toHaveBeenCalled();
    expect(fetchSpy).not.toHaveBeenCalled();
    fetchSpy.mockRestore();
  });
});

describe('error reporting on a public web host', () => {
  it('starts with the build settings and captures unhandled errors except known network noise', () => {
    environment.hostName = () => 'web.velmora.app';
    const reporter = fakeReporter();
    expect(initErrorReporting(undefined, reporter)).toBe(true);
    expect(reporter.init).toHaveBeenCalledWith(
      expect.objectContaining({
        environment: 'development',
        debug: true,
        replaysSessionSampleRate: 0.1,
        replaysOnErrorSampleRate: 1.0,
        ignoreErrors: ['TypeError: Failed to fetch', 'TypeError: NetworkError when attempting to fetch resource.', 'TypeError: Cancelled'],
      }),
    );

    const boom = new Error('boom');
    window.dispatchEvent(new ErrorEvent('error', { error: boom, message: 'boom', filename: 'http://web.example/app.js' }));
    window.dispatchEvent(new ErrorEvent('error', { error: new TypeError('Failed to fetch'), message: 'x' }));
    expect(reporter.capture).toHaveBeenCalledTimes(1);
    expect(reporter.capture).toHaveBeenCalledWith(boom, expect.objectContaining({ source: 'error' }));
  });

  it.each([
    ['an ordinary error', new Error('boom'), 'https://web.example/app.js', true],
    ['a failed fetch', new TypeError('Failed to fetch'), undefined, false],
    ['a cancelled request', new TypeError('Cancelled'), undefined, false],
    ['an error from a relative script address', new Error('boom'), 'app.js', false],
    ['an error from a denied origin', new Error('boom'), `${config.errorReporting.deniedOrigins[0]}/src/main.ts`, false],
  ])('decides whether to report %s', (_name, error, scriptUrl, expected) => {
    expect(shouldReport(error, scriptUrl, errorReportingSettings())).toBe(expected);
  });
});

describe('analytics', () => {
  it('starts only on the public web host', () => {
    const tracker: AnalyticsTracker = { start: vi.fn() };
    const localWebHost = config.webHost;
    config.webHost = 'https://web.velmora.app';
    try {
      environment.hostName = () => 'elsewhere.example';
      expect(initAnalytics(tracker)).toBe(false);
      environment.hostName = () => 'web.velmora.app';
      expect(initAnalytics(tracker)).toBe(true);
      expect(tracker.start).toHaveBeenCalledTimes(1);
      expect(tracker.start).toHaveBeenCalledWith(expect.objectContaining({ siteId: config.analytics.siteId }));
    } finally {
      config.webHost = localWebHost;
    }
  });
});
