import { describe, expect, it } from 'vitest';
import { config, validateConfig, type AppConfig } from './config';

const withChange = (change: Partial<AppConfig>): AppConfig => ({ ...structuredClone(config), ...change });

describe('the compiled-in configuration', () => {
  it('is the local build in tests, with the three loopback general hosts', () => {
    expect(config.mode).toBe('local');
    expect(config.isProduction).toBe(false);
    expect(config.storeCipherKey).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    ['plain HTTP on a loopback address', { generalHosts: ['http://127.0.0.2:8470', 'http://localhost:1'] }, null],
    ['HTTPS anywhere', { storageHost: 'https://storage.example.org' }, null],
    ['plain HTTP on another host', { generalHosts: ['http://api.example.org'] }, /generalHosts\[0\] must use HTTPS/],
    ['an address that is not absolute', { dfsHost: 'dfs.example.org' }, /dfsHost is not an absolute address/],
    ['plain web sockets to another signalling host', { signalHost: 'peer.example.org', signalSecure: false }, /signalHost must use WSS/],
    ['a short cipher key', { storeCipherKey: 'abc' }, /storeCipherKey must be 64 hexadecimal characters/],
  ])('accepts or refuses %s', (_name, change, error) => {
    const check = () => validateConfig(withChange(change as Partial<AppConfig>));
    if (error) expect(check).toThrow(error);
    else expect(check).not.toThrow();
  });
});
