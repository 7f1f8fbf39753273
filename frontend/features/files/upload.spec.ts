import { describe, expect, it } from 'vitest';
import { getChunkProgress, getUploadQueue, setChunkProgress, setUploadQueue } from '@core/store';
import { uploadMediaChunk, uploadMediaChunkConvert } from './api';
import { attachmentFileIds, getAttachmentFile } from './fileStore';
import {
  chunkEndpointFor,
  forgetMessageUploads,
  handleUploadinFile,
  pendingAttachment,
  placeholderOf,
  registerUploads,
  sweepOrphanFiles,
  uploadAllTypeFiles,
} from './upload';
import { readUploadLists } from './uploadLists';
import { fileOf, MiB, patternBytes, servedBytes, sha256, useUploadTest } from './testing/uploads';
import type { PendingAttachment, UploadableMessage, UploadProgress } from './types';

const { recorder } = useUploadTest();
let nextMessageId = 1000;

/** A message as the platform returns it right after the send: one "uploading" entry per attachment. */
function sentMessage(attachments: PendingAttachment[]): UploadableMessage {
  return { message_id: nextMessageId++, content: { text: 'see attached', media: attachments.map(placeholderOf) } };
}

async function sendWith(...files: File[]) {
  const attachments = uploadAllTypeFiles(files);
  const message = sentMessage(attachments);
  await registerUploads(message.message_id, attachments);
  return { attachments, message };
}

describe('choosing files', () => {
  it('builds pending attachments without reading the bytes and appends them to the screen list', () => {
    const screenList: PendingAttachment[] = [];
    const added = uploadAllTypeFiles(
      [fileOf(patternBytes(10), 'a.png', 'image/png'), fileOf(patternBytes(5 * MiB), 'b.pdf', 'application/pdf')],
      screenList,
    );
    expect(screenList).toEqual(added);
    expect(added.map((a) => [a.type, a.chunks_list.length, a.file.name, a.file.type])).toEqual([
      ['image', 1, 'a.png', 'image/png'],
      ['file', 3, 'b.pdf', 'application/pdf'],
    ]);
    expect(added[0].id < added[1].id || parseInt(added[0].id, 36) < parseInt(added[1].id, 36)).toBe(true);
    // Other kinds keep the file itself as their address.
    expect(added[1].url).toBe(added[1].source);
  });

  it.each([
    ['video/quicktime', uploadMediaChunkConvert],
    ['video/webm', uploadMediaChunkConvert],
    ['video/mp4', uploadMediaChunk],
    ['image/jpeg', uploadMediaChunk],
    ['audio/wav', uploadMediaChunk],
    ['application/octet-stream', uploadMediaChunk],
  ])('sends a %s attachment to the right chunk endpoint', (type, endpoint) => {
    expect(chunkEndpointFor(type)).toBe(endpoint);
  });
});

describe('registration after send', () => {
  it('stores small JSON records and keeps the bytes out of them', async () => {
    const bytes = patternBytes(5 * MiB, 7);
    const { attachments, message } = await sendWith(fileOf(bytes, 'clip.bin', 'application/octet-stream'));
    const queueText = await getUploadQueue<string>('attachmentsLocal');
    const chunkText = await getChunkProgress<string>('attachmentsChunkLocal');
    expect(typeof queueText).toBe('string');
    expect(queueText!.length).toBeLessThan(1000);
    expect(JSON.parse(chunkText!)).toEqual([{ message_id: message.message_id, media: [{ id: attachments[0].id, chunk_num: 0 }] }]);
    expect(JSON.parse(queueText!)).toEqual([
      {
        message_id: message.message_id,
        media: [
          {
            id: attachments[0].id,
            type: 'file',
            chunks_list: [
              { start: 0, end: 2 * MiB },
              { start: 2 * MiB, end: 4 * MiB },
              { start: 4 * MiB, end: 5 * MiB },
            ],
            file: { name: 'clip.bin', type: 'application/octet-stream', size: 5 * MiB },
          },
        ],
      },
    ]);
    const stored = await getAttachmentFile(attachments[0].id);
    expect(sha256(await stored!.arrayBuffer())).toBe(sha256(bytes));
  });

  it('reads missing or broken lists as empty', async () => {
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
    await setUploadQueue('attachmentsLocal', '{not json');
    await setChunkProgress('attachmentsChunkLocal', '');
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
  });
});

