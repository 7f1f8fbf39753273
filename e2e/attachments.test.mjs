// Chat attachments in Chromium against the local platform, through the conversation screen: a 5 MiB
// file goes up in three chunks and shows in the conversation; an upload whose page is closed after
// its second chunk completes when the conversation is opened again, byte for byte, sending only the
// chunks that were missing; a picture turned and cropped in the editor goes up 400 pixels wide.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, signInWithCode, visiblePage, waitForPath } from './harness.mjs';
import { apiCall, apiSignIn, bubble, openChat, sendMessage } from './messaging-helpers.mjs';
import { holdChunksFrom, MiB, pngPicture, pngSize, randomFile, recordChunks, servedBytes, sha256 } from './attachments-helpers.mjs';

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

  it('uploads a picture turned and cropped in the editor at 400 pixels wide', async () => {
    if (page.isClosed()) page = await context.newPage();
    await openChat(page, chatId);
    const view = visiblePage(page);
    await view.locator('input.composer__file-input').setInputFiles(pngPicture('landscape.png', 800, 600));
    await view.getByRole('button', { name: 'Edit image' }).click();
    const canvas = view.locator('canvas.file-editor__canvas');
    await canvas.waitFor();
    await view.getByRole('button', { name: 'Rotate right' }).click();
    // Crop the upper half of the turned picture (600 x 800): 600 x 400, written 400 x 267.
    const box = await canvas.boundingBox();
    await page.mouse.move(box.x + 1, box.y + 1);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 4, { steps: 4 });
    await page.mouse.move(box.x + box.width + 5, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    await view.getByRole('button', { name: 'Done' }).click();
    await canvas.waitFor({ state: 'detached' });
    await sendMessage(page, 'Edited picture');

    const image = bubble(page, 'Edited picture').locator('img.message-media__image');
    await image.waitFor({ timeout: 30000 });
    const link = await image.getAttribute('src');
    const size = pngSize(await servedBytes(link));
    assert.equal(size.width, 400);
    assert.ok(Math.abs(size.height - 267) <= 2, `height ${size.height}`);
    // The platform names a stored picture with its height and width in fields 4 and 5.
    const fields = new URL(link).pathname.split('/').pop().split('.');
    assert.deepEqual([Number(fields[4]), Number(fields[3])], [400, size.height]);
  });
});
