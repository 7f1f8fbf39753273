// Shared set-up of the browser tests: the local platform (port 8470, control 8471) with a fresh
// database and codes file, the built front end served by `vite preview`, and headless Chromium.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
export const PLATFORM_PORT = 8470;
export const CONTROL_PORT = 8471;
export const APP_URL = 'http://localhost:4173';
export const HOSTS = ['127.0.0.1', '127.0.0.2', '127.0.0.3'];
export const SCREENSHOT_DIR = join(repoRoot, 'build/e2e');

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const wait = (ms) => new Promise((done) => setTimeout(done, ms));

/** Starts a process and resolves once its output contains `readyText`. */
function startProcess(command, args, readyText, timeoutMs, options = {}) {
  const child = spawn(command, args, { cwd: repoRoot, stdio: ['ignore', 'pipe', 'pipe'], ...options });
  let output = '';
  return new Promise((resolveStart, rejectStart) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      rejectStart(new Error(`${command} did not get ready in ${timeoutMs} ms:\n${output}`));
    }, timeoutMs);
    const onData = (chunk) => {
      // Colour codes would split the text we wait for ("\x1b[1mLocal\x1b[22m:").
      output += chunk.toString().replace(/\x1b\[[0-9;]*m/g, '');
      if (output.includes(readyText)) {
        clearTimeout(timer);
        child.stdout.removeListener('data', onData);
        child.stderr.removeListener('data', onData);
        child.stdout.resume();
        child.stderr.resume();
        resolveStart(child);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      rejectStart(new Error(`${command} exited (${code ?? signal}) before it was ready:\n${output}`));
    });
  });
}

async function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(killer);
}

export class Harness {
  platform = null;
  preview = null;
  browser = null;
  workDir = null;
  codesFile = null;

  async start({ accessTtl } = {}) {
    const binary = process.env.VELMORA_PLATFORM_BINARY ?? join(repoRoot, 'build/platform/velmora-platform');
    if (!existsSync(binary)) throw new Error(`The local platform is not built (${binary}): run "make platform".`);
    if (!existsSync(join(repoRoot, 'dist/index.html'))) throw new Error('The front end is not built: run "make frontend".');
    this.workDir = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
    mkdirSync(join(this.workDir, 'files'));
    this.codesFile = join(this.workDir, 'codes.jsonl');
    const args = [
      ...HOSTS.flatMap((host) => ['--host', host]),
      '--port', String(PLATFORM_PORT),
      '--db', join(this.workDir, 'platform.sqlite'),
      '--files', join(this.workDir, 'files'),
      '--codes-file', this.codesFile,
      '--seed', 'demo',
      '--control-port', String(CONTROL_PORT),
      ...(accessTtl ? ['--access-ttl', String(accessTtl)] : []),
    ];
    this.platform = await startProcess(binary, args, 'platform: ready', 30000);
    // `vite preview` run by node itself (not through npx), so that stopping it stops the server.
    this.preview = await startProcess(
      process.execPath,
      // Vite's process lock would make a second run wait on a stale preview; the port itself
      // is strict, so a busy port still fails loudly. "Local:" only appears once it listens.
      [join(repoRoot, 'node_modules/vite/bin/vite.js'), 'preview', '--config', 'frontend/vite.config.ts', '--bypass-lock'],
      'Local:',
      30000,
    );
    this.browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: [...CHROMIUM_ARGS, ...(process.env.E2E_EXTRA_CHROMIUM_ARGS?.split(' ').filter(Boolean) ?? [])],
    });
    mkdirSync(SCREENSHOT_DIR, { recursive: true });
    return this;
  }

  async stop() {
    await this.browser?.close().catch(() => undefined);
    await stopProcess(this.preview);
    await stopProcess(this.platform);
    if (this.workDir) rmSync(this.workDir, { recursive: true, force: true });
  }

  /** A fresh browser context (its own storage) with one page at the window's size. */
  async newPage(browser = this.browser) {
    const context = await browser.newContext({ viewport: { width: 415, height: 900 } });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.log(`[page error] ${error.message}`));
    return page;
  }

  /** The latest one-time code sent to `to` (waits for it to be written). */
  async codeFor(to, purpose, { after = 0 } = {}) {
    for (let attempt = 0; attempt < 100; attempt++) {
      const lines = existsSync(this.codesFile) ? readFileSync(this.codesFile, 'utf8').split('\n').filter(Boolean) : [];
      const matches = lines
        .slice(after)
        .map((line) => JSON.parse(line))
        .filter((entry) => entry.to === to && (!purpose || entry.purpose === purpose));
      if (matches.length) return matches[matches.length - 1].code;
      await wait(100);
    }
    throw new Error(`no code was sent to ${to}`);
  }

  codeCount() {
    return existsSync(this.codesFile) ? readFileSync(this.codesFile, 'utf8').split('\n').filter(Boolean).length : 0;
  }

  async control(path, body) {
    const response = await fetch(`http://127.0.0.1:${CONTROL_PORT}/control/${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`control ${path}: ${response.status} ${await response.text()}`);
    return response;
  }

  screenshotPath(name) {
    return join(SCREENSHOT_DIR, `${name}.png`);
  }
}

// --- page helpers ------------------------------------------------------------------------------------

/** Fills an Ionic input (the native input inside the ion-input named `name`). */
export async function fillIonInput(page, name, value) {
  const input = page.locator(`ion-input input[name="${name}"]`);
  await input.click();
  await input.fill('');
  await input.pressSequentially(value, { delay: 5 });
}

export async function waitForPath(page, path, timeout = 15000) {
  try {
    await page.waitForURL((url) => url.pathname === path, { timeout, waitUntil: 'commit' });
  } catch (error) {
    error.message += ` (waited for ${path}, the page is at ${page.url()})`;
    throw error;
  }
}

/** The visible Ionic page (the router outlet keeps earlier pages hidden in the DOM). */
export function visiblePage(page) {
  return page.locator('.ion-page:not(.ion-page-hidden)').last();
}

/** Signs in through the e-mail or phone code screen; ends where the client lands. */
export async function signInWithCode(harness, page, address) {
  await page.goto(`${APP_URL}/login`);
  await waitForPath(page, '/login');
  const before = harness.codeCount();
  await fillIonInput(page, 'address', address);
  await visiblePage(page).getByRole('button', { name: 'Send code' }).click();
  await page.locator('ion-input input[name="code"]').waitFor();
  const code = await harness.codeFor(address, 'login', { after: before });
  await fillIonInput(page, 'code', code);
  await visiblePage(page).getByRole('button', { name: 'Log in' }).click();
}
