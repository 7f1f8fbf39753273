// Pure rules of the chat list: sorting, sub-lists, what a row shows and which actions a chat offers.
import { PERMANENT_PUBLIC_CHAT_ID, SAVED_MESSAGES, type ChatRecord, type ChatSearchResult } from './types';

export type ChatKind = 'saved' | 'personal' | 'public' | 'event';
export type ChatTab = 'personal' | 'public' | 'events' | 'favorites';

export function chatKind(chat: Pick<ChatRecord, 'chat_name' | 'is_public' | 'is_event'>): ChatKind {
  if (chat.chat_name === SAVED_MESSAGES) return 'saved';
  if (chat.is_event) return 'event';
  if (chat.is_public) return 'public';
  return 'personal';
}

export function lastMessageTime(chat: ChatRecord): number {
  return Number(chat.additional_data?.most_recent_message?.creation_datetime) || 0;
}

/** Newest latest message first; chats without one last. */
export function sortPersonal(chats: ChatRecord[]): ChatRecord[] {
  return [...chats].sort((a, b) => lastMessageTime(b) - lastMessageTime(a));
}

/** Joined chats first, each group newest latest message first. */
export function sortPublic(chats: ChatRecord[]): ChatRecord[] {
  const joined = (chat: ChatRecord) => (chat.additional_data?.is_subscribed ? 1 : 0);
  return [...chats].sort((a, b) => joined(b) - joined(a) || lastMessageTime(b) - lastMessageTime(a));
}

export interface EventSubLists {
  future: ChatRecord[];
  past: ChatRecord[];
  repeatable: ChatRecord[];
}

export function eventSubLists(chats: ChatRecord[]): EventSubLists {
  const ofType = (type: string) => chats.filter((chat) => chat.additional_data?.event?.event_type === type);
  return { future: ofType('future'), past: ofType('past'), repeatable: ofType('repeatable') };
}

export type FavoriteGroup = 'personal' | 'public' | 'events';

/** Personal favourites: neither public nor event; public: public; events: event and not public. */
export function favoriteGroupOf(chat: Pick<ChatRecord, 'is_public' | 'is_event'>): FavoriteGroup | null {
  if (chat.is_public) return 'public';
  return chat.is_event ? 'events' : 'personal';
}

export function favoriteSubLists(chats: ChatRecord[]): Record<FavoriteGroup, ChatRecord[]> {
  const groups: Record<FavoriteGroup, ChatRecord[]> = { personal: [], public: [], events: [] };
  for (const chat of chats) {
    const group = favoriteGroupOf(chat);
    if (group) groups[group].push(chat);
  }
  return groups;
}

// --- a row ---------------------------------------------------------------------------------------

/** The flags a row reads, from a chat record or (top-level) from a search result. */
export interface RowFlags {
  subscribed: boolean;
  favorite: boolean;
  muted: boolean;
  unread: number;
}

export function chatFlags(chat: ChatRecord): RowFlags {
  const data = chat.additional_data ?? {};
  return {
    subscribed: Boolean(data.is_subscribed),
    favorite: Boolean(data.is_favorite),
    muted: Boolean(data.is_muted),
    unread: Number(chat.unread_messages) || 0,
  };
}

export function searchFlags(result: ChatSearchResult): RowFlags {
  return {
    subscribed: Boolean(result.is_subscribed),
    favorite: Boolean(result.is_favorite),
    muted: Boolean(result.is_muted),
    unread: Number(result.no_read) || 0,
  };
}

export function showsUnreadBadge(flags: RowFlags): boolean {
  return flags.unread !== 0 && flags.subscribed && !flags.muted;
}

export type SecondLine =
  | { kind: 'text'; text: string }
  | { kind: 'deleted' }
  | { kind: 'media' }
  | { kind: 'description'; text: string };

export function secondLine(
  subscribed: boolean,
  recent: ChatRecord['additional_data']['most_recent_message'],
  description: string | null | undefined,
): SecondLine {
  const content = recent?.content;
  if (subscribed && content) {
    if (content.text) return { kind: 'text', text: content.text };
    const hasMedia = Array.isArray(content.media) ? content.media.length > 0 : Boolean(content.media);
    if (!hasMedia) return { kind: 'deleted' };
    return { kind: 'media' };
  }
  return { kind: 'description', text: description ?? '' };
}

// --- action sheets --------------------------------------------------------------------------------

