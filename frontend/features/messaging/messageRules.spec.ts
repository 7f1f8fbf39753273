import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  conversationActions,
  mergeMissed,
  frameEffect,
  messageActions,
  messageDisplay,
  ownLastMessageId,
  profilePath,
  ReadMarks,
  readersToShow,
  reactionList,
  startPosition,
  upsertMessage,
  type ConversationAction,
  type ConversationContext,
  type MessageAction,
} from './messageRules';
import { chat, message } from './testing/factories';
import type { MessageRecord, PollRecord } from './types';

const poll = (votedFor: PollRecord['voted_for'] = []): PollRecord => ({
  poll_id: 3,
  poll_name: 'Lunch?',
  is_anonymous: false,
  is_multiple_choices: false,
  options: [],
  voted_for: votedFor,
});

describe('replace-else-append', () => {
  it('replaces the message with the same id, compared by value', () => {
    const list = [message({ message_id: 1 }), message({ message_id: 2 })];
    const edited = message({ message_id: 2, content: { text: 'edited' } });
    expect(upsertMessage(list, { ...edited, message_id: '2' as unknown as number })).toBe('replaced');
    expect(list).toHaveLength(2);
    expect(list[1].content.text).toBe('edited');
  });

  it('appends a message it does not hold', () => {
    const list = [message({ message_id: 1 })];
    expect(upsertMessage(list, message({ message_id: 9 }))).toBe('appended');
    expect(list.map((entry) => entry.message_id)).toEqual([1, 9]);
  });

  it('keeps one copy of an own message whichever of frame and answer comes first', () => {
    const sent = message({ message_id: 40, author: 'alice' });
    for (const order of [
      [sent, { ...sent }],
      [{ ...sent }, sent],
    ]) {
      const list: MessageRecord[] = [message({ message_id: 39 })];
      for (const copy of order) upsertMessage(list, copy);
      expect(list.filter((entry) => entry.message_id === 40)).toHaveLength(1);
    }
  });
});

