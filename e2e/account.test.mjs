// A newcomer registers, walks the onboarding, comes back to the screen they left, is signed out when
// the token disappears, and signs in again by phone.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { APP_URL, Harness, fillIonInput, signInWithCode, visiblePage, waitForPath } from './harness.mjs';

const ONBOARDING_VIDEO_PAGES = [
  ['/onboarding/did', 'Digital ID', 'did.webm', 2],
  ['/onboarding/notifications', 'Notifications', 'notifications.webm', 3],
  ['/onboarding/tags', 'Tags and Timelines', 'tags.webm', 4],
  ['/onboarding/events', 'Events', 'events.webm', 5],
  ['/onboarding/chats', 'Chats', 'chats.webm', 6],
  ['/onboarding/blogs', 'Blogs', 'blogs.webm', 7],
];

// Removes the session record behind the application's back, as another window's logout would. The
// application may be writing that record at the same moment (counters, the restored route): such a
// write started before the removal puts the record back, so remove it until it stays gone.
async function clearStoredToken(page) {
  for (let attempt = 0; attempt < 20; attempt++) {
    const stillThere = await page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open('velmora-local');
          request.onerror = () => reject(request.error);
          request.onsuccess = () => {
            const db = request.result;
            const store = () => db.transaction('keyvaluepairs', 'readwrite').objectStore('keyvaluepairs');
            const removal = store().delete('localUserData');
            removal.onerror = () => reject(removal.error);
            removal.onsuccess = () =>
              setTimeout(() => {
                const check = store().getKey('localUserData');
                check.onerror = () => reject(check.error);
                check.onsuccess = () => {
                  db.close();
                  resolve(check.result !== undefined);
                };
              }, 300);
          };
        }),
    );
    if (!stillThere) return;
  }
  throw new Error('the session record keeps coming back');
}

async function openFromSideMenu(page, entry) {
  await visiblePage(page).locator('ion-menu-button').click();
  const item = page.locator('ion-menu ion-item', { hasText: entry });
  await item.waitFor({ state: 'visible' });
  await item.click();
}

describe('account: registration, onboarding, restoration, sign-out, phone sign-in', () => {
  const harness = new Harness();
  let page;

  before(async () => {
    await harness.start();
    page = await harness.newPage();
  });
  after(() => harness.stop());

  it('registers a new user with the e-mail code and leads into the onboarding', async () => {
    await page.goto(`${APP_URL}/`);
    await waitForPath(page, '/login');
    await visiblePage(page).getByText('Login to your account').waitFor();
    await page.waitForTimeout(400);
    await page.screenshot({ path: harness.screenshotPath('login') });
    await visiblePage(page).getByRole('button', { name: "Don't have an account?" }).click();
    await waitForPath(page, '/register');

    await fillIonInput(page, 'username', 'Do');
    // A short username shows the hint with the invitation link, which opens the invitation field.
    await visiblePage(page).getByText('The username is required to be at least 3 characters or').waitFor();
    await visiblePage(page).getByText('use your invitation key').click();
    await page.locator('ion-input input[name="invitation"]').waitFor();
    await fillIonInput(page, 'username', 'Dora Explorer');
    assert.equal(await page.locator('ion-input input[name="username"]').inputValue(), '@dora_explorer');
    await fillIonInput(page, 'address', 'dora@velmora.local');
    const before = harness.codeCount();
    await visiblePage(page).getByRole('button', { name: 'Send code' }).click();
    await page.locator('ion-input input[name="code"]').waitFor();
    // The resend countdown runs right after the code was sent.
    assert.match(await visiblePage(page).getByRole('button', { name: /Resend code/ }).innerText(), /\(\d+s\)/);
    await page.screenshot({ path: harness.screenshotPath('register-code') });
    const code = await harness.codeFor('dora@velmora.local', 'register', { after: before });
    await fillIonInput(page, 'code', ` ${code.toLowerCase()} `);
    await visiblePage(page).getByRole('button', { name: 'Register' }).click();
    await waitForPath(page, '/onboarding/welcome');
    await visiblePage(page).getByText('Hi there!').waitFor();
  });

  it('walks every onboarding page in order to the timeline', async () => {
    await page.screenshot({ path: harness.screenshotPath('onboarding-welcome') });
    await visiblePage(page).getByRole('button', { name: 'Start onboarding' }).click();
    for (const [path, title, video, dot] of ONBOARDING_VIDEO_PAGES) {
      await waitForPath(page, path);
      const screen = visiblePage(page);
      await screen.getByRole('heading', { name: title, exact: true }).waitFor();
      const source = await screen.locator('video').getAttribute('src');
      assert.equal(source, `/images/onboarding/${video}`);
      const dots = await screen.locator('.slide__dot').evaluateAll((elements) =>
        elements.map((element) => element.classList.contains('slide__dot--on')),
      );
      assert.equal(dots.length, 8);
      assert.equal(dots.indexOf(true) + 1, dot);
      if (path === '/onboarding/did') {
        await page.waitForTimeout(600);
        await page.screenshot({ path: harness.screenshotPath('onboarding-did') });
      }
      await screen.getByRole('button', { name: 'Next' }).click();
    }
    await waitForPath(page, '/onboarding/key-backup');
    await visiblePage(page).getByRole('heading', { name: 'Save/Restore an encryption key backup' }).waitFor();
    await visiblePage(page).getByRole('button', { name: 'Start' }).click();
    await waitForPath(page, '/onboarding/congratulations');
    await visiblePage(page).getByText('Congratulations!').waitFor();
    await visiblePage(page).getByRole('button', { name: 'Go to app' }).click();
    await waitForPath(page, '/timeline');
    // History was replaced at every step: going back does not return into the onboarding.
    assert.equal(await page.evaluate(() => history.state?.back ?? null), null);
  });

  it('lands on the screen it left when the application starts again', async () => {
    await openFromSideMenu(page, 'About');
    await waitForPath(page, '/about');
    await visiblePage(page).getByText('Version 2.2.17-dev').waitFor();
    // The last screen is written to the store just after the navigation; give it a moment.
    await page.waitForTimeout(1000);
    await page.goto(`${APP_URL}/`);
    await waitForPath(page, '/about');
    await visiblePage(page).getByText('Version 2.2.17-dev').waitFor();
  });

  it('sends the user to sign-in once the stored token is gone', async () => {
    await clearStoredToken(page);
    // A fresh start on a protected route: the guard finds no token and sends the user to sign-in.
    await page.goto(new URL('/test', page.url()).href);
    await waitForPath(page, '/login');
    await visiblePage(page).getByText('Login to your account').waitFor();
  });

  it('signs the new user in again straight to the timeline: the onboarding was marked as seen', async () => {
    await signInWithCode(harness, page, 'dora@velmora.local');
    await waitForPath(page, '/timeline');
  });

  it('signs a demo user in by phone', async () => {
    await clearStoredToken(page);
    await signInWithCode(harness, page, '+15550000001');
    await waitForPath(page, '/timeline');
    await visiblePage(page).locator('ion-menu-button').click();
    await page.locator('ion-menu').getByText('Alice Marie Walker').waitFor();
    await page.locator('ion-menu').getByText('@alice').waitFor();
    await page.waitForFunction(() => document.querySelector('ion-menu')?.classList.contains('show-menu'));
    await page.waitForTimeout(600);
    await page.screenshot({ path: harness.screenshotPath('side-menu') });
  });
});
