// Pure rules of the conversation: how a message shows, which actions it offers, how frames and
// answers enter the list, where the reader starts.
import {
  PERMANENT_PUBLIC_CHAT_ID,
  type ChatRecord,
  type MessageContent,
  type MessageRecord,
  type ReactionCollection,
  type ReactionSummary,
  type Reader,
} from './types';

export type MessageDisplay = 'deleted' | 'deleted-poll' | 'bubble' | 'service' | 'none';

export function hasMedia(content: MessageContent | null | undefined): boolean {
  return Array.isArray(content?.media) && content.media.length > 0;
}

export function isServiceMessage(message: MessageRecord): boolean {
  return Boolean(message.content?.action);
}

export function messageDisplay(message: MessageRecord): MessageDisplay {
  const content = message.content ?? {};
  if (message.is_deleted && !content.text) return 'deleted';
  if (content.poll && !message.poll) return 'deleted-poll';
  if (content.text || hasMedia(content)) return 'bubble';
  if (content.action) return 'service';
  return 'none';
}

export function isPollMessage(message: MessageRecord): boolean {
  return Boolean(message.poll);
}

export function isVoiceNote(message: MessageRecord): boolean {
  return message.content?.media?.[0]?.type === 'audio';
}

/** Reaction summaries in the order received, from a list or from an object's values. */
export function reactionList(reactions: ReactionCollection | null | undefined): ReactionSummary[] {
  if (!reactions) return [];
  return (Array.isArray(reactions) ? reactions : Object.values(reactions)).filter(
    (entry) => entry && entry.emoji && Number(entry.count) > 0,
  );
}

/** Same identifier by value: "12" and 12 name the same message or chat. */
export function sameId(a: unknown, b: unknown): boolean {
  return a !== null && a !== undefined && b !== null && b !== undefined && String(a) === String(b);
}

/**
 * The one rule of every message source (first load, own sends, the channel, catch-up): replace the
 * message with the same `message_id`, else append. Changes the list in place; answers which happened.
 */
export function upsertMessage(list: MessageRecord[], message: MessageRecord): 'replaced' | 'appended' {
  for (let index = list.length - 1; index >= 0; index--) {
    if (sameId(list[index].message_id, message.message_id)) {
      list[index] = message;
      return 'replaced';
    }
  }
  list.push(message);
  return 'appended';
}

// --- frames of the messages channel ---------------------------------------------------------------

export type FrameEffect =
  | { kind: 'ignore' }
  | { kind: 'chat-deleted' }
  | { kind: 'chat-changed' }
  | { kind: 'message'; ours: boolean; message: MessageRecord };

export const DELETED_CHAT = 'deleted chat';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * What a frame means for the conversation of `openChatId`. A "deleted chat" frame closes the
 * conversation only when it names the open chat; another chat's deletion changes nothing here.
 */
export function frameEffect(frame: unknown, openChatId: string): FrameEffect {
  if (!isRecord(frame) || !isRecord(frame.content)) return { kind: 'ignore' };
  const content = frame.content as MessageContent;
  const ours = sameId(frame.chat, openChatId);
  if (content.action) {
    if (content.action === DELETED_CHAT) return ours ? { kind: 'chat-deleted' } : { kind: 'ignore' };
    return { kind: 'chat-changed' };
  }
  if (!content.text && !hasMedia(content) && !content.quote) return { kind: 'ignore' };
  if (frame.message_id === undefined || frame.message_id === null) return { kind: 'ignore' };
  return { kind: 'message', ours, message: frame as unknown as MessageRecord };
}

// --- reader position --------------------------------------------------------------------------------

/**
 * Messages fetched after a gap (a reconnected channel, a return to the screen) merged into the list:
 * changed ones replaced, missing ones inserted in identifier order. Answers how many changed.
 */
export function mergeMissed(list: MessageRecord[], fetched: readonly MessageRecord[], same: (a: MessageRecord, b: MessageRecord) => boolean): number {
  const position = new Map<string, number>();
  list.forEach((entry, index) => position.set(String(entry.message_id), index));
  let changed = 0;
  const missing: MessageRecord[] = [];
  for (const message of fetched) {
    const index = position.get(String(message.message_id));
    if (index === undefined) missing.push(message);
    else if (!same(list[index], message)) {
      list[index] = message;
      changed++;
    }
  }
  for (const message of missing) {
    const id = Number(message.message_id);
    let at = list.length;
    while (at > 0 && Number(list[at - 1].message_id) > id) at--;
    list.splice(at, 0, message);
    changed++;
  }
  return changed;
}

