// Live badges: the platform raises a counter and the bottom menu shows it without a reload.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, signInWithCode, visiblePage, waitForPath } from './harness.mjs';

const badgeOf = (page, path) => visiblePage(page).locator(`.bottom-menu__entry[data-path="${path}"] ion-badge`);

describe('counters channel', () => {
  const harness = new Harness();
  let page;

  before(async () => {
    await harness.start();
    page = await harness.newPage();
    await signInWithCode(harness, page, 'carol@velmora.local');
    await waitForPath(page, '/timeline');
  });
  after(() => harness.stop());

  it('shows a badge as soon as the platform raises the counter', async () => {
    await harness.control('counters/carol', { chats: 4, events: 0 });
    // Carol's seeded unread chats already show a badge since sign-in: wait for the raised value.
    await badgeOf(page, '/chats').filter({ hasText: /^4$/ }).waitFor({ timeout: 10000 });
    assert.equal(await badgeOf(page, '/chats').innerText(), '4');
    assert.equal(await badgeOf(page, '/events').count(), 0);
  });

  it('hides the badge again when the counter falls to zero', async () => {
    await harness.control('counters/carol', { chats: 0, calls: 2 });
    await badgeOf(page, '/chats').waitFor({ state: 'detached', timeout: 10000 });
    assert.equal(await badgeOf(page, '/calls').innerText(), '2');
    await page.screenshot({ path: harness.screenshotPath('timeline') });
  });

  it('keeps the badges after a reload (the channel opens again at start)', async () => {
    await page.reload();
    await waitForPath(page, '/timeline');
    await harness.control('counters/carol', { events: 7 });
    await badgeOf(page, '/events').waitFor({ timeout: 10000 });
    assert.equal(await badgeOf(page, '/events').innerText(), '7');
    assert.equal(await badgeOf(page, '/calls').innerText(), '2');
  });
});
