// The real local platform for the window tests, on the addresses the local front-end build is
// fixed to (127.0.0.1-3:8470, control 127.0.0.1:8471), with a private database and codes file.
// The browser tests use the same ports: a start waits for them to be free instead of failing.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot, sleep, waitFor } from './harness.mjs';

export const PLATFORM_PORT = 8470;
export const CONTROL_PORT = 8471;
export const HOSTS = ['127.0.0.1', '127.0.0.2', '127.0.0.3'];
export const platformBinary = process.env.VELMORA_PLATFORM_BINARY ?? join(repoRoot, 'build/platform/velmora-platform');

function canBind(host, port) {
  return new Promise((done) => {
    const server = createServer();
    server.once('error', () => done(false));
    server.listen({ host, port, exclusive: true }, () => server.close(() => done(true)));
  });
}

export async function portsFree() {
  const addresses = [...HOSTS.map((host) => [host, PLATFORM_PORT]), ['127.0.0.1', CONTROL_PORT]];
  for (const [host, port] of addresses) if (!(await canBind(host, port))) return false;
  return true;
}

/** Waits until no other run holds the platform's ports (another suite, a developer's `make run`). */
export async function waitForFreePorts(timeoutMs = Number(process.env.VELMORA_PORT_WAIT_MS ?? 120000)) {
  const deadline = Date.now() + timeoutMs;
  let told = false;
  while (!(await portsFree())) {
    if (Date.now() > deadline) {
      throw new Error(`ports ${PLATFORM_PORT}/${CONTROL_PORT} stayed taken for ${Math.round(timeoutMs / 1000)} s: is another platform running?`);
    }
    if (!told) {
      console.error(`# ports ${PLATFORM_PORT}/${CONTROL_PORT} are taken; waiting for them to be free`);
      told = true;
    }
    await sleep(1000);
  }
}

export class LocalPlatform {
  static async start({ seed = 'demo' } = {}) {
    if (!existsSync(platformBinary)) throw new Error(`the local platform is not built (${platformBinary}): make platform`);
    const workDir = mkdtempSync(join(tmpdir(), 'velmora-window-platform-'));
    const platform = new LocalPlatform(workDir);
    // Another run may take the ports between the check and the start: try again a few times.
    for (let attempt = 1; ; attempt++) {
      await waitForFreePorts();
      try {
        await platform.launch(seed);
        return platform;
      } catch (error) {
        if (attempt >= 3 || !/address already in use|Address in use|bind/i.test(error.message)) {
          platform.removeFiles();
          throw error;
        }
      }
    }
  }

  constructor(workDir) {
    this.workDir = workDir;
    this.codesFile = join(workDir, 'codes.jsonl');
    this.output = '';
    this.child = null;
  }

  launch(seed) {
    const args = [
      ...HOSTS.flatMap((host) => ['--host', host]),
      '--port', String(PLATFORM_PORT),
      '--db', join(this.workDir, 'platform.sqlite'),
      '--files', join(this.workDir, 'files'),
      '--codes-file', this.codesFile,
      '--seed', seed,
      '--control-port', String(CONTROL_PORT),
    ];
    this.output = '';
    const child = spawn(platformBinary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    this.child = child;
    return new Promise((done, fail) => {
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        fail(new Error(`the platform was not ready within 30 s:\n${this.output}`));
      }, 30000);
      const onData = (chunk) => {
        this.output += chunk;
        if (this.output.includes('platform: ready')) {
          clearTimeout(timer);
          done();
        }
      };
      child.stdout.on('data', onData);
      child.stderr.on('data', onData);
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        fail(new Error(`the platform ended (${code ?? signal}) before it was ready:\n${this.output}`));
      });
    });
  }

  /** The one-time codes written so far, oldest first. */
  codes() {
    if (!existsSync(this.codesFile)) return [];
    return readFileSync(this.codesFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  }

  /** The newest code sent to `to` for `purpose`, after the first `after` lines. */
  async codeFor(to, purpose, { after = 0 } = {}) {
    return waitFor(`a ${purpose} code for ${to}`, () =>
      this.codes().slice(after).filter((entry) => entry.to === to && entry.purpose === purpose).at(-1)?.code,
      { timeoutMs: 10000, intervalMs: 100 },
    );
  }

  async stop() {
    const child = this.child;
    this.child = null;
    if (child && child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(killer);
    }
    this.removeFiles();
  }

  removeFiles() {
    rmSync(this.workDir, { recursive: true, force: true });
  }
}