/** Index of the first unread message, or -1 when the start position is not "first unread". */
export function firstUnreadIndex(count: number, unread: number): number {
  if (count === 0 || unread <= 0) return -1;
  return Math.max(0, Math.min(count - 1, count - unread));
}

export type StartPosition = { kind: 'bottom' } | { kind: 'index'; index: number };

export function startPosition(
  messages: MessageRecord[],
  unread: number,
  lastMessageId: unknown,
  fragment: string | null,
): StartPosition {
  if (fragment) {
    const index = messages.findIndex((message) => sameId(message.message_id, fragment));
    return index >= 0 ? { kind: 'index', index } : { kind: 'bottom' };
  }
  if (lastMessageId !== null && lastMessageId !== undefined && lastMessageId !== '' && messages.length) {
    const index = firstUnreadIndex(messages.length, unread);
    if (index >= 0) return { kind: 'index', index };
  }
  return { kind: 'bottom' };
}

/** Readers other than the user, at most three, and whether there are more. */
export function readersToShow(readers: Reader[] | undefined, username: string | null): { shown: Reader[]; more: boolean } {
  const others = (readers ?? []).filter((reader) => reader.username !== username);
  return { shown: others.slice(0, 3), more: others.length > 3 };
}

/** Where a user's name leads: the account screen for oneself, the user's profile for anyone else. */
export function profilePath(username: string, ownUsername: string | null | undefined): string {
  return username === ownUsername ? '/account' : `/user/${encodeURIComponent(username)}`;
}

/** The user's own last message of the list (not deleted) carries the readers' avatars. */
export function ownLastMessageId(messages: MessageRecord[], username: string | null): number | null {
  for (let index = messages.length - 1; index >= 0; index--) {
    const message = messages[index];
    if (isServiceMessage(message)) continue;
    if (message.author === username && !message.is_deleted) return message.message_id;
  }
  return null;
}

// --- read marks ---------------------------------------------------------------------------------------

export const READ_MARK_DELAY_MS = 1000;

/**
 * Read marks of one visit: the candidate is sent 1,000 ms after the last proposal, only when the user
 * is a member and only when it is above every mark already sent on this visit.
 */
export class ReadMarks {
  private lastSent = 0;
  private candidate: number | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly sendMark: (messageId: number) => Promise<unknown>,
    private readonly isMember: () => boolean,
    private readonly delayMs = READ_MARK_DELAY_MS,
  ) {}

  get sent(): number {
    return this.lastSent;
  }

  propose(messageId: number | null | undefined): void {
    const value = Number(messageId);
    if (!Number.isFinite(value) || value <= 0) return;
    this.candidate = value;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), this.delayMs);
  }

  private async flush(): Promise<void> {
    this.timer = undefined;
    const candidate = this.candidate;
    if (candidate === null || !this.isMember() || candidate <= this.lastSent) return;
    // Taken before the request: a slower earlier answer can never lower the mark.
    this.lastSent = candidate;
    await this.sendMark(candidate);
  }

  /** Leaving the screen: nothing pending, and the next visit starts from 0. */
  reset(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.candidate = null;
    this.lastSent = 0;
  }
}

// --- action sheets ------------------------------------------------------------------------------------

export interface ConversationContext {
  username: string | null;
  participantsCount: number;
  /** False until the participants are loaded: participant-dependent entries stay out. */
  participantsLoaded: boolean;
}

export type ConversationAction =
  | 'search'
  | 'details'
  | 'share'
  | 'cancel'
  | 'statistics'
  | 'markAsRead'
  | 'scheduleCall'
  | 'coinsTransfer'
  | 'createPoll'
  | 'makeCall'
  | 'addFavorite'
  | 'removeFavorite'
  | 'mute'
  | 'unmute'
  | 'report'
  | 'invite'
  | 'leave'
  | 'join';

export const CONVERSATION_ACTION_TEXT: Record<ConversationAction, string> = {
  search: 'Search',
  details: 'Chat details',
  share: 'Share',
  cancel: 'Cancel',
  statistics: 'Statistics',
  markAsRead: 'Mark as read',
  scheduleCall: 'Schedule a call',
  coinsTransfer: 'Velmora coins transfer',
  createPoll: 'Create a poll',
  makeCall: 'Make a call',
  addFavorite: 'Add to favorites',
  removeFavorite: 'Remove from favorites',
  mute: 'Mute',
  unmute: 'Unmute',
  report: 'Report chat',
  invite: 'Invite',
  leave: 'Leave',
  join: 'Join',
};