describe('catching up after a gap', () => {
  const same = (a: MessageRecord, b: MessageRecord) => JSON.stringify(a) === JSON.stringify(b);

  it('inserts what was missed in order and replaces what changed', () => {
    const list = [message({ message_id: 1 }), message({ message_id: 2 }), message({ message_id: 5 })];
    const fetched = [
      message({ message_id: 1 }),
      message({ message_id: 2, content: { text: 'edited' } }),
      message({ message_id: 3 }),
      message({ message_id: 4 }),
      message({ message_id: 5 }),
      message({ message_id: 6 }),
    ];
    fetched[0] = { ...list[0] };
    fetched[4] = { ...list[2] };
    expect(mergeMissed(list, fetched, same)).toBe(4);
    expect(list.map((entry) => entry.message_id)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(list[1].content.text).toBe('edited');
  });

  it('changes nothing when nothing was missed', () => {
    const list = [message({ message_id: 7 })];
    const before = list[0];
    expect(mergeMissed(list, [{ ...before }], same)).toBe(0);
    expect(list[0]).toBe(before);
  });
});

describe('frames of the messages channel', () => {
  it.each<[string, unknown, string]>([
    ['not an object', 'Authentication successful.', 'ignore'],
    ['a list', [], 'ignore'],
    ['without content', { message_id: 1, chat: '5' }, 'ignore'],
    ['an emptied content (a deletion)', { message_id: 1, chat: '5', content: {} }, 'ignore'],
    ['a deleted chat naming the open chat', { message_id: 1, chat: 5, content: { action: 'deleted chat' } }, 'chat-deleted'],
    ['a deleted chat naming another chat', { message_id: 1, chat: '6', content: { action: 'deleted chat' } }, 'ignore'],
    ['a joined chat of the open chat', { message_id: 1, chat: '5', content: { action: 'joined chat' } }, 'chat-changed'],
    ['a left chat of another chat', { message_id: 1, chat: '6', content: { action: 'left chat' } }, 'chat-changed'],
    ['a quote only', { message_id: 1, chat: '5', content: { quote: { text: 'q' } } }, 'message'],
  ])('%s', (_case, frame, kind) => {
    expect(frameEffect(frame, '5').kind).toBe(kind);
  });

  it('tells a message of the open chat from one of another chat', () => {
    expect(frameEffect({ message_id: 1, chat: 5, content: { text: 'x' } }, '5')).toMatchObject({ kind: 'message', ours: true });
    expect(frameEffect({ message_id: 1, chat: 6, content: { text: 'x' } }, '5')).toMatchObject({ kind: 'message', ours: false });
  });
});

describe('how a message shows', () => {
  it.each<[string, Partial<MessageRecord>, string]>([
    ['a deleted message without text', { is_deleted: true, content: {} }, 'deleted'],
    ['a message whose poll was deleted', { content: { text: 'Please take the poll:', poll: 3 }, poll: null }, 'deleted-poll'],
    ['a poll message', { content: { text: 'Please take the poll:', poll: 3 }, poll: poll() }, 'bubble'],
    ['media only', { content: { media: [{ id: 'a', type: 'image', url: 'u' }] } }, 'bubble'],
    ['a service line', { content: { action: 'joined chat', user: { username: 'bob' }, timestamp: '1' } }, 'service'],
    ['an empty content', { content: {} }, 'none'],
  ])('%s', (_case, fields, display) => {
    expect(messageDisplay(message(fields))).toBe(display);
  });

  it('lists reactions from a list or an object, in order received', () => {
    const smile = { emoji: { emoji: '😀' }, count: 2, is_my: true };
    const heart = { emoji: { emoji: '❤️' }, count: 1, is_my: false };
    expect(reactionList([smile, heart])).toEqual([smile, heart]);
    expect(reactionList({ b: heart, a: smile })).toEqual([heart, smile]);
    expect(reactionList(undefined)).toEqual([]);
  });

  it('shows at most three other readers and says when there are more', () => {
    const readers = ['alice', 'b', 'c', 'd', 'e'].map((username) => ({ username }));
    expect(readersToShow(readers, 'alice')).toEqual({ shown: readers.slice(1, 4), more: true });
    expect(readersToShow(readers.slice(0, 4), 'alice')).toEqual({ shown: readers.slice(1, 4), more: false });
  });

  it("finds the user's own last message, skipping deleted ones", () => {
    const list = [
      message({ message_id: 1, author: 'alice' }),
      message({ message_id: 2, author: 'alice', is_deleted: true, content: {} }),
      message({ message_id: 3, author: 'bob' }),
    ];
    expect(ownLastMessageId(list, 'alice')).toBe(1);
  });

  it.each([
    ['alice', 'alice', '/account'],
    ['bob', 'alice', '/user/bob'],
    ['bob', null, '/user/bob'],
    ['a b/c', 'alice', '/user/a%20b%2Fc'],
  ])('sends a click on %s, seen by %s, to %s', (username, own, path) => {
    expect(profilePath(username, own)).toBe(path);
  });
});

describe('start position', () => {
  const ten = Array.from({ length: 10 }, (_, index) => message({ message_id: 101 + index }));

  it('opens at the first unread message (the eighth of ten with three unread)', () => {
    expect(startPosition(ten, 3, 107, null)).toEqual({ kind: 'index', index: 7 });
  });
  it('opens at the message of the fragment', () => {
    expect(startPosition(ten, 3, 107, '103')).toEqual({ kind: 'index', index: 2 });
  });
  it.each([
    ['no read mark', 3, null],
    ['nothing unread', 0, 107],
  ])('opens at the bottom with %s', (_case, unread, lastId) => {
    expect(startPosition(ten, unread, lastId, null)).toEqual({ kind: 'bottom' });
  });
});

describe('read marks', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function marks(member = true) {
    const sent: number[] = [];
    const readMarks = new ReadMarks(async (id) => void sent.push(id), () => member);
    return { sent, readMarks };
  }

  it('sends only the last candidate, 1,000 ms after it', async () => {
    const { sent, readMarks } = marks();
    readMarks.propose(10);
    await vi.advanceTimersByTimeAsync(500);
    readMarks.propose(12);
    await vi.advanceTimersByTimeAsync(999);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([12]);
  });

  it('never goes backwards on a visit when the reader scrolls up', async () => {
    const { sent, readMarks } = marks();
    for (const candidate of [20, 15, 25, 25, 3]) {
      readMarks.propose(candidate);
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(sent).toEqual([20, 25]);
  });

  it('sends nothing for a non-member and starts again from 0 on the next visit', async () => {
    const outsider = marks(false);
    outsider.readMarks.propose(5);
    await vi.advanceTimersByTimeAsync(1000);
    expect(outsider.sent).toEqual([]);

    const member = marks();
    member.readMarks.propose(30);
    await vi.advanceTimersByTimeAsync(1000);
    member.readMarks.reset();
    member.readMarks.propose(10);
    await vi.advanceTimersByTimeAsync(1000);
    expect(member.sent).toEqual([30, 10]);
  });
});

describe('conversation action sheet', () => {
  const me = 'alice';
  const context = (participantsCount: number): ConversationContext => ({ username: me, participantsCount, participantsLoaded: true });

  it.each<[string, Parameters<typeof chat>[0], number, ConversationAction[]]>([
    [
      'a private chat of two, joined',
      { creator: 'bob' },
      2,
      ['search', 'details', 'share', 'cancel', 'markAsRead', 'scheduleCall', 'coinsTransfer', 'makeCall', 'addFavorite', 'mute', 'invite', 'leave'],
    ],
    [
      'a group the user created, three members, muted favourite',
      { creator: me, additional_data: { is_favorite: true, is_muted: true } },
      3,
      ['search', 'details', 'share', 'cancel', 'statistics', 'markAsRead', 'scheduleCall', 'coinsTransfer', 'createPoll', 'removeFavorite', 'unmute', 'invite', 'leave'],
    ],
    [
      'a public chat not joined',
      { is_public: true, additional_data: { is_subscribed: false } },
      40,
      ['search', 'details', 'share', 'cancel', 'addFavorite', 'report', 'join'],
    ],
  ])('%s', (_case, fields, count, actions) => {
    expect(conversationActions(chat(fields), context(count))).toEqual(actions);
  });

  it('leaves the participant entries out until the participants are loaded', () => {
    const actions = conversationActions(chat({ creator: me }), { username: me, participantsCount: 0, participantsLoaded: false });
    expect(actions).not.toContain('makeCall');
    expect(actions).not.toContain('createPoll');
    expect(actions).not.toContain('scheduleCall');
  });
});

describe('message action sheet', () => {
  const me = 'alice';
  const context: ConversationContext = { username: me, participantsCount: 3, participantsLoaded: true };
  const image = { id: 'i', type: 'image', status: 'upload', url: 'https://x/y.jpg' };
  const audio = { id: 'a', type: 'audio', url: 'https://x/y.wav' };

  it.each<[string, Partial<MessageRecord>, Parameters<typeof chat>[0], MessageAction[]]>([
    [
      "another user's message in a public chat",
      { author: 'bob', content: { text: 'hi' }, is_bookmarked: true },
      { is_public: true },
      ['reactions', 'copy', 'cancel', 'quote', 'reply', 'share', 'tags', 'removeBookmark', 'report'],
    ],
    [
      'an own edited message with an image in a private chat',
      { author: me, content: { text: 'hi', media: [image] }, is_edited: true },
      {},
      ['reactions', 'copy', 'cancel', 'quote', 'saveMedia', 'history', 'edit', 'delete'],
    ],
    [
      'an own voice note: delete but no edit, no save',
      { author: me, content: { media: [audio] } },
      {},
      ['reactions', 'copy', 'cancel', 'delete'],
    ],
    [
      'a poll message of the chat creator, voted',
      { author: me, content: { text: 'Please take the poll:', poll: 3 }, poll: poll([7]) },
      { creator: me },
      ['reactions', 'copy', 'cancel', 'deletePoll', 'editPollOptions', 'pollResults'],
    ],
    [
      'a poll message seen by a member who has not voted',
      { author: 'bob', content: { text: 'Please take the poll:', poll: 3 }, poll: poll() },
      { creator: 'bob' },
      ['reactions', 'copy', 'cancel'],
    ],
  ])('%s', (_case, fields, chatFields, actions) => {
    expect(messageActions(message(fields), chat(chatFields), context)).toEqual(actions);
  });
});
