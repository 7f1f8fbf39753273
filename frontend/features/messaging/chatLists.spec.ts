import { describe, expect, it } from 'vitest';
import type { ChatCounter } from '@core/socket';
import {
  addedToFavorites,
  applyEachChat,
  emptyLists,
  keepIfSame,
  listsFromAnswer,
  patchEverywhere,
  removedFromFavorites,
  removeEverywhere,
  withFlag,
  type ChatLists,
} from './chatLists';
import { chat, sentAt } from './testing/factories';

const ids = (list: Array<{ chat_id: string }> | undefined) => (list ?? []).map((entry) => entry.chat_id);

/** The counters record's entry; its last message is a whole message record (content an object). */
const counter = (messages: number, text: string) => ({ messages, last_message: { content: { text } } }) as unknown as ChatCounter;

function listsWith(changes: Partial<ChatLists>): ChatLists {
  return { ...emptyLists(), ...changes };
}

describe('the refresh cycle', () => {
  it('keeps the same list when an answer brings equal records', () => {
    const previous = [chat({ chat_id: '1', additional_data: sentAt(5) })];
    const next = JSON.parse(JSON.stringify(previous));
    expect(keepIfSame(previous, next)).toBe(previous);
    next[0].chat_name = 'Renamed';
    expect(keepIfSame(previous, next)).toBe(next);
  });

  it('applies the unread count and latest content of each_chat, and nothing else', () => {
    const list = [chat({ chat_id: '1', unread_messages: 0, additional_data: sentAt(5, 'old') }), chat({ chat_id: '2', unread_messages: 4 })];
    const next = applyEachChat(list, { '1': counter(2, 'new') });
    expect(next[0].unread_messages).toBe(2);
    expect(next[0].additional_data.most_recent_message?.content?.text).toBe('new');
    expect(next[0].additional_data.most_recent_message?.creation_datetime).toBe(5);
    expect(next[1]).toBe(list[1]);
  });

  it('changes nothing when each_chat says what the list already shows', () => {
    const list = [chat({ chat_id: '1', unread_messages: 2, additional_data: sentAt(5, 'same') })];
    expect(applyEachChat(list, { '1': counter(2, 'same') })).toBe(list);
  });

  it('fills the event groups and the favourite groups from their answers', () => {
    const events = listsFromAnswer('events', [
      chat({ chat_id: 'f', is_event: true, additional_data: { event: { event_id: 1, event_type: 'future' } } }),
      chat({ chat_id: 'p', is_event: true, additional_data: { event: { event_id: 2, event_type: 'past' } } }),
    ]);
    expect([ids(events.events), ids(events.eventsFuture), ids(events.eventsPast), ids(events.eventsRepeatable)]).toEqual([['f', 'p'], ['f'], ['p'], []]);
    const favorites = listsFromAnswer('favorites', [chat({ chat_id: 'a' }), chat({ chat_id: 'b', is_public: true })]);
    expect([ids(favorites.favoritesPersonal), ids(favorites.favoritesPublic)]).toEqual([['a'], ['b']]);
  });
});

describe('action effects on the lists', () => {
  it('mutes every copy of the chat in every list', () => {
    const lists = listsWith({ personal: [chat({ chat_id: '7' })], favorites: [chat({ chat_id: '7' })], favoritesPersonal: [chat({ chat_id: '7' })] });
    const changes = patchEverywhere(lists, '7', withFlag('is_muted', true));
    expect(Object.keys(changes).sort()).toEqual(['favorites', 'favoritesPersonal', 'personal']);
    expect(changes.personal?.[0].additional_data.is_muted).toBe(true);
  });

  it('adds a favourite to its group once', () => {
    const publicChat = chat({ chat_id: '9', is_public: true });
    const lists = listsWith({ public: [publicChat] });
    const changes = addedToFavorites(lists, publicChat);
    expect(ids(changes.favoritesPublic)).toEqual(['9']);
    expect(ids(changes.favorites)).toEqual(['9']);
    expect(changes.public?.[0].additional_data.is_favorite).toBe(true);
    expect(ids(addedToFavorites(listsWith({ ...lists, ...changes }), publicChat).favoritesPublic)).toEqual(['9']);
  });

  it('removes a favourite from the favourite lists and clears the flag elsewhere', () => {
    const favorite = chat({ chat_id: '3', additional_data: { is_favorite: true } });
    const lists = listsWith({ personal: [favorite], favorites: [favorite], favoritesPersonal: [favorite] });
    const changes = removedFromFavorites(lists, '3');
    expect(ids(changes.favorites)).toEqual([]);
    expect(ids(changes.favoritesPersonal)).toEqual([]);
    expect(changes.personal?.[0].additional_data.is_favorite).toBe(false);
  });

  it('removes a deleted chat from every list', () => {
    const lists = listsWith({ personal: [chat({ chat_id: '4' }), chat({ chat_id: '5' })], favorites: [chat({ chat_id: '4' })] });
    const changes = removeEverywhere(lists, '4');
    expect(ids(changes.personal)).toEqual(['5']);
    expect(ids(changes.favorites)).toEqual([]);
  });
});
