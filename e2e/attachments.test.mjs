// Chat attachments in Chromium against the local platform, through the conversation screen: a 5 MiB
// file goes up in three chunks and shows in the conversation, and an upload whose page is closed after
// its second chunk completes when the conversation is opened again, byte for byte, sending only the
// chunks that were missing.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, signInWithCode, visiblePage, waitForPath } from './harness.mjs';
import { apiCall, apiSignIn, bubble, openChat, sendMessage } from './messaging-helpers.mjs';
import { holdChunksFrom, MiB, randomFile, recordChunks, servedBytes, sha256 } from './attachments-helpers.mjs';

/** Chooses `file` in the composer (its file chooser's input) and sends it with `text`. */
async function sendAttachment(page, file, text) {
  await visiblePage(page).locator('input.composer__file-input').setInputFiles(file);
  await visiblePage(page).getByText('Attachments to your message (1):').waitFor();
  await sendMessage(page, text);
}

/** The stored link of the bubble's file, once its upload is done and the message updated. */
async function shownFileLink(page, text, timeout = 30000) {
  const link = bubble(page, text).locator('a.message-media__file');
  await link.waitFor({ timeout });
  return link.getAttribute('href');
}

describe('chat attachments: chunked, resumable uploads', () => {
  const harness = new Harness();
  let context;
  let page;
  let aliceApi;
  let chatId;

  const serverEntry = async (text) => {
    const { data } = await apiCall(aliceApi, 'GET', `/messages/v1/${chatId}/all/`);
    return data.find((message) => message.content.text === text)?.content.media?.[0];
  };

  before(async () => {
    await harness.start();
    page = await harness.newPage();
    context = page.context();
    aliceApi = await apiSignIn(harness, 'alice@velmora.local');
    ({ chat_id: chatId } = await apiCall(aliceApi, 'POST', '/chats/v1/chat/create/', {
      chat_name: 'Files for the team',
      participants: ['bob'],
      is_public: false,
    }));
    await signInWithCode(harness, page, 'alice@velmora.local');
    await waitForPath(page, '/timeline');
  });
  after(() => harness.stop());

  it('uploads a 5 MiB attachment in three chunks and shows it in the conversation', async () => {
    const chunks = recordChunks(context);
    await openChat(page, chatId);
    const file = randomFile('report.bin', 5 * MiB);
    await sendAttachment(page, file, 'Quarterly report');

    const link = await shownFileLink(page, 'Quarterly report');
    assert.deepEqual(
      chunks.map((c) => [c.filename, c.chunkNum, c.total, c.status]),
      [0, 1, 2].map((n) => ['report.bin', n, 3, 200]),
    );
    assert.equal(sha256(await servedBytes(link)), sha256(file.buffer));
    const entry = await serverEntry('Quarterly report');
    assert.deepEqual(entry, { id: entry.id, type: 'file', status: 'upload', url: link });
    await page.screenshot({ path: harness.screenshotPath('attachments-shown') });
  });

  it('completes an upload whose page was closed after its second chunk when the conversation opens again', async () => {
    const file = randomFile('interrupted.bin', 7 * MiB);
    const chunks = recordChunks(context);
    const hold = await holdChunksFrom(context, 2);
    await openChat(page, chatId);
    await sendAttachment(page, file, 'Cut short');
    await hold.held;
    await page.close();
    await hold.release();
    assert.deepEqual(chunks.map((c) => c.chunkNum), [0, 1]);
    assert.equal((await serverEntry('Cut short')).status, 'uploading');

    chunks.length = 0;
    page = await context.newPage();
    await openChat(page, chatId);
    const link = await shownFileLink(page, 'Cut short');
    assert.deepEqual(chunks.map((c) => c.chunkNum), [2, 3]);
    assert.equal(sha256(await servedBytes(link)), sha256(file.buffer));
    assert.equal((await serverEntry('Cut short')).url, link);
  });
});
