// Pure parts of the composer: the text rule and the content a send or an edit save builds.
import { isStoredMediaUrl, localUniqueId, placeholderOf, type MessageMediaEntry, type PendingAttachment } from '@features/files';
import type { MessageContent } from './types';

/** An attachment in the composer: a new pending one, or a media entry the edited message already had. */
export type ComposerAttachment = PendingAttachment | MessageMediaEntry;

export function isPending(attachment: ComposerAttachment): attachment is PendingAttachment {
  return Array.isArray((attachment as PendingAttachment).chunks_list);
}

/** The field never holds line breaks: they are removed, not replaced by spaces. */
export function withoutLineBreaks(text: string): string {
  return text.replace(/[\r\n]+/g, '');
}

export interface QuoteState {
  quotedUsername: string;
  quotedFullname: string;
  quotedAvatar: string;
  quotedMessageId: number | null;
  quotePreviewContent: string;
}

export function emptyQuote(): QuoteState {
  return { quotedUsername: '', quotedFullname: '', quotedAvatar: '', quotedMessageId: null, quotePreviewContent: '' };
}

/** "@anna" and, when the profile has both names, "@anna Anna Smith". */
export function quotedFullname(author: string, profile: { first_name?: string; last_name?: string } | null | undefined): string {
  return profile?.first_name && profile?.last_name ? `@${author} ${profile.first_name} ${profile.last_name}` : `@${author}`;
}

export interface ContentInput {
  text: string;
  quoting: boolean;
  quote: QuoteState;
  voiceNoteUrl?: string | null;
  attachments: readonly ComposerAttachment[];
  pollId?: string | number | null;
  /** Edit saves keep entries that are already stored; a new message sends placeholders only. */
  keepStored?: boolean;
}

export const POLL_TEXT = 'Please take the poll:';

export function buildContent(input: ContentInput): MessageContent {
  const content: MessageContent = { text: input.text.trim() };
  if (input.voiceNoteUrl) content.media = [{ id: localUniqueId(), type: 'audio', url: input.voiceNoteUrl }];
  if (input.quoting) {
    content.user = { username: input.quote.quotedUsername, fullname: input.quote.quotedFullname, avatar: input.quote.quotedAvatar };
    if (input.quote.quotedMessageId !== null) content.message_id = input.quote.quotedMessageId;
    content.quote = { text: input.quote.quotePreviewContent };
  }
  if (input.attachments.length) {
    content.media = input.attachments.map((attachment) =>
      input.keepStored && !isPending(attachment) && isStoredMediaUrl(attachment.url)
        ? { ...attachment }
        : placeholderOf({ id: String(attachment.id), type: attachment.type as PendingAttachment['type'] }),
    ) as MessageContent['media'];
  }
  if (input.pollId !== null && input.pollId !== undefined && input.pollId !== '') {
    content.text = POLL_TEXT;
    content.poll = input.pollId;
  }
  return content;
}

/** Whether a send has nothing to send. */
export function isEmptySend(text: string, attachments: number, hasVoiceNote: boolean, pollId: unknown): boolean {
  return !text.trim() && attachments === 0 && !hasVoiceNote && (pollId === null || pollId === undefined || pollId === '');
}
