// A demo user signs in with an e-mail code in the real desktop window, against the real local
// platform: typed and clicked through DevTools input events, the code read from the platform's
// codes file. The session then survives a reload and a restart of the window.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { ShellWindow, buildDir, decodePng, drawnShare, makeSandbox, sleep, waitFor } from './harness.mjs';
import { VISIBLE_PAGE, byText, click, fill, ionInput, waitClickable, waitForPath } from './input.mjs';
import { LocalPlatform } from './platform.mjs';

const TEST = { timeout: 120000 };
const ALICE = { email: 'alice@velmora.local', firstName: 'Alice' };
const GENERAL_API = /^http:\/\/127\.0\.0\.[123]:8470\/api-general/;

/** The visible page's text, white space folded. */
const visibleText = (window) => window.evaluate(`(${VISIBLE_PAGE})?.innerText.replace(/\\s+/g, ' ').trim() ?? ''`);

/**
 * The page's requests to the platform as the engine saw them: method, path, whether a bearer
 * token went with it (never the token itself) and the answer's status.
 */
function recordRequests(client) {
  const requests = new Map();
  client.Network.requestWillBeSent(({ requestId, request }) => {
    if (!GENERAL_API.test(request.url) || request.method === 'OPTIONS') return;
    const authorization = Object.entries(request.headers).find(([name]) => name.toLowerCase() === 'authorization')?.[1];
    requests.set(requestId, {
      method: request.method,
      path: new URL(request.url).pathname.replace(/^\/api-general/, ''),
      bearer: /^Bearer \S+$/.test(authorization ?? ''),
      status: null,
    });
  });
  client.Network.responseReceived(({ requestId, response }) => {
    const entry = requests.get(requestId);
    if (entry) entry.status = response.status;
  });
  return {
    list: () => [...requests.values()],
    clear: () => requests.clear(),
    /** Waits for an answered request to `path` and answers it. */
    answered: (method, path) =>
      waitFor(`an answer to ${method} ${path}`, () =>
        [...requests.values()].find((r) => r.method === method && r.path === path && r.status !== null),
      ),
  };
}

async function saveScreenshot(window, name) {
  const png = await window.screenshot();
  writeFileSync(join(buildDir, name), png);
  const image = decodePng(png);
  assert.deepEqual([image.width, image.height], [415, 900], name);
  const share = drawnShare(image);
  assert.ok(share > 0.01, `${name}: only ${(share * 100).toFixed(2)} % of the pixels are drawn`);
}

/** Waits for the timeline screen to greet the signed-in user. */
async function waitForTimeline(window) {
  await waitForPath(window, '/timeline', 30000);
  await waitFor('the timeline greeting', async () => (await visibleText(window)).includes(`Welcome, ${ALICE.firstName}`), {
    timeoutMs: 15000,
  });
}

