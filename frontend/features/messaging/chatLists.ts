// The ten lists of the chat list screen as plain data, and the pure operations on them. Records are
// never changed in place: a change makes a new record, so a list that did not change keeps its
// identity and nothing on screen is redrawn.
import type { ChatCounter } from '@core/socket';
import { eventSubLists, favoriteGroupOf, favoriteSubLists, sortPersonal, sortPublic } from './chatRules';
import type { ChatRecord, MessageContent } from './types';

export const LIST_NAMES = [
  'personal',
  'public',
  'events',
  'eventsFuture',
  'eventsPast',
  'eventsRepeatable',
  'favorites',
  'favoritesPersonal',
  'favoritesPublic',
  'favoritesEvents',
] as const;
export type ListName = (typeof LIST_NAMES)[number];
export type ChatLists = Record<ListName, ChatRecord[]>;

export function emptyLists(): ChatLists {
  return Object.fromEntries(LIST_NAMES.map((name) => [name, []])) as unknown as ChatLists;
}

/** Deep equality of JSON-like values. */
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as unknown[];
    return a.length === other.length && a.every((value, index) => sameValue(value, other[index]));
  }
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => Object.prototype.hasOwnProperty.call(right, key) && sameValue(left[key], right[key]));
}

/** The new list, or the old one (same identity) when every record is equal. */
export function keepIfSame(previous: ChatRecord[], next: ChatRecord[]): ChatRecord[] {
  if (previous.length !== next.length) return next;
  for (let index = 0; index < next.length; index++) {
    if (previous[index] !== next[index] && !sameValue(previous[index], next[index])) return next;
  }
  return previous;
}

/** The unread count and latest content of the counters record applied to one chat. */
export function withCounter(chat: ChatRecord, entry: ChatCounter | undefined): ChatRecord {
  if (!entry) return chat;
  const unread = Number(entry.messages) || 0;
  const lastContent = entry.last_message?.content;
  const recent = chat.additional_data?.most_recent_message;
  const contentChanges = entry.last_message && !sameValue(recent?.content, lastContent);
  if (chat.unread_messages === unread && !contentChanges) return chat;
  const next: ChatRecord = { ...chat, unread_messages: unread };
  if (contentChanges) {
    next.additional_data = {
      ...chat.additional_data,
      most_recent_message: { ...(recent ?? {}), content: lastContent as MessageContent },
    };
  }
  return next;
}

export function applyEachChat(list: ChatRecord[], eachChat: Record<string, ChatCounter> | undefined): ChatRecord[] {
  if (!eachChat || !list.length) return list;
  let changed = false;
  const next = list.map((chat) => {
    const updated = withCounter(chat, eachChat[String(chat.chat_id)]);
    if (updated !== chat) changed = true;
    return updated;
  });
  return changed ? next : list;
}

/** The lists a loaded answer of one kind fills. */
export function listsFromAnswer(kind: 'personal' | 'public' | 'events' | 'favorites', answer: ChatRecord[]): Partial<ChatLists> {
  switch (kind) {
    case 'personal':
      return { personal: sortPersonal(answer) };
    case 'public':
      return { public: sortPublic(answer) };
    case 'events': {
      const groups = eventSubLists(answer);
      return { events: answer, eventsFuture: groups.future, eventsPast: groups.past, eventsRepeatable: groups.repeatable };
    }
    case 'favorites': {
      const groups = favoriteSubLists(answer);
      return { favorites: answer, favoritesPersonal: groups.personal, favoritesPublic: groups.public, favoritesEvents: groups.events };
    }
  }
}

/** Every copy of the chat, in every list, changed by `patch`. */
export function patchEverywhere(
  lists: ChatLists,
  chatId: string,
  patch: (chat: ChatRecord) => ChatRecord,
  names: readonly ListName[] = LIST_NAMES,
): Partial<ChatLists> {
  const changes: Partial<ChatLists> = {};
  for (const name of names) {
    const list = lists[name];
    if (!list.some((chat) => String(chat.chat_id) === chatId)) continue;
    changes[name] = list.map((chat) => (String(chat.chat_id) === chatId ? patch(chat) : chat));
  }
  return changes;
}

export function withFlag(flag: 'is_favorite' | 'is_muted' | 'is_subscribed', value: boolean) {
  return (chat: ChatRecord): ChatRecord => ({ ...chat, additional_data: { ...chat.additional_data, [flag]: value } });
}

export function removeEverywhere(lists: ChatLists, chatId: string, names: readonly ListName[] = LIST_NAMES): Partial<ChatLists> {
  const changes: Partial<ChatLists> = {};
  for (const name of names) {
    if (lists[name].some((chat) => String(chat.chat_id) === chatId)) {
      changes[name] = lists[name].filter((chat) => String(chat.chat_id) !== chatId);
    }
  }
  return changes;
}

const FAVORITE_SUBLIST: Record<'personal' | 'public' | 'events', ListName> = {
  personal: 'favoritesPersonal',
  public: 'favoritesPublic',
  events: 'favoritesEvents',
};

/** After "Add to favorites": the flag on every copy, and the chat appended to its favourite group. */
export function addedToFavorites(lists: ChatLists, chat: ChatRecord): Partial<ChatLists> {
  const chatId = String(chat.chat_id);
  const changes = patchEverywhere(lists, chatId, withFlag('is_favorite', true));
  const favorite = withFlag('is_favorite', true)(chat);
  const group = favoriteGroupOf(chat);
  for (const name of ['favorites', group ? FAVORITE_SUBLIST[group] : null] as const) {
    if (!name) continue;
    const current = changes[name] ?? lists[name];
    if (!current.some((entry) => String(entry.chat_id) === chatId)) changes[name] = [...current, favorite];
  }
  return changes;
}

/** After "Remove from favorites": the flag off on the personal, public and event copies; out of the favourites. */
export function removedFromFavorites(lists: ChatLists, chatId: string): Partial<ChatLists> {
  return {
    ...patchEverywhere(lists, chatId, withFlag('is_favorite', false), ['personal', 'public', 'events', 'eventsFuture', 'eventsPast', 'eventsRepeatable']),
    ...removeEverywhere(lists, chatId, ['favorites', 'favoritesPersonal', 'favoritesPublic', 'favoritesEvents']),
  };
}
