import { describe, expect, it } from 'vitest';
import { placeholderOf, registerUploads, uploadAllTypeFiles } from './upload';
import { readUploadLists } from './uploadLists';
import { useAttachmentUploads } from './useAttachmentUploads';
import { fileOf, MiB, patternBytes, servedBytes, sha256, useUploadTest } from './testing/uploads';
import type { MessageMediaEntry, UploadableContent, UploadableMessage } from './types';

const { recorder } = useUploadTest();
let nextMessageId = 5000;

async function send(...files: File[]): Promise<UploadableMessage> {
  const attachments = uploadAllTypeFiles(files);
  const message = { message_id: nextMessageId++, content: { text: 'hi', media: attachments.map(placeholderOf) } };
  await registerUploads(message.message_id, attachments);
  return message;
}

/** A screen's message list that takes each update's content, as the conversation does. */
function screen() {
  const contents = new Map<string, UploadableContent>();
  const updates: Array<{ id: string; content: UploadableContent }> = [];
  const errors: unknown[] = [];
  let failNextUpdate = false;
  const uploads = useAttachmentUploads({
    currentContent: (id) => contents.get(String(id)),
    updateMessage: async (id, content) => {
      if (failNextUpdate) {
        failNextUpdate = false;
        throw new Error('update refused');
      }
      updates.push({ id: String(id), content });
      contents.set(String(id), content);
    },
    onError: (error) => errors.push(error),
  });
  return {
    uploads,
    updates,
    errors,
    show: (message: UploadableMessage) => contents.set(String(message.message_id), message.content),
    failNextUpdate: () => (failNextUpdate = true),
  };
}

const statuses = (content: UploadableContent) => (content.media ?? []).map((entry: MessageMediaEntry) => entry.status);

describe('the conversation uploads', () => {
  it('updates the message once per finished attachment, each update keeping the entries done before it', async () => {
    const bytes = [patternBytes(3 * MiB, 31), patternBytes(1000, 32), patternBytes(2 * MiB + 5, 33)];
    const message = await send(
      fileOf(bytes[0], 'a.bin', 'application/octet-stream'),
      fileOf(bytes[1], 'b.txt', 'text/plain'),
      fileOf(bytes[2], 'c.bin', 'application/octet-stream'),
    );
    const view = screen();
    view.show(message);
    await view.uploads.start(message);

    expect(view.errors).toEqual([]);
    expect(view.updates).toHaveLength(3);
    expect(view.updates.map((update) => statuses(update.content).filter((s) => s === 'upload').length)).toEqual([1, 2, 3]);
    const final = view.updates[2].content;
    expect(final.text).toBe('hi');
    for (const [index, entry] of final.media!.entries()) {
      expect(sha256((await servedBytes(entry.url!)).bytes)).toBe(sha256(bytes[index]));
    }
    expect(view.uploads.uploadedChunks.value).toBe(1);
    expect(view.uploads.progressOf(message.content.media![0].id)).toEqual({ bufferUploadedChunks: 1, uploadedChunks: 1 });
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
  });

  it('keeps an upload whose message update failed, and on the next opening updates without sending it again', async () => {
    const message = await send(fileOf(patternBytes(3 * MiB, 34), 'kept.bin', 'application/octet-stream'));
    const first = screen();
    first.show(message);
    first.failNextUpdate();
    await first.uploads.start(message);
    expect(first.errors).toHaveLength(1);
    const lists = await readUploadLists();
    expect(lists.attachmentsLocal).toHaveLength(1);
    expect(lists.attachmentsChunkLocal[0].media[0]).toMatchObject({ chunk_num: 2, link: expect.stringContaining('/api-sfs/files/') });

    recorder.calls.length = 0;
    const reopened = screen();
    reopened.show(message);
    await reopened.uploads.resume([message, { message_id: 1, content: { text: 'no media' } }]);
    expect(recorder.calls).toEqual([]);
    expect(reopened.updates).toHaveLength(1);
    expect(statuses(reopened.updates[0].content)).toEqual(['upload']);
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
  });

  it('stops with the screen and goes on from the saved chunk on the next opening', async () => {
    const bytes = patternBytes(7 * MiB, 35);
    const message = await send(fileOf(bytes, 'big.bin', 'application/octet-stream'));
    const first = screen();
    first.show(message);
    const running = first.uploads.start(message);
    await expect.poll(() => recorder.calls.length, { timeout: 10000 }).toBeGreaterThanOrEqual(2);
    first.uploads.stop();
    await running;
    expect(first.updates).toEqual([]);
    expect(first.errors).toEqual([]);
    const sent = recorder.calls.map((call) => call.chunkNum);
    const saved = (await readUploadLists()).attachmentsChunkLocal[0].media[0].chunk_num;
    expect(saved).toBeGreaterThanOrEqual(1);

    recorder.calls.length = 0;
    const reopened = screen();
    reopened.show(message);
    await reopened.uploads.resume([message]);
    expect(recorder.calls[0].chunkNum).toBe(saved);
    expect(recorder.calls[recorder.calls.length - 1].chunkNum).toBe(3);
    expect(sent.length + recorder.calls.length).toBeLessThanOrEqual(5);
    const url = reopened.updates[0].content.media![0].url!;
    expect(sha256((await servedBytes(url)).bytes)).toBe(sha256(bytes));
  });

  it('forgets a message deleted while it uploads: the upload stops and nothing is left', async () => {
    const message = await send(fileOf(patternBytes(9 * MiB, 36), 'gone.bin', 'application/octet-stream'));
    const view = screen();
    view.show(message);
    const running = view.uploads.start(message);
    await expect.poll(() => recorder.calls.length, { timeout: 10000 }).toBeGreaterThanOrEqual(1);
    expect(view.uploads.isUploading(message.content.media![0].id)).toBe(true);
    await view.uploads.forget(message.message_id);
    await running;
    const callsAtForget = recorder.calls.length;
    expect(callsAtForget).toBeLessThan(5);
    expect(view.errors).toEqual([]);
    expect(view.updates).toEqual([]);
    expect(view.uploads.isUploading(message.content.media![0].id)).toBe(false);
    expect(await readUploadLists()).toEqual({ attachmentsLocal: [], attachmentsChunkLocal: [] });
    await new Promise((done) => setTimeout(done, 300));
    expect(recorder.calls.length).toBe(callsAtForget);
  });

  it('starts an entry only once when it is started twice', async () => {
    const message = await send(fileOf(patternBytes(100, 37), 'once.txt', 'text/plain'));
    const view = screen();
    view.show(message);
    await Promise.all([view.uploads.start(message), view.uploads.resume([message])]);
    expect(recorder.calls).toHaveLength(1);
    expect(view.updates).toHaveLength(1);
  });
});