describe('signing in in the desktop window', () => {
  const sandbox = makeSandbox();
  let platform;
  let window;
  let requests;

  async function openWindow() {
    window = await ShellWindow.start(sandbox, {
      onConnect: async (client) => {
        requests = recordRequests(client);
        await client.Network.enable();
      },
    });
  }

  before(async () => {
    platform = await LocalPlatform.start();
    await openWindow();
  });
  after(async () => {
    // Each part on its own, so that one failing stop never leaves the others running.
    await window?.kill().catch((error) => console.log(`# window: ${error.message}`));
    await platform?.stop().catch((error) => console.log(`# platform: ${error.message}`));
    sandbox.remove();
  });

  it('opens on the sign-in screen at velmora://localhost/login', TEST, async () => {
    assert.equal(await waitForPath(window, '/login'), 'velmora://localhost/login');
    await waitClickable(window, ionInput('address'), 'the e-mail field');
    const text = await visibleText(window);
    for (const expected of ['Login to your account', 'Send code', 'Scan QR to login', "Don't have an account?"]) {
      assert.ok(text.includes(expected), `"${expected}" is not on the screen: ${text}`);
    }
    await sleep(500);
    await saveScreenshot(window, 'signin.png');
  });

  it('sends a code to the e-mail address typed into the field', TEST, async () => {
    const codesBefore = platform.codes().length;
    assert.equal(await fill(window, ionInput('address'), ALICE.email, 'the e-mail field'), ALICE.email);
    await click(window, byText('ion-button', 'Send code'), 'Send code');
    await waitClickable(window, ionInput('code'), 'the code field');
    assert.ok((await visibleText(window)).includes(ALICE.email), 'the code screen does not name the address');
    const sent = platform.codes().slice(codesBefore);
    assert.deepEqual(
      sent.map(({ to, purpose }) => ({ to, purpose })),
      [{ to: ALICE.email, purpose: 'login' }],
    );
    await saveScreenshot(window, 'signin-code.png');
    const answer = await requests.answered('POST', '/auth/v1/login-email/');
    assert.deepEqual(answer, { method: 'POST', path: '/auth/v1/login-email/', bearer: false, status: 200 });
  });

  it('signs in with that code and lands on the timeline', TEST, async () => {
    const codesBefore = platform.codes().length;
    const code = await platform.codeFor(ALICE.email, 'login');
    assert.equal(await fill(window, ionInput('code'), code.toLowerCase(), 'the code field'), code.toUpperCase());
    await click(window, byText('ion-button', 'Log in'), 'Log in');
    await waitForTimeline(window);
    assert.equal(await window.evaluate('location.href'), 'velmora://localhost/timeline');
    // The platform took the code and then answered the profile to the new token.
    assert.equal((await requests.answered('POST', '/auth/v1/login-email/confirm/')).status, 200);
    const info = await requests.answered('GET', '/account/v1/info/');
    assert.deepEqual([info.bearer, info.status], [true, 200]);
    assert.equal(platform.codes().length, codesBefore, 'signing in sent another code');
    // Alice has unread chats: the badges come with the new session, without a restart.
    const badge = await waitFor('the Chats badge after signing in', () =>
      window.evaluate(`document.querySelector('.bottom-menu__entry[data-path="/chats"] ion-badge')?.textContent.trim()`),
    );
    assert.match(badge, /^[1-9]\d*$/);
    await sleep(800);
    await saveScreenshot(window, 'timeline.png');
  });

  it('keeps the session encrypted in the profile and stays signed in across a reload', TEST, async () => {
    const record = await window.evaluate(`new Promise((done, fail) => {
      const open = indexedDB.open('velmora-local');
      open.onerror = () => fail(open.error);
      open.onsuccess = () => {
        const read = open.result.transaction('keyvaluepairs').objectStore('keyvaluepairs').get('localUserData');
        read.onsuccess = () => { open.result.close(); done(read.result ?? null); };
        read.onerror = () => fail(read.error);
      };
    })`);
    assert.equal(typeof record, 'string', 'no user record is stored');
    for (const plain of [ALICE.email, 'access_token', ALICE.firstName]) {
      assert.ok(!record.includes(plain), `the stored user record shows "${plain}" in clear`);
    }
    requests.clear();
    await window.client.Page.reload();
    await waitForTimeline(window);
    // The route guard checked the stored token with the platform.
    const validation = await requests.answered('GET', '/auth/v1/token/validate/');
    assert.deepEqual([validation.bearer, validation.status], [true, 200]);
  });

  it('opens signed in again after the window was closed and started anew', TEST, async () => {
    await window.close();
    assert.deepEqual(await window.waitForExit(20000), { code: 0, signal: null });
    await window.kill();
    await openWindow();
    await waitForTimeline(window);
    const validation = await requests.answered('GET', '/auth/v1/token/validate/');
    assert.deepEqual([validation.bearer, validation.status], [true, 200]);
    assert.ok(!requests.list().some((r) => r.path.startsWith('/auth/v1/login')), 'the window signed in again');
    // The start-up counters came with the stored token: Alice's demo chats hold unread messages.
    const counters = await requests.answered('GET', '/counters/v1/get/all/');
    assert.deepEqual([counters.bearer, counters.status], [true, 200]);
    const badge = await waitFor('the Chats badge', () =>
      window.evaluate(`document.querySelector('.bottom-menu__entry[data-path="/chats"] ion-badge')?.textContent.trim()`),
    );
    assert.match(badge, /^[1-9]\d*$/);
  });
});
