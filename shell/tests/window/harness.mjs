// Starts the real desktop window and drives its page over the DevTools endpoint that Qt
// WebEngine opens with QTWEBENGINE_REMOTE_DEBUGGING. Needs DISPLAY (scripts/test-window
// starts Xvfb) and xdotool.
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, chmodSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { inflateSync } from 'node:zlib';
import CDP from 'chrome-remote-interface';

const run = promisify(execFile);
export const repoRoot = resolve(import.meta.dirname, '../../..');
export const buildDir = join(repoRoot, 'build/shell');
export const shellBinary = process.env.VELMORA_SHELL ?? join(buildDir, 'velmora');

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export async function waitFor(what, probe, { timeoutMs = 30000, intervalMs = 200 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await sleep(intervalMs);
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// A private home for one test file, so runs never share the web view's storage, plus a fake
// `xdg-open` that records the addresses the shell hands to the system browser.
export function makeSandbox() {
  const home = mkdtempSync(join(tmpdir(), 'velmora-window-'));
  const bin = join(home, 'bin');
  mkdirSync(bin);
  const openedLog = join(home, 'opened.log');
  const fakeOpener = join(bin, 'xdg-open');
  writeFileSync(fakeOpener, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openedLog}'\n`);
  chmodSync(fakeOpener, 0o755);
  return { home, bin, openedLog, remove: () => rmSync(home, { recursive: true, force: true }) };
}

export function shellEnvironment(sandbox, extra = {}) {
  return {
    ...process.env,
    HOME: sandbox.home,
    XDG_DATA_HOME: join(sandbox.home, 'data'),
    XDG_CACHE_HOME: join(sandbox.home, 'cache'),
    XDG_CONFIG_HOME: join(sandbox.home, 'config'),
    XDG_RUNTIME_DIR: sandbox.home,
    PATH: `${sandbox.bin}:${process.env.PATH}`,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    ...extra,
  };
}

// Runs the shell to its end; for start-up failures.
export function runShell(env, timeoutMs = 30000) {
  return new Promise((done) => {
    const child = spawn(shellBinary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      done({ code, signal, output });
    });
  });
}

export class ShellWindow {
  // `onConnect(client)` runs as soon as DevTools answers, before the load event: the place to
  // enable domains whose events the test must not miss.
  static async start(sandbox, { extraEnv = {}, binary = shellBinary, onConnect } = {}) {
    const port = await freePort();
    const env = shellEnvironment(sandbox, { QTWEBENGINE_REMOTE_DEBUGGING: String(port), ...extraEnv });
    const startedAt = Date.now();
    const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const window = new ShellWindow(child, port, startedAt);
    try {
      await window.connect(onConnect);
    } catch (error) {
      await window.kill();
      throw new Error(`${error.message}\n--- shell output ---\n${window.output}`);
    }
    return window;
  }

  constructor(child, port, startedAt) {
    this.child = child;
    this.port = port;
    this.startedAt = startedAt;
    this.output = '';
    child.stdout.on('data', (chunk) => (this.output += chunk));
    child.stderr.on('data', (chunk) => (this.output += chunk));
    this.exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
    this.exitStatus = null;
    this.exited.then((status) => (this.exitStatus = status));
  }

  async connect(onConnect) {
    const target = await waitFor('the page target', async () => {
      if (this.exitStatus) throw new Error(`the shell exited early: ${JSON.stringify(this.exitStatus)}`);
      const response = await fetch(`http://127.0.0.1:${this.port}/json/list`);
      const targets = await response.json();
      return targets.find((t) => t.type === 'page' && t.webSocketDebuggerUrl);
    });
    this.client = await CDP({ target: target.webSocketDebuggerUrl });
    await this.client.Runtime.enable();
    await this.client.Page.enable();
    await onConnect?.(this.client);
    await waitFor('the load event', () => this.evaluate('document.readyState === "complete"'));
  }

  async evaluate(expression, { userGesture = false } = {}) {
    const { result, exceptionDetails } = await this.client.Runtime.evaluate({
      expression,
      awaitPromise: true,
      returnByValue: true,
      userGesture,
    });
    if (exceptionDetails) {
      throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    }
    return result.value;
  }

  async screenshot() {
    const { data } = await this.client.Page.captureScreenshot({ format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // The top-level X11 window of this process with the given title.
  async windowId(title = 'velmora') {
    return waitFor('the X11 window', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(this.child.pid), '--name', `^${title}$`]);
      return stdout.trim().split('\n').filter(Boolean).at(-1);
    });
  }

  // What a window manager does when the user clicks the close button.
  async close() {
    const id = await this.windowId();
    await run(join(buildDir, 'velmora_close_window'), [id]);
  }

  async waitForExit(timeoutMs = 20000) {
    return Promise.race([this.exited, sleep(timeoutMs).then(() => null)]);
  }

  async kill() {
    await this.client?.close().catch(() => {});
    if (!this.exitStatus) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
  }
}

export const xdotool = (...args) => run('xdotool', args.map(String));

// Enough of PNG for Chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
export function decodePng(png) {
  let offset = 8;
  let width, height, colorType;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNG is supported');
      colorType = body[9];
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[colorType];
  if (!channels) throw new Error(`PNG colour type ${colorType} is not supported`);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// The share of pixels that differ clearly from the most common colour: 0 for a blank page.
export function drawnShare({ width, height, channels, pixels }) {
  const counts = new Map();
  for (let i = 0; i < pixels.length; i += channels) {
    const key = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const background = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
  const [r, g, b] = [(background >> 16) & 0xff, (background >> 8) & 0xff, background & 0xff];
  let drawn = 0;
  for (let i = 0; i < pixels.length; i += channels) {
    if (Math.max(Math.abs(pixels[i] - r), Math.abs(pixels[i + 1] - g), Math.abs(pixels[i + 2] - b)) > 32) drawn++;
  }
  return drawn / (width * height);
}