describe('chunked upload against the platform', () => {
  it('sends a 5 MiB file in three chunks; the platform serves the same bytes and the records go', async () => {
    const bytes = patternBytes(5 * MiB, 11);
    const { message } = await sendWith(fileOf(bytes, 'holiday.mov.bin', 'application/octet-stream'));
    const progress: UploadProgress[] = [];
    const result = await handleUploadinFile(message, message.content.media![0], { onProgress: (p) => progress.push(p) });

    expect(recorder.calls.map((call) => [call.path, call.filename, call.chunkNum, call.totalChunks])).toEqual([
      ['/api-sfs/v1/app-media/upload-chunks/', 'holiday.mov.bin', 0, 3],
      ['/api-sfs/v1/app-media/upload-chunks/', 'holiday.mov.bin', 1, 3],
      ['/api-sfs/v1/app-media/upload-chunks/', 'holiday.mov.bin', 2, 3],
    ]);
    expect(progress.map((p) => [p.bufferUploadedChunks, p.uploadedChunks])).toEqual([
      [0.33, 0],
      [0.33, 0.33],
      [0.67, 0.33],
      [0.67, 0.67],
      [1, 0.67],
      [1, 1],
    ]);
    expect(result!.media).toMatchObject({ status: 'upload', type: 'file' });
    expect(result!.new_content).toEqual({ text: 'see attached', media: [result!.media] });
    const served = await servedBytes(result!.media.url!);
    expect(sha256(served.bytes)).toBe(sha256(bytes));
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
    expect(await attachmentFileIds()).toEqual([]);
  });

  it('resumes an upload interrupted after its second chunk with the third and later chunks only', async () => {
    const bytes = patternBytes(7 * MiB, 12);
    const { message, attachments } = await sendWith(fileOf(bytes, 'long.bin', 'application/octet-stream'));
    const media = message.content.media![0];
    const stop = new AbortController();
    const first = await handleUploadinFile(message, media, {
      signal: stop.signal,
      onProgress: (p) => p.uploadedChunks >= 0.5 && stop.abort(),
    });
    expect(first).toBeUndefined();
    expect(recorder.calls.map((call) => call.chunkNum)).toEqual([0, 1]);
    const saved = await readUploadLists();
    expect(saved.attachmentsChunkLocal[0].media).toEqual([{ id: attachments[0].id, chunk_num: 2 }]);

    recorder.calls.length = 0;
    const resumed = await handleUploadinFile(message, media);
    expect(recorder.calls.map((call) => call.chunkNum)).toEqual([2, 3]);
    expect(sha256((await servedBytes(resumed!.media.url!)).bytes)).toBe(sha256(bytes));
  });

  it('keeps the saved chunk when a chunk fails, and goes on from it next time', async () => {
    const bytes = patternBytes(5 * MiB + 3, 13);
    const { message } = await sendWith(fileOf(bytes, 'flaky.bin', 'application/octet-stream'));
    const media = message.content.media![0];
    recorder.failChunks.add(1);
    await expect(handleUploadinFile(message, media)).rejects.toMatchObject({ response: { status: 404 } });
    expect(recorder.calls.map((call) => call.chunkNum)).toEqual([0, 1]);
    expect((await readUploadLists()).attachmentsChunkLocal[0].media[0].chunk_num).toBe(1);

    recorder.calls.length = 0;
    const result = await handleUploadinFile(message, media);
    expect(recorder.calls[0].chunkNum).toBe(1);
    expect(sha256((await servedBytes(result!.media.url!)).bytes)).toBe(sha256(bytes));
  });

  it('sends the whole file again when the platform no longer holds the chunks counted as accepted', async () => {
    const bytes = patternBytes(5 * MiB, 14);
    const { message, attachments } = await sendWith(fileOf(bytes, 'lost-on-server.bin', 'application/octet-stream'));
    // As if chunks 0 and 1 had been accepted by a platform that has since forgotten them.
    await setChunkProgress('attachmentsChunkLocal', JSON.stringify([{ message_id: message.message_id, media: [{ id: attachments[0].id, chunk_num: 2 }] }]));
    const result = await handleUploadinFile(message, message.content.media![0]);
    expect(recorder.calls.map((call) => call.chunkNum)).toEqual([2, 0, 1, 2]);
    expect(sha256((await servedBytes(result!.media.url!)).bytes)).toBe(sha256(bytes));
  });

  it('keeps a message with two attachments in both lists until the second is done', async () => {
    const files = [fileOf(patternBytes(3000, 15), 'one.txt', 'text/plain'), fileOf(patternBytes(4000, 16), 'two.txt', 'text/plain')];
    const { message, attachments } = await sendWith(...files);
    await handleUploadinFile(message, message.content.media![0]);
    const between = await readUploadLists();
    expect(between.attachmentsLocal).toHaveLength(1);
    expect(between.attachmentsLocal[0].media.map((a) => a.id)).toEqual([attachments[1].id]);
    expect(between.attachmentsChunkLocal[0].media.map((r) => r.id)).toEqual([attachments[1].id]);
    await handleUploadinFile(message, message.content.media![1]);
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
  });

  it('uploads two same-named files of one message side by side without mixing their chunks', async () => {
    const first = patternBytes(3 * MiB, 17);
    const second = patternBytes(3 * MiB, 18);
    const { message } = await sendWith(fileOf(first, 'image.bin', 'application/octet-stream'), fileOf(second, 'image.bin', 'application/octet-stream'));
    const [a, b] = await Promise.all(message.content.media!.map((media) => handleUploadinFile(message, media)));
    expect(sha256((await servedBytes(a!.media.url!)).bytes)).toBe(sha256(first));
    expect(sha256((await servedBytes(b!.media.url!)).bytes)).toBe(sha256(second));
  });

  it('sends an empty file as one empty chunk', async () => {
    const { message } = await sendWith(fileOf(new Uint8Array(0), 'empty.txt', 'text/plain'));
    const result = await handleUploadinFile(message, message.content.media![0]);
    expect(recorder.calls.map((call) => [call.chunkNum, call.totalChunks])).toEqual([[0, 1]]);
    expect((await servedBytes(result!.media.url!)).bytes).toHaveLength(0);
  });
});