export type ChatAction =
  | 'createPersonal'
  | 'createPublic'
  | 'search'
  | 'explorePublic'
  | 'markAllAsRead'
  | 'jump'
  | 'jumpToEvent'
  | 'markAsRead'
  | 'addFavorite'
  | 'removeFavorite'
  | 'mute'
  | 'unmute'
  | 'report'
  | 'join'
  | 'leave'
  | 'delete'
  | 'cancel';

export const CHAT_ACTION_TEXT: Record<ChatAction, string> = {
  createPersonal: 'Create a new personal chat',
  createPublic: 'Create a new public chat',
  search: 'Search for a chat',
  explorePublic: 'Explore public chats',
  markAllAsRead: 'Mark all as read',
  jump: 'Jump to chat',
  jumpToEvent: 'Jump to related event',
  markAsRead: 'Mark as read',
  addFavorite: 'Add to favorites',
  removeFavorite: 'Remove from favorites',
  mute: 'Mute',
  unmute: 'Unmute',
  report: 'Report chat',
  join: 'Join',
  leave: 'Leave',
  delete: 'Delete',
  cancel: 'Cancel',
};

export interface SheetSpec<A extends string> {
  header: string;
  actions: A[];
}

export const LIST_SHEET: SheetSpec<ChatAction> = {
  header: 'Actions in chat list',
  actions: ['createPersonal', 'createPublic', 'search', 'explorePublic', 'markAllAsRead', 'cancel'],
};

interface SheetSubject {
  chat_id: string;
  creator: string;
  is_public: boolean;
}

const when = <A>(condition: boolean, action: A): A[] => (condition ? [action] : []);

/** The sheet of a chat row in the chat list. */
export function chatSheet(chat: SheetSubject & { chat_name: string; is_event: boolean }, flags: RowFlags, username: string | null): SheetSpec<ChatAction> {
  const creator = Boolean(username) && chat.creator === username;
  const favorite: ChatAction = flags.favorite ? 'removeFavorite' : 'addFavorite';
  const membership: ChatAction = flags.subscribed ? 'leave' : 'join';
  switch (chatKind(chat)) {
    case 'saved':
      return { header: 'Actions for the chat with yourself', actions: ['jump', 'cancel'] };
    case 'personal':
      return {
        header: 'Actions for personal chat',
        actions: [
          'jump',
          'cancel',
          ...when(flags.subscribed, 'markAsRead' as const),
          favorite,
          flags.muted ? 'unmute' : 'mute',
          membership,
          ...when(creator, 'delete' as const),
        ],
      };
    case 'public':
      return {
        header: 'Actions for the public chat',
        actions: [
          'jump',
          'cancel',
          favorite,
          ...when(flags.subscribed, 'markAsRead' as const),
          ...(flags.subscribed ? [flags.muted ? ('unmute' as const) : ('mute' as const)] : []),
          ...when(chat.is_public, 'report' as const),
          membership,
          ...when(chat.chat_id !== PERMANENT_PUBLIC_CHAT_ID && creator, 'delete' as const),
        ],
      };
    case 'event':
      return {
        header: 'Actions for the event chat',
        actions: [
          'jump',
          'jumpToEvent',
          'cancel',
          ...when(flags.subscribed, 'markAsRead' as const),
          favorite,
          flags.muted ? 'unmute' : 'mute',
          ...when(chat.is_public, 'report' as const),
          membership,
          ...when(creator, 'delete' as const),
        ],
      };
  }
}

/** The sheet of a search result. */
export function searchResultSheet(result: SheetSubject & { chat_name: string }, flags: RowFlags, username: string | null): SheetSpec<ChatAction> {
  if (result.chat_name === SAVED_MESSAGES) return { header: 'Actions for the chat with yourself', actions: ['jump', 'cancel'] };
  const creator = Boolean(username) && result.creator === username;
  const deletable = creator && (!result.is_public || result.chat_id !== PERMANENT_PUBLIC_CHAT_ID);
  return {
    header: result.is_public ? 'Actions for the public chat' : 'Actions for personal chat',
    actions: [
      'jump',
      'markAsRead',
      'cancel',
      flags.favorite ? 'removeFavorite' : 'addFavorite',
      flags.muted ? 'unmute' : 'mute',
      flags.subscribed ? 'leave' : 'join',
      ...when(deletable, 'delete' as const),
    ],
  };
}

export function tabTitle(tab: ChatTab, counter: number): string {
  const word = { personal: 'Personal', public: 'Public', events: 'Events', favorites: 'Favorites' }[tab];
  return counter ? `${word} (${counter})` : word;
}

export function tabOrder(favoritesFirst: boolean): ChatTab[] {
  return favoritesFirst ? ['favorites', 'personal', 'public', 'events'] : ['personal', 'public', 'events', 'favorites'];
}
