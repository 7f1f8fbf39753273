import { describe, expect, it } from 'vitest';
import { pendingAttachment } from '@features/files';
import { buildContent, emptyQuote, isEmptySend, POLL_TEXT, quotedFullname, withoutLineBreaks, type ContentInput } from './composerContent';

const base = (fields: Partial<ContentInput>): ContentInput => ({ text: '', quoting: false, quote: emptyQuote(), attachments: [], ...fields });
const file = (name: string, type: string) => pendingAttachment(new File(['x'], name, { type }));

describe('composer content', () => {
  it('removes line breaks instead of replacing them', () => {
    expect(withoutLineBreaks('one\ntwo\r\nthree')).toBe('onetwothree');
  });

  it('trims the text', () => {
    expect(buildContent(base({ text: '  hello  ' }))).toEqual({ text: 'hello' });
  });

  it('sends a voice note with two attachments as the two placeholders only', () => {
    const content = buildContent(base({ text: 'look', voiceNoteUrl: 'https://s/x.wav', attachments: [file('a.png', 'image/png'), file('b.pdf', 'application/pdf')] }));
    expect(content.media?.map((entry) => [entry.type, entry.status])).toEqual([
      ['image', 'uploading'],
      ['file', 'uploading'],
    ]);
  });

  it('sends a voice note alone as one audio entry', () => {
    const content = buildContent(base({ voiceNoteUrl: 'https://s/x.wav' }));
    expect(content.media).toEqual([expect.objectContaining({ type: 'audio', url: 'https://s/x.wav' })]);
  });

  it('keeps a stored image unchanged and adds a placeholder for a new file when an edit is saved', async () => {
    const { config } = await import('@core/config');
    const stored = { id: 'old', type: 'image', status: 'upload', url: `${config.storageHost}/api-sfs/files/a.1.image.10.20.png` };
    const added = file('new.pdf', 'application/pdf');
    const content = buildContent(base({ text: 'edited', attachments: [stored, added], keepStored: true }));
    expect(content.media).toEqual([stored, { id: added.id, type: 'file', status: 'uploading' }]);
  });

  it('carries the quote fields when quoting', () => {
    const quote = { quotedUsername: '@bob', quotedFullname: '@bob Bob Carter', quotedAvatar: '', quotedMessageId: 12, quotePreviewContent: 'hi' };
    expect(buildContent(base({ text: 'yes', quoting: true, quote }))).toEqual({
      text: 'yes',
      user: { username: '@bob', fullname: '@bob Bob Carter', avatar: '' },
      message_id: 12,
      quote: { text: 'hi' },
    });
  });

  it('replaces the text of a poll message', () => {
    expect(buildContent(base({ text: 'typed before', pollId: 5 }))).toEqual({ text: POLL_TEXT, poll: 5 });
  });

  it.each([
    ['blank text', '   ', 0, false, null, true],
    ['an attachment', '', 1, false, null, false],
    ['a voice note', '', 0, true, null, false],
    ['a poll', '', 0, false, 3, false],
  ])('an empty send is told by %s', (_case, text, attachments, voice, poll, empty) => {
    expect(isEmptySend(text, attachments, voice, poll)).toBe(empty);
  });

  it('names the quoted author with the profile names when it has both', () => {
    expect(quotedFullname('anna', { first_name: 'Anna', last_name: 'Smith' })).toBe('@anna Anna Smith');
    expect(quotedFullname('anna', { first_name: 'Anna' })).toBe('@anna');
  });
});
