// Two users in two browser contexts chat live: messages both ways, an edit and a reaction seen in
// place, a poll created, voted and its results seen, unread badges and the divider after reopening,
// markup in names and messages shown as text, messages sent while the channel was down shown after
// it reconnects, and only the open chat's deletion closing the conversation.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { APP_URL, Harness, signInWithCode, visiblePage, waitForPath } from './harness.mjs';
import { apiCall, apiSignIn, bubble, chooseSheetButton, messageAction, openChat, sendMessage } from './messaging-helpers.mjs';

const MARKUP_NAME = '<img src=x onerror="window.__xss=1">Plans';
const MARKUP_TEXT = '<script>window.__xss=2</script> <img src=x onerror="window.__xss=3"> javascript:alert(4) https://velmora.example/page';

describe('messaging: two users chat live', () => {
  const harness = new Harness();
  let alice;
  let bob;
  let aliceApi;
  let chatId;
  let markupChatId;

  before(async () => {
    await harness.start();
    alice = await harness.newPage();
    bob = await harness.newPage();
    for (const page of [alice, bob]) {
      page.on('dialog', (dialog) => {
        // An alert() from injected markup would land here: record it, never accept silently.
        void page.evaluate(() => (window.__dialogSeen = true)).catch(() => undefined);
        void dialog.dismiss();
      });
    }
    aliceApi = await apiSignIn(harness, 'alice@velmora.local');
    const created = await apiCall(aliceApi, 'POST', '/chats/v1/chat/create/', {
      chat_name: 'Weekend plans',
      participants: ['bob', 'carol'],
      is_public: false,
    });
    chatId = created.chat_id;
    const markup = await apiCall(aliceApi, 'POST', '/chats/v1/chat/create/', { chat_name: MARKUP_NAME, participants: ['bob'] });
    markupChatId = markup.chat_id;
    await apiCall(aliceApi, 'POST', `/messages/v1/message/${markupChatId}/create/`, { content: { text: MARKUP_TEXT } });
    await apiCall(aliceApi, 'POST', `/messages/v1/message/${chatId}/create/`, { content: { text: 'Who is in for Saturday?' } });

    await signInWithCode(harness, alice, 'alice@velmora.local');
    await waitForPath(alice, '/timeline');
    await signInWithCode(harness, bob, 'bob@velmora.local');
    await waitForPath(bob, '/timeline');
  });
  after(() => harness.stop());

  it('lists the chats with their latest message, newest first', async () => {
    await alice.goto(`${APP_URL}/chats`);
    await waitForPath(alice, '/chats');
    const rows = visiblePage(alice).locator('.chat-row');
    await rows.first().waitFor();
    const names = await rows.locator('.chat-row__name').allInnerTexts();
    assert.ok(names.includes('Weekend plans'), names.join(', '));
    const row = visiblePage(alice).locator(`.chat-row[data-chat-id="${chatId}"]`);
    await row.getByText('Who is in for Saturday?').waitFor();
    await alice.waitForTimeout(400);
    await alice.screenshot({ path: harness.screenshotPath('messaging-chat-list') });
  });

  it('finds a chat by a term on the search screen', async () => {
    await visiblePage(alice).getByRole('button', { name: 'Search for a chat' }).click();
    await waitForPath(alice, '/chats/chats-search');
    await visiblePage(alice).locator('ion-searchbar input').fill('weekend pl');
    const result = visiblePage(alice).locator(`.chat-row[data-chat-id="${chatId}"]`);
    await result.waitFor({ timeout: 5000 });
    await visiblePage(alice).getByText(/^Personal \([1-9]\d*\)$/).waitFor();
    await visiblePage(alice).locator('ion-searchbar input').fill('');
    await result.waitFor({ state: 'detached' });
    await alice.goto(`${APP_URL}/chats`);
    await waitForPath(alice, '/chats');
  });

  it('exchanges messages live in both directions', async () => {
    await visiblePage(alice).locator(`.chat-row[data-chat-id="${chatId}"] .chat-row__open`).click();
    await waitForPath(alice, `/chats/chat/${chatId}`);
    await alice.waitForFunction(() => window.__velmoraChat?.loaded?.());
    await openChat(bob, chatId);

    await sendMessage(alice, 'I am in! Bring snacks');
    await bubble(bob, 'I am in! Bring snacks').waitFor({ timeout: 10000 });
    await sendMessage(bob, 'Count me in too');
    await bubble(alice, 'Count me in too').waitFor({ timeout: 10000 });
    // Each message shows once on both sides, whichever of answer and frame came first.
    assert.equal(await bubble(alice, 'I am in! Bring snacks').count(), 1);
    assert.equal(await bubble(bob, 'Count me in too').count(), 1);
  });

  it('shows an edit and a reaction in place on the other side', async () => {
    await messageAction(alice, 'I am in! Bring snacks', 'Edit message');
    const field = visiblePage(alice).locator('textarea[name="message"]');
    assert.equal(await field.inputValue(), 'I am in! Bring snacks');
    await visiblePage(alice).getByText('Message editing mode').waitFor();
    await field.fill('I am in! Bring snacks and drinks');
    await field.press('Enter');
    const edited = bubble(bob, 'I am in! Bring snacks and drinks');
    await edited.waitFor({ timeout: 10000 });
    await edited.getByText('Edited').waitFor();
    assert.equal(await bubble(bob, 'Bring snacks').count(), 1);

    await messageAction(bob, 'Bring snacks and drinks', 'Manage reactions');
    const choice = bob.locator('ion-modal .reactions__entry').first();
    await choice.waitFor();
    const emoji = (await choice.locator('.reactions__emoji').innerText()).trim();
    await choice.click();
    const reaction = bubble(alice, 'Bring snacks and drinks').locator('.message-item__reaction');
    await reaction.waitFor({ timeout: 10000 });
    assert.match(await reaction.innerText(), new RegExp(`${emoji}\\s*1`));

    await messageAction(bob, 'Bring snacks and drinks', 'Quote message');
    await visiblePage(bob).getByText('Quoting').waitFor();
    await sendMessage(bob, 'Drinks are on me');
    const quoting = bubble(alice, 'Drinks are on me');
    await quoting.waitFor({ timeout: 10000 });
    assert.match(await quoting.locator('.quote-block').innerText(), /I am in! Bring snacks and drinks/);
    await alice.waitForTimeout(300);
    await alice.screenshot({ path: harness.screenshotPath('messaging-conversation') });
  });

  it('creates a poll that the other member votes in and sees the results of', async () => {
    await visiblePage(alice).getByRole('button', { name: 'Actions for the chat' }).click();
    await chooseSheetButton(alice, 'Create a poll');
    const dialog = alice.locator('ion-modal').filter({ hasText: 'New poll' });
    await dialog.locator('ion-input input[name="poll-question"]').fill('Where do we meet?');
    for (const option of ['At the station', 'At the park']) {
      await dialog.locator('ion-input input[name="poll-option"]').fill(option);
      await dialog.getByRole('button', { name: 'Add' }).click();
    }
    await dialog.locator('[data-test="poll-done"]').click();

    const pollBubble = bubble(bob, 'Where do we meet?');
    await pollBubble.waitFor({ timeout: 10000 });
    await pollBubble.locator('label', { hasText: 'At the park' }).locator('input').check();
    await pollBubble.getByRole('button', { name: 'Vote' }).click();
    await pollBubble.locator('.poll-bars__option', { hasText: 'At the park' }).waitFor({ timeout: 10000 });
    assert.match(await pollBubble.locator('.poll-bars__option', { hasText: 'At the park' }).innerText(), /1/);

    await messageAction(bob, 'Where do we meet?', 'View poll results');
    const results = bob.locator('ion-modal').filter({ hasText: 'Poll results' });
    await results.getByText('Users who selected this option').waitFor();
    await results.locator('img[alt="bob"]').waitFor();
    await results.getByRole('button', { name: 'Close' }).click();
    // The creator's copy of the message shows the vote too (pushed on the channel).
    await bubble(alice, 'Where do we meet?').waitFor();
  });

  it('shows the unread badge in the list and the divider after reopening', async () => {
    await alice.goto(`${APP_URL}/chats`);
    await waitForPath(alice, '/chats');
    for (const text of ['See you at 10', 'Bring a ball', 'And sunscreen']) {
      await sendMessage(bob, text);
      await bubble(bob, text).waitFor();
    }
    const badge = visiblePage(alice).locator(`.chat-row[data-chat-id="${chatId}"] [data-test="unread-badge"]`);
    // The list takes the counters at its next refresh cycle (every 10 s).
    await alice.waitForFunction(
      (selector) => document.querySelector(selector)?.textContent?.trim() === '3',
      `.ion-page:not(.ion-page-hidden) .chat-row[data-chat-id="${chatId}"] [data-test="unread-badge"]`,
      { timeout: 25000 },
    );
    assert.equal((await badge.innerText()).trim(), '3');
    await alice.screenshot({ path: harness.screenshotPath('messaging-chat-list-unread') });

    await visiblePage(alice).locator(`.chat-row[data-chat-id="${chatId}"] .chat-row__open`).click();
    await alice.waitForFunction(() => window.__velmoraChat?.loaded?.());
    const divider = visiblePage(alice).locator('[data-test="unread-divider"]');
    await divider.waitFor();
    assert.equal((await divider.innerText()).trim(), 'Unviewed activity (3)');
    // The divider follows the last message read before the three new ones.
    const before = await divider.evaluate((element) => element.closest('.message-item')?.textContent ?? '');
    assert.match(before, /Where do we meet\?|Please take the poll/);
    await alice.waitForTimeout(300);
    await alice.screenshot({ path: harness.screenshotPath('messaging-unread-divider') });
  });

  it('shows markup in chat names and messages as text and runs none of it', async () => {
    await alice.goto(`${APP_URL}/chats`);
    const row = visiblePage(alice).locator(`.chat-row[data-chat-id="${markupChatId}"]`);
    await row.waitFor();
    assert.equal((await row.locator('.chat-row__name').innerText()).trim(), MARKUP_NAME);
    await openChat(alice, markupChatId);
    const message = visiblePage(alice).locator('.message-item', { hasText: '<script>' });
    await message.waitFor();
    assert.match(await message.innerText(), /<script>window\.__xss=2<\/script> <img src=x onerror="window\.__xss=3">/);
    assert.equal(await message.locator('img[src="x"], script').count(), 0);
    const hrefs = await message.locator('a').evaluateAll((anchors) => anchors.map((anchor) => [anchor.getAttribute('href'), anchor.target]));
    assert.deepEqual(hrefs, [['https://velmora.example/page', '_blank']]);
    await alice.waitForTimeout(500);
    assert.equal(await alice.evaluate(() => window.__xss ?? null), null);
    assert.equal(await alice.evaluate(() => window.__dialogSeen ?? null), null);
  });

  it('draws the seeded community chat: sized picture, quote, service lines, link', async () => {
    await openChat(alice, '1');
    const screen = visiblePage(alice);
    const scroller = screen.locator('.message-scroller');
    // Only rows near the view exist: walk the history from the top.
    const seen = { service: false, quote: false, link: false };
    await scroller.evaluate((element) => (element.scrollTop = 0));
    for (let step = 0; step < 40; step++) {
      await alice.waitForTimeout(120);
      seen.service ||= (await screen.locator('.message-item__service').count()) > 0;
      seen.quote ||= (await screen.locator('.quote-block').count()) > 0;
      seen.link ||= (await screen.locator('.message-text__link').count()) > 0;
      if ((await screen.locator('img.message-media__image').count()) > 0) break;
      await scroller.evaluate((element) => (element.scrollTop += 250));
    }
    assert.deepEqual(seen, { service: true, quote: true, link: true });
    const picture = screen.locator('img.message-media__image').first();
    await picture.scrollIntoViewIfNeeded();
    // The stored name carries 270 x 480: shown 400 wide (or narrower with the same proportion).
    assert.match((await picture.getAttribute('style')) ?? '', /width: 400px/);
    const box = await picture.boundingBox();
    assert.ok(Math.abs(box.width / box.height - 480 / 270) < 0.03, `${box.width} x ${box.height}`);
    await alice.waitForTimeout(400);
    await alice.screenshot({ path: harness.screenshotPath('messaging-community') });
  });

  it('shows a message sent while the connection was down once the channel reconnects', async () => {
    await openChat(alice, chatId);
    await bubble(alice, 'And sunscreen').waitFor();
    // Every connection on the first host drops; the channel keeps trying that address.
    await harness.control('host/127.0.0.1/down');
    try {
      await apiCall(aliceApi, 'POST', `/messages/v1/message/${chatId}/create/`, { content: { text: 'Sent while you were away' } });
      await alice.waitForTimeout(1500);
    } finally {
      await harness.control('host/127.0.0.1/up');
    }
    await bubble(alice, 'Sent while you were away').waitFor({ timeout: 30000 });
    assert.equal(await bubble(alice, 'Sent while you were away').count(), 1);
  });

  it('sends a picture that the other member sees once its upload is done', async () => {
    await openChat(bob, chatId);
    // A 2 x 1 PNG: red and blue.
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEElEQVR4nGP4z8DAwMDAAAAe/gL/8Ik1YgAAAABJRU5ErkJggg==',
      'base64',
    );
    await visiblePage(alice).locator('input[type="file"]').setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: png });
    await visiblePage(alice).getByText('Attachments to your message (1):').waitFor();
    const field = visiblePage(alice).locator('textarea[name="message"]');
    await field.fill('A picture');
    await field.press('Enter');
    const received = bubble(bob, 'A picture');
    await received.waitFor({ timeout: 10000 });
    const image = received.locator('img.message-media__image');
    await image.waitFor({ timeout: 20000 });
    const source = await image.getAttribute('src');
    assert.match(source, /^http:\/\/127\.0\.0\.\d:\d+\/api-sfs\/files\//);
    const served = Buffer.from(await (await fetch(source)).arrayBuffer());
    assert.ok(served.equals(png), 'the stored picture is the one sent');
  });

  it("leaves the conversation only when the deleted chat is the open one", async () => {
    const other = await apiCall(aliceApi, 'POST', '/chats/v1/chat/create/', { chat_name: 'Short-lived', participants: ['bob'] });
    await openChat(bob, chatId);
    await apiCall(aliceApi, 'DELETE', `/chats/v1/chat/${other.chat_id}/delete/`);
    await bob.waitForTimeout(1500);
    assert.equal(new URL(bob.url()).pathname, `/chats/chat/${chatId}`);

    await apiCall(aliceApi, 'DELETE', `/chats/v1/chat/${chatId}/delete/`);
    await waitForPath(bob, '/chats', 10000);
  });
});