export function isChatCreator(chat: ChatRecord, username: string | null): boolean {
  return Boolean(username) && chat.creator === username;
}

/** The header's call button and "Make a call": a private chat of exactly two. */
export function offersCall(chat: ChatRecord, context: ConversationContext): boolean {
  return context.participantsLoaded && !chat.is_public && context.participantsCount === 2;
}

export function conversationActions(chat: ChatRecord, context: ConversationContext): ConversationAction[] {
  const data = chat.additional_data ?? {};
  const subscribed = Boolean(data.is_subscribed);
  const creator = isChatCreator(chat, context.username);
  const count = context.participantsLoaded ? context.participantsCount : 0;
  const actions: ConversationAction[] = ['search', 'details', 'share', 'cancel'];
  if (creator) actions.push('statistics');
  if (subscribed) actions.push('markAsRead');
  if (subscribed && !chat.is_public && count > 1) actions.push('scheduleCall', 'coinsTransfer');
  if (count > 2 && creator) actions.push('createPoll');
  if (offersCall(chat, context)) actions.push('makeCall');
  actions.push(data.is_favorite ? 'removeFavorite' : 'addFavorite');
  if (subscribed) actions.push(data.is_muted ? 'unmute' : 'mute');
  if (chat.is_public) actions.push('report');
  if (subscribed) actions.push('invite', 'leave');
  else actions.push('join');
  return actions;
}

export type MessageAction =
  | 'reactions'
  | 'copy'
  | 'cancel'
  | 'quote'
  | 'reply'
  | 'share'
  | 'tags'
  | 'addBookmark'
  | 'removeBookmark'
  | 'saveMedia'
  | 'history'
  | 'edit'
  | 'delete'
  | 'report'
  | 'deletePoll'
  | 'editPollOptions'
  | 'pollResults';

export const MESSAGE_ACTION_TEXT: Record<MessageAction, string> = {
  reactions: 'Manage reactions',
  copy: 'Copy message',
  cancel: 'Cancel',
  quote: 'Quote message',
  reply: 'Reply to user',
  share: 'Share message',
  tags: 'Manage tags',
  addBookmark: 'Add to bookmarks',
  removeBookmark: 'Remove from bookmarks',
  saveMedia: 'Save media to gallery',
  history: 'View message history',
  edit: 'Edit message',
  delete: 'Delete message',
  report: 'Report message',
  deletePoll: 'Delete poll',
  editPollOptions: 'Edit poll options',
  pollResults: 'View poll results',
};

export function messageActions(message: MessageRecord, chat: ChatRecord, context: ConversationContext): MessageAction[] {
  const content = message.content ?? {};
  const own = Boolean(context.username) && message.author === context.username;
  const poll = isPollMessage(message);
  const creator = isChatCreator(chat, context.username);
  const actions: MessageAction[] = ['reactions', 'copy', 'cancel'];
  if (!poll) {
    if (content.text) actions.push('quote');
    if (!own) actions.push('reply');
    if (chat.is_public) actions.push('share', 'tags', message.is_bookmarked ? 'removeBookmark' : 'addBookmark');
    if (hasMedia(content) && content.media?.[0]?.type !== 'audio') actions.push('saveMedia');
    if (message.is_edited) actions.push('history');
    if (own && !isVoiceNote(message)) actions.push('edit');
    if (own) actions.push('delete');
    if (!own) actions.push('report');
  } else {
    if (creator) actions.push('deletePoll');
    if (creator && context.participantsLoaded && context.participantsCount > 2) actions.push('editPollOptions');
    if ((message.poll?.voted_for ?? []).length > 0) actions.push('pollResults');
  }
  return actions;
}

/** "1" is the one public chat nobody deletes; exported for the screens' own checks. */
export const isPermanentChat = (chatId: unknown) => sameId(chatId, PERMANENT_PUBLIC_CHAT_ID);

/** Swipes on a bubble: another user's message offers quote and reply, an own one edit and delete. */
export type SwipeAction = 'quote' | 'reply' | 'edit' | 'delete';