describe('forgetting', () => {
  it('drops a deleted message from both lists with its bytes; its entries then upload nothing', async () => {
    const kept = await sendWith(fileOf(patternBytes(100, 19), 'keep.txt', 'text/plain'));
    const { message } = await sendWith(fileOf(patternBytes(100, 20), 'drop.txt', 'text/plain'), fileOf(patternBytes(100, 21), 'drop2.txt', 'text/plain'));
    await forgetMessageUploads(message.message_id);
    const lists = await readUploadLists();
    expect(lists.attachmentsLocal.map((entry) => entry.message_id)).toEqual([kept.message.message_id]);
    expect(lists.attachmentsChunkLocal.map((entry) => entry.message_id)).toEqual([kept.message.message_id]);
    expect(await attachmentFileIds()).toEqual([kept.attachments[0].id]);
    expect(await handleUploadinFile(message, message.content.media![0])).toBeUndefined();
    expect(recorder.calls).toEqual([]);
  });

  it('sweeps stored bytes that no pending attachment names', async () => {
    const kept = await sendWith(fileOf(patternBytes(100, 22), 'keep.txt', 'text/plain'));
    await sendWith(fileOf(patternBytes(100, 23), 'orphan.txt', 'text/plain'));
    // Logout clears the store's records but not the attachment file store.
    await setUploadQueue('attachmentsLocal', JSON.stringify((await readUploadLists()).attachmentsLocal.slice(0, 1)));
    expect(await sweepOrphanFiles()).toBe(1);
    expect(await attachmentFileIds()).toEqual([kept.attachments[0].id]);
  });

  it('refuses to register an attachment without its file', async () => {
    const attachment = pendingAttachment(fileOf(patternBytes(10), 'x.txt', 'text/plain'));
    delete attachment.source;
    attachment.url = 'blob:gone';
    await expect(registerUploads(1, [attachment])).rejects.toThrow(/carries no file/);
  });
});
