import { describe, expect, it } from 'vitest';
import { operatingSystemVersion, parseQrPayload, qrPayload, sessionName, stableDeviceIdentifier } from './device';

describe('device identity', () => {
  it('keeps the same identifier across calls', () => {
    localStorage.clear();
    const first = stableDeviceIdentifier();
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(stableDeviceIdentifier()).toBe(first);
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36', 'Mac OS X 10_15_7'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36', 'Linux x86_64'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'Windows NT 10.0'],
    ['curl/8.0', 'unknown'],
  ])('reads the system version from %s', (agent, version) => {
    expect(operatingSystemVersion(agent)).toBe(version);
  });

  it('names the session by the time and the device', () => {
    expect(sessionName('abc_web_Linux x86_64', 1700000000123)).toBe('1700000000123_abc_web_Linux x86_64');
  });
});

describe('QR payload', () => {
  it('round-trips the three parts', () => {
    expect(parseQrPayload(qrPayload('client-1', 'dev_web_Linux', '17_dev_web_Linux'))).toEqual({
      clientId: 'client-1',
      deviceId: 'dev_web_Linux',
      sessionName: '17_dev_web_Linux',
    });
  });

  it.each([['a$b'], ['a$b$c$d'], ['$b$c'], ['a$$c'], ['plain text']])('ignores %j', (text) => {
    expect(parseQrPayload(text)).toBeNull();
  });
});
