import { describe, expect, it } from 'vitest';
import {
  chatFlags,
  chatSheet,
  eventSubLists,
  favoriteSubLists,
  searchFlags,
  searchResultSheet,
  secondLine,
  showsUnreadBadge,
  sortPersonal,
  sortPublic,
  tabTitle,
  type ChatAction,
} from './chatRules';
import { chat, sentAt } from './testing/factories';
import type { ChatSearchResult } from './types';

const ids = (chats: Array<{ chat_id: string }>) => chats.map((entry) => entry.chat_id);

describe('sorting', () => {
  it('puts the newest personal chat first and chats without a message last', () => {
    const list = [
      chat({ chat_id: 'silent', additional_data: { most_recent_message: null } }),
      chat({ chat_id: 'old', additional_data: sentAt(100) }),
      chat({ chat_id: 'new', additional_data: sentAt(300) }),
      chat({ chat_id: 'mid', additional_data: sentAt(200) }),
    ];
    expect(ids(sortPersonal(list))).toEqual(['new', 'mid', 'old', 'silent']);
  });

  it('puts joined public chats before the others, each newest first', () => {
    const list = [
      chat({ chat_id: 'other-new', is_public: true, additional_data: { ...sentAt(900), is_subscribed: false } }),
      chat({ chat_id: 'joined-old', is_public: true, additional_data: { ...sentAt(100), is_subscribed: true } }),
      chat({ chat_id: 'other-old', is_public: true, additional_data: { ...sentAt(50), is_subscribed: false } }),
      chat({ chat_id: 'joined-new', is_public: true, additional_data: { ...sentAt(500), is_subscribed: true } }),
    ];
    expect(ids(sortPublic(list))).toEqual(['joined-new', 'joined-old', 'other-new', 'other-old']);
  });

  it('does not change the list it was given', () => {
    const list = [chat({ chat_id: 'a', additional_data: sentAt(1) }), chat({ chat_id: 'b', additional_data: sentAt(2) })];
    sortPersonal(list);
    expect(ids(list)).toEqual(['a', 'b']);
  });
});

describe('sub-lists', () => {
  it('splits event chats by event type, keeping server order', () => {
    const list = [
      chat({ chat_id: 'f1', is_event: true, additional_data: { event: { event_id: 1, event_type: 'future' } } }),
      chat({ chat_id: 'p1', is_event: true, additional_data: { event: { event_id: 2, event_type: 'past' } } }),
      chat({ chat_id: 'r1', is_event: true, additional_data: { event: { event_id: 3, event_type: 'repeatable' } } }),
      chat({ chat_id: 'f2', is_event: true, additional_data: { event: { event_id: 4, event_type: 'future' } } }),
    ];
    const groups = eventSubLists(list);
    expect(ids(groups.future)).toEqual(['f1', 'f2']);
    expect(ids(groups.past)).toEqual(['p1']);
    expect(ids(groups.repeatable)).toEqual(['r1']);
  });

  it('groups favourites as personal, public and events', () => {
    const groups = favoriteSubLists([
      chat({ chat_id: 'personal' }),
      chat({ chat_id: 'public', is_public: true }),
      chat({ chat_id: 'event', is_event: true }),
      chat({ chat_id: 'public-event', is_public: true, is_event: true }),
    ]);
    expect(ids(groups.personal)).toEqual(['personal']);
    expect(ids(groups.public)).toEqual(['public', 'public-event']);
    expect(ids(groups.events)).toEqual(['event']);
  });
});

describe('a row', () => {
  it.each([
    ['unread, joined, not muted', { unread_messages: 3 }, {}, true],
    ['muted', { unread_messages: 3 }, { is_muted: true }, false],
    ['not joined', { unread_messages: 3 }, { is_subscribed: false }, false],
    ['nothing unread', { unread_messages: 0 }, {}, false],
  ])('shows the unread badge when %s: %s', (_case, fields, data, shown) => {
    expect(showsUnreadBadge(chatFlags(chat({ ...fields, additional_data: data })))).toBe(shown);
  });

  it('reads a search result from its top-level flags and no_read', () => {
    const result = { chat_id: '9', is_subscribed: true, is_muted: false, no_read: 0 } as ChatSearchResult;
    expect(showsUnreadBadge(searchFlags(result))).toBe(false);
    expect(showsUnreadBadge(searchFlags({ ...result, no_read: 2 }))).toBe(true);
  });

  it.each([
    ['text for a member', true, { text: 'hello' }, { kind: 'text', text: 'hello' }],
    ['a deleted message', true, {}, { kind: 'deleted' }],
    ['a deleted message with an empty media list', true, { media: [] }, { kind: 'deleted' }],
    ['media', true, { media: [{ id: 'a', type: 'image' }] }, { kind: 'media' }],
    ['the description for a non-member', false, { text: 'hello' }, { kind: 'description', text: 'About' }],
  ])('second line shows %s', (_case, subscribed, content, expected) => {
    expect(secondLine(subscribed, { content, creation_datetime: 1 }, 'About')).toEqual(expected);
  });

  it('shows the description when there is no latest message', () => {
    expect(secondLine(true, null, 'About')).toEqual({ kind: 'description', text: 'About' });
  });

  it.each([
    ['personal', 3, 'Personal (3)'],
    ['public', 0, 'Public'],
  ] as const)('titles the %s tab with its counter', (tab, counter, title) => {
    expect(tabTitle(tab, counter)).toBe(title);
  });
});

