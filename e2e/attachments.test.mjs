// Chat attachments through the resumable uploader in Chromium against the local platform: a 5 MiB
// file goes up in three chunks, and an upload whose page is closed after its second chunk completes
// after the page is opened again, byte for byte. The uploader is driven through the page hook of
// non-production builds (window.velmoraFiles).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { APP_URL, Harness, signInWithCode, waitForPath } from './harness.mjs';
import { holdChunksFrom, MiB, randomFile, recordChunks, servedBytes, sha256 } from './attachments-helpers.mjs';

const EMAIL = 'alice@velmora.local';

async function openApp(page) {
  await page.goto(`${APP_URL}/timeline`);
  await waitForPath(page, '/timeline', 30000);
  await page.waitForFunction(() => Boolean(window.velmoraFiles), null, { timeout: 15000 });
}

/** Chooses `file` through a file input, as the composer's chooser does, and registers it for a message. */
async function registerFile(page, messageId, file) {
  await page.evaluate(() => {
    document.getElementById('attachment-input')?.remove();
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'attachment-input';
    document.body.append(input);
  });
  await page.setInputFiles('#attachment-input', file);
  return page.evaluate((id) => window.velmoraFiles.register(id, document.getElementById('attachment-input').files), messageId);
}

describe('chat attachments: chunked, resumable uploads', () => {
  const harness = new Harness();
  let context;

  before(async () => {
    await harness.start();
    const page = await harness.newPage();
    context = page.context();
    await signInWithCode(harness, page, EMAIL);
    await waitForPath(page, '/timeline', 30000);
    await page.close();
  });
  after(() => harness.stop());

  it('uploads a 5 MiB attachment in three chunks and the platform serves the same bytes', async () => {
    const page = await context.newPage();
    const chunks = recordChunks(context);
    await openApp(page);
    const file = randomFile('report.bin', 5 * MiB);
    const message = await registerFile(page, 101, file);

    // The stored records hold byte ranges, never the bytes.
    const lists = await page.evaluate(() => window.velmoraFiles.lists());
    assert.equal(lists.attachmentsLocal[0].media[0].chunks_list.length, 3);
    assert.ok(JSON.stringify(lists).length < 2000);

    const { content, errors } = await page.evaluate((m) => window.velmoraFiles.upload(m), message);
    assert.deepEqual(errors, []);
    assert.deepEqual(
      chunks.map((c) => [c.filename, c.chunkNum, c.total, c.status]),
      [0, 1, 2].map((n) => ['report.bin', n, 3, 200]),
    );
    const [entry] = content.media;
    assert.equal(entry.status, 'upload');
    assert.equal(sha256(await servedBytes(entry.url)), sha256(file.buffer));
    assert.deepEqual(await page.evaluate(() => window.velmoraFiles.fileIds()), []);
    assert.deepEqual(await page.evaluate(() => window.velmoraFiles.lists()), { attachmentsLocal: [], attachmentsChunkLocal: [] });
    await page.close();
  });

  it('completes an upload whose page was closed after its second chunk, sending only what was missing', async () => {
    const file = randomFile('interrupted.bin', 7 * MiB);
    const first = await context.newPage();
    await openApp(first);
    const message = await registerFile(first, 102, file);
    const chunks = recordChunks(context);
    const hold = await holdChunksFrom(context, 2);
    void first.evaluate((m) => window.velmoraFiles.upload(m), message).catch(() => undefined);
    await hold.held;
    await first.close();
    await hold.release();
    assert.deepEqual(chunks.map((c) => c.chunkNum), [0, 1]);

    chunks.length = 0;
    const reopened = await context.newPage();
    await openApp(reopened);
    const lists = await reopened.evaluate(() => window.velmoraFiles.lists());
    assert.equal(lists.attachmentsChunkLocal[0].media[0].chunk_num, 2);
    const { content, errors } = await reopened.evaluate((m) => window.velmoraFiles.upload(m), message);
    assert.deepEqual(errors, []);
    assert.deepEqual(chunks.map((c) => c.chunkNum), [2, 3]);
    assert.equal(sha256(await servedBytes(content.media[0].url)), sha256(file.buffer));
    assert.deepEqual(await reopened.evaluate(() => window.velmoraFiles.fileIds()), []);
    await reopened.close();
  });
});
