// Vitest global set-up: starts the real local platform once for the whole front-end test run, on
// its own ports (8480, control 8481) so that it never meets the end-to-end tests' platform on 8470.
// With VELMORA_TEST_PLATFORM=off nothing is started (for store and logger work without a build).
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';
import type { PlatformInfo } from './platform-info';

const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
const binary = process.env.VELMORA_PLATFORM_BINARY ?? join(repoRoot, 'build/platform/velmora-platform');
const HOSTS = ['127.0.0.1', '127.0.0.2', '127.0.0.3'];
const FIRST_PORT = 8480;
const PORT_ATTEMPTS = 5;
const READY_TIMEOUT_MS = 30_000;

let child: ChildProcess | null = null;
let workDir: string | null = null;

function start(port: number, controlPort: number, dir: string): Promise<ChildProcess> {
  const args = [
    ...HOSTS.flatMap((host) => ['--host', host]),
    '--port', String(port),
    '--db', join(dir, 'platform.sqlite'),
    '--files', join(dir, 'files'),
    '--codes-file', join(dir, 'codes.jsonl'),
    '--seed', 'demo',
    '--control-port', String(controlPort),
    // jsdom's page origin: the client's requests are checked by CORS as in the window.
    '--allow-origin', 'http://localhost:3000',
  ];
  const proc = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolveStart, rejectStart) => {
    let output = '';
    const timer = setTimeout(() => {
      proc.kill('SIGKILL');
      rejectStart(new Error(`platform did not report "platform: ready" within ${READY_TIMEOUT_MS} ms:\n${output}`));
    }, READY_TIMEOUT_MS);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      if (output.includes('platform: ready')) {
        clearTimeout(timer);
        // Keep draining its output so that the pipe never fills and blocks the platform.
        proc.stdout?.removeListener('data', onData);
        proc.stderr?.removeListener('data', onData);
        proc.stdout?.resume();
        proc.stderr?.resume();
        resolveStart(proc);
      }
    };
    proc.stdout?.on('data', onData);
    proc.stderr?.on('data', onData);
    proc.once('error', (error) => {
      clearTimeout(timer);
      rejectStart(error);
    });
    proc.once('exit', (code, signal) => {
      clearTimeout(timer);
      rejectStart(new Error(`platform exited (${code ?? signal}) before it was ready:\n${output}`));
    });
  });
}

export async function setup(project: TestProject): Promise<void> {
  if (process.env.VELMORA_TEST_PLATFORM === 'off') {
    project.provide('platform', null);
    return;
  }
  if (!existsSync(binary)) {
    throw new Error(`The local platform is not built (${binary}): run "make platform" first.`);
  }
  workDir = mkdtempSync(join(tmpdir(), 'velmora-frontend-tests-'));
  let lastError: unknown;
  // Another front-end test run on this machine may hold the ports: move on to the next pair.
  for (let attempt = 0; attempt < PORT_ATTEMPTS; attempt++) {
    const port = FIRST_PORT + 2 * attempt;
    const dir = join(workDir, `run-${attempt}`);
    mkdirSync(join(dir, 'files'), { recursive: true });
    try {
      child = await start(port, port + 1, dir);
      const info: PlatformInfo = {
        port,
        controlPort: port + 1,
        hosts: HOSTS,
        codesFile: join(dir, 'codes.jsonl'),
      };
      project.provide('platform', info);
      return;
    } catch (error) {
      lastError = error;
    }
  }
  throw lastError;
}

export async function teardown(): Promise<void> {
  const proc = child;
  child = null;
  if (proc && proc.exitCode === null && proc.signalCode === null) {
    const exited = new Promise((done) => proc.once('exit', done));
    proc.kill('SIGTERM');
    const killTimer = setTimeout(() => proc.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(killTimer);
  }
  if (workDir) rmSync(workDir, { recursive: true, force: true });
  workDir = null;
}