describe('chat action sheets', () => {
  const me = 'alice';
  type Case = [string, Parameters<typeof chat>[0], string, ChatAction[]];
  it.each<Case>([
    ['saved messages', { chat_name: 'Saved Messages', creator: me }, 'Actions for the chat with yourself', ['jump', 'cancel']],
    [
      'a personal chat the user created and joined',
      { creator: me },
      'Actions for personal chat',
      ['jump', 'cancel', 'markAsRead', 'addFavorite', 'mute', 'leave', 'delete'],
    ],
    [
      'a muted favourite personal chat of another creator, not joined',
      { additional_data: { is_favorite: true, is_muted: true, is_subscribed: false } },
      'Actions for personal chat',
      ['jump', 'cancel', 'removeFavorite', 'unmute', 'join'],
    ],
    [
      'a joined public chat',
      { is_public: true },
      'Actions for the public chat',
      ['jump', 'cancel', 'addFavorite', 'markAsRead', 'mute', 'report', 'leave'],
    ],
    [
      'a public chat not joined (no mute entry at all)',
      { is_public: true, additional_data: { is_subscribed: false, is_muted: true } },
      'Actions for the public chat',
      ['jump', 'cancel', 'addFavorite', 'report', 'join'],
    ],
    [
      'the public chat 1 created by the user',
      { chat_id: '1', is_public: true, creator: me },
      'Actions for the public chat',
      ['jump', 'cancel', 'addFavorite', 'markAsRead', 'mute', 'report', 'leave'],
    ],
    [
      'another public chat created by the user',
      { chat_id: '7', is_public: true, creator: me, additional_data: { is_muted: true } },
      'Actions for the public chat',
      ['jump', 'cancel', 'addFavorite', 'markAsRead', 'unmute', 'report', 'leave', 'delete'],
    ],
    [
      'an event chat created by the user',
      { is_event: true, creator: me, additional_data: { event: { event_id: 4, event_type: 'future' } } },
      'Actions for the event chat',
      ['jump', 'jumpToEvent', 'cancel', 'markAsRead', 'addFavorite', 'mute', 'leave', 'delete'],
    ],
    [
      'a public event chat not joined',
      { is_event: true, is_public: true, additional_data: { is_subscribed: false } },
      'Actions for the event chat',
      ['jump', 'jumpToEvent', 'cancel', 'addFavorite', 'mute', 'report', 'join'],
    ],
  ])('%s', (_case, fields, header, actions) => {
    const record = chat(fields);
    expect(chatSheet(record, chatFlags(record), me)).toEqual({ header, actions });
  });

  it.each<[string, Partial<ChatSearchResult>, string, ChatAction[]]>([
    [
      'a personal result created by the user',
      { is_public: false, creator: 'alice', is_subscribed: true },
      'Actions for personal chat',
      ['jump', 'markAsRead', 'cancel', 'addFavorite', 'mute', 'leave', 'delete'],
    ],
    [
      'the public result 1 created by the user',
      { chat_id: '1', is_public: true, creator: 'alice', is_subscribed: false, is_favorite: true, is_muted: true },
      'Actions for the public chat',
      ['jump', 'markAsRead', 'cancel', 'removeFavorite', 'unmute', 'join'],
    ],
  ])('search sheet for %s', (_case, fields, header, actions) => {
    const result = { chat_id: '3', chat_name: 'x', creator: 'bob', is_public: false, ...fields } as ChatSearchResult;
    expect(searchResultSheet(result, searchFlags(result), 'alice')).toEqual({ header, actions });
  });
});
