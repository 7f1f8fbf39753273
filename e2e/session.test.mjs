// An expired access token is refreshed on the way, and the user never notices.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, signInWithCode, visiblePage, waitForPath } from './harness.mjs';

describe('token refresh', () => {
  const harness = new Harness();
  let page;

  before(async () => {
    await harness.start();
    page = await harness.newPage();
    await signInWithCode(harness, page, 'alice@velmora.local');
    await waitForPath(page, '/timeline');
  });
  after(() => harness.stop());

  it('refreshes an expired access token during the next navigation and stays on the screen', async () => {
    await harness.control('expire-access/alice');
    const refreshed = page.waitForResponse((response) => response.url().endsWith('/auth/v1/token/refresh/'));
    await visiblePage(page).locator('ion-menu-button').click();
    await page.locator('ion-menu ion-item', { hasText: 'About' }).click();
    await waitForPath(page, '/about');
    assert.equal((await refreshed).status(), 200);
    await page.waitForTimeout(1000);
    assert.equal(new URL(page.url()).pathname, '/about');
    assert.equal(await page.locator('ion-toast').count(), 0);
  });

  it('uses the new token from then on', async () => {
    await visiblePage(page).locator('ion-menu-button').click();
    await page.locator('ion-menu ion-item', { hasText: 'Test' }).click();
    await waitForPath(page, '/test');
    // The diagnostics screen reads the account with the stored token: only the refreshed one works.
    await visiblePage(page).locator('.test__output').getByText('"username": "alice"').waitFor({ timeout: 10000 });
  });
});
