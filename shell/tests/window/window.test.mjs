// The real desktop window under Xvfb, driven over its page's DevTools endpoint.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { execFile } from 'node:child_process';
import {
  ShellWindow,
  buildDir,
  decodePng,
  drawnShare,
  makeSandbox,
  runShell,
  shellEnvironment,
  sleep,
  waitFor,
  xdotool,
} from './harness.mjs';

const run = promisify(execFile);
const TEST = { timeout: 90000 };

// A request answered by the scheme handler. XMLHttpRequest, since this engine's fetch() does not
// take custom schemes.
const request = (method, path) => `new Promise((done) => {
  const xhr = new XMLHttpRequest();
  xhr.open(${JSON.stringify(method)}, ${JSON.stringify(path)});
  xhr.onload = () => done({ status: xhr.status, type: xhr.getResponseHeader('content-type'), body: xhr.responseText });
  xhr.onerror = () => done({ status: 0, error: true });
  xhr.send();
})`;

const withTimeout = (promise, ms = 10000) =>
  `Promise.race([${promise}, new Promise((done) => setTimeout(() => done('no answer within ${ms} ms'), ${ms}))])`;

describe('the desktop window', () => {
  const sandbox = makeSandbox();
  // Fake capture devices, so that only the shell's permission answer decides the outcome.
  const extraEnv = { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' };
  const storedValue = `kept-${process.pid}-${Date.now()}`;
  let window;

  before(async () => {
    window = await ShellWindow.start(sandbox, { extraEnv });
  });
  after(async () => {
    await window?.kill();
    sandbox.remove();
  });

  it('shows the entry document under velmora://localhost', TEST, async () => {
    const page = await window.evaluate(
      '({ href: location.href, protocol: location.protocol, hostname: location.hostname, secure: isSecureContext, title: document.title, app: !!document.getElementById("app") })',
    );
    assert.match(page.href, /^velmora:\/\/localhost\//);
    assert.equal(page.protocol, 'velmora:');
    assert.equal(page.hostname, 'localhost');
    assert.equal(page.secure, true);
    assert.equal(page.title, 'velmora');
    assert.equal(page.app, true);
  });

  it('is a decorated window of inner size 415 x 900 that cannot be resized', TEST, async () => {
    assert.deepEqual(await window.evaluate('[innerWidth, innerHeight]'), [415, 900]);
    const properties = ['WM_NORMAL_HINTS', 'WM_NAME', '_MOTIF_WM_HINTS', 'WM_PROTOCOLS', '_NET_WM_STATE'];
    const { stdout } = await run('xprop', ['-notype', '-id', await window.windowId(), ...properties]);
    const minimum = stdout.match(/minimum size: (\d+) by (\d+)/);
    const maximum = stdout.match(/maximum size: (\d+) by (\d+)/);
    assert.ok(minimum && maximum, stdout);
    assert.deepEqual(minimum.slice(1), maximum.slice(1), 'minimum and maximum size differ: the window is resizable');
    assert.equal(Number(minimum[1]), 415);
    assert.match(stdout, /WM_NAME = "velmora"/);
    assert.match(stdout, /WM_PROTOCOLS: .*WM_DELETE_WINDOW/);
    assert.doesNotMatch(stdout, /_NET_WM_STATE = .*(ABOVE|FULLSCREEN|MAXIMIZED)/);
    // Motif hints: flags, functions, decorations. Minimise (0x8) and close (0x20) are allowed;
    // the frame has a title bar (0x8).
    const [, functions, decorations] = stdout.match(/_MOTIF_WM_HINTS = (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)/).slice(1).map(Number);
    assert.ok(functions & 0x8 && functions & 0x20, `functions ${functions.toString(16)}`);
    assert.ok(decorations & 0x8, `decorations ${decorations.toString(16)}`);
  });

  it('draws the entry document (the screenshot is not blank)', TEST, async () => {
    // Let the first frames settle; the splash may still be fading in.
    await sleep(1500);
    const png = await window.screenshot();
    writeFileSync(join(buildDir, 'window.png'), png);
    const image = decodePng(png);
    assert.deepEqual([image.width, image.height], [415, 900]);
    const share = drawnShare(image);
    assert.ok(share > 0.003, `only ${(share * 100).toFixed(3)} % of the pixels differ from the background`);
  });

  it('answers front-end routes and unknown paths with the entry document', TEST, async () => {
    const entry = await window.evaluate(request('GET', '/'));
    assert.equal(entry.status, 200);
    assert.equal(entry.type, 'text/html');
    for (const path of ['/chats', '/chats/chat/5', '/no/such/file.js', '/..%2f..%2fetc%2fpasswd', '/%2e%2e/etc/passwd']) {
      const answer = await window.evaluate(request('GET', path));
      assert.equal(answer.status, 200, path);
      assert.equal(answer.body, entry.body, path);
    }
    const darkTheme = await window.evaluate(request('GET', '/styles/dark-theme.css'));
    assert.deepEqual(darkTheme, { status: 200, type: 'text/css', body: '' });
  });

  it('refuses requests other than GET', TEST, async () => {
    const answer = await window.evaluate(request('POST', '/index.html'));
    assert.equal(answer.status, 0);
  });

  it('keeps the zoom at 1 under the zoom keys and ctrl+wheel', TEST, async () => {
    await window.evaluate(`window.__seen = [];
      addEventListener('keydown', (e) => __seen.push('key ' + e.key));
      addEventListener('wheel', (e) => __seen.push(e.ctrlKey ? 'ctrl-wheel' : 'wheel'), { passive: true }); true`);
    const id = await window.windowId();
    await xdotool('windowfocus', '--sync', id);
    await xdotool('mousemove', '--window', id, 200, 450);
    // A plain key and a plain wheel turn must reach the page, or the checks below prove nothing.
    await xdotool('key', 'a');
    await xdotool('click', '5');
    await waitFor('the plain key and wheel', () =>
      window.evaluate('__seen.includes("key a") && __seen.includes("wheel")'),
    );
    await xdotool('key', 'ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+0');
    await xdotool('keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '4', 'keyup', 'ctrl');
    await sleep(800);
    assert.deepEqual(await window.evaluate('[innerWidth, innerHeight, devicePixelRatio]'), [415, 900, 1]);
  });

  it('runs Select All of the Edit menu on the page', TEST, async () => {
    await window.evaluate('document.activeElement?.blur(); getSelection().removeAllRanges(); true');
    const id = await window.windowId();
    await xdotool('windowfocus', '--sync', id);
    await xdotool('key', 'alt+e');
    await sleep(400);
    await xdotool('key', 'a');
    const selected = await waitFor('a selection', () => window.evaluate('String(getSelection()).trim().length'), {
      timeoutMs: 5000,
    }).catch(() => 0);
    assert.ok(selected > 0, 'nothing on the page was selected');
    await window.evaluate('getSelection().removeAllRanges(); true');
  });

  it('shows About from the Help menu', TEST, async () => {
    await xdotool('windowfocus', '--sync', await window.windowId());
    await xdotool('key', 'alt+h');
    await sleep(400);
    await xdotool('key', 'a');
    const about = await window.windowId('About velmora');
    await run('import', ['-window', about, join(buildDir, 'about.png')]).catch(() => {});
    await run(join(buildDir, 'velmora_close_window'), [about]);
    await waitFor('the About box to close', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^About velmora$']).catch(() => ({ stdout: '' }));
      return stdout.trim() === '';
    });
  });

  it('grants camera, microphone and screen capture to its own origin', TEST, async () => {
    const tracks = (call) =>
      withTimeout(`${call}.then((s) => s.getTracks().map((t) => t.kind).sort().join(','), (e) => e.name)`);
    assert.equal(
      await window.evaluate(tracks('navigator.mediaDevices.getUserMedia({ audio: true, video: true })')),
      'audio,video',
    );
    assert.equal(
      await window.evaluate(tracks('navigator.mediaDevices.getDisplayMedia({ video: true })'), { userGesture: true }),
      'video',
    );
  });

  it('opens other origins in the system browser and stays on its own', TEST, async () => {
    const before = await window.evaluate('location.href');
    await window.evaluate('location.href = "https://example.org/elsewhere"; true');
    await window.evaluate('window.open("https://example.com/popup"); true', { userGesture: true });
    const opened = await waitFor('the system browser to be asked', () => {
      const log = existsSync(sandbox.openedLog) ? readFileSync(sandbox.openedLog, 'utf8') : '';
      return log.includes('example.com/popup') && log.includes('example.org/elsewhere') && log;
    });
    assert.deepEqual(opened.trim().split('\n').sort(), ['https://example.com/popup', 'https://example.org/elsewhere']);
    await sleep(500);
    assert.equal(await window.evaluate('location.href'), before);
  });

  it('writes a value to IndexedDB', TEST, async () => {
    const written = await window.evaluate(`new Promise((done, fail) => {
      const open = indexedDB.open('window-test', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('kv');
      open.onerror = () => fail(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('kv', 'readwrite');
        tx.objectStore('kv').put(${JSON.stringify(storedValue)}, 'value');
        tx.oncomplete = () => { open.result.close(); done(true); };
        tx.onerror = () => fail(tx.error);
      };
    })`);
    assert.equal(written, true);
  });

  it('ends the process when its window is closed', TEST, async () => {
    await window.close();
    const status = await window.waitForExit(20000);
    assert.ok(status, 'the process was still running 20 s after its window was closed');
    assert.deepEqual(status, { code: 0, signal: null });
  });

  it('reads the value back from IndexedDB after a restart', TEST, async () => {
    await window.kill();
    window = await ShellWindow.start(sandbox, { extraEnv });
    const value = await window.evaluate(`new Promise((done, fail) => {
      const open = indexedDB.open('window-test', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('kv');
      open.onerror = () => fail(open.error);
      open.onsuccess = () => {
        const read = open.result.transaction('kv').objectStore('kv').get('value');
        read.onsuccess = () => done(read.result ?? null);
        read.onerror = () => fail(read.error);
      };
    })`);
    assert.equal(value, storedValue);
  });
});

describe('a start-up failure', () => {
  const sandbox = makeSandbox();
  const cases = [
    { name: 'no display to open', env: { DISPLAY: ':4242', WAYLAND_DISPLAY: '' }, cause: /display|platform plugin/i },
    { name: 'a storage folder that cannot be made', env: { XDG_DATA_HOME: '/dev/null/data' }, cause: /storage folder/ },
  ];
  after(() => sandbox.remove());
  for (const { name, env, cause } of cases) {
    it(`ends with a fatal message and a non-zero status: ${name}`, TEST, async () => {
      const result = await runShell(shellEnvironment(sandbox, env));
      assert.notEqual(result.code, 0, result.output);
      assert.equal(result.signal, null, `ended by a signal instead of an exit: ${result.output}`);
      const fatal = result.output.split('\n').find((line) => line.startsWith('velmora: fatal: the application failed to run: '));
      assert.ok(fatal, result.output);
      assert.match(fatal, cause);
    });
  }
});
