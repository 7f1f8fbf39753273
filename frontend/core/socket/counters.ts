// The badge counters: one record for the whole run, kept current by the counters channel.
import { defineStore } from 'pinia';
import { getUserField, setUserField, UserField } from '../store';
import { log } from '../diagnostics';
import { getCounters } from './api';

/** A message's content as the platform sends it (`{}` for a deleted message). */
export interface LastMessageContent {
  text?: string;
  media?: Array<{ id: string; type: string; status?: string; url?: string; poster?: string; [field: string]: unknown }>;
  quote?: { text?: string; content?: LastMessageContent; [field: string]: unknown };
  user?: { username: string; fullname?: string; avatar?: string | null };
  message_id?: number;
  poll?: number | string;
  action?: string;
  timestamp?: string;
  ogp?: unknown[];
  [field: string]: unknown;
}

/** The latest message of a chat: the message record without reactions, poll and readers. */
export interface LastMessage {
  message_id: number;
  chat: string;
  author: string;
  author_avatar: string;
  creation_datetime: number;
  content: LastMessageContent;
  is_edited: boolean;
  is_deleted: boolean;
  [field: string]: unknown;
}

export interface ChatCounter {
  messages: number;
  /** Null for a chat without messages. */
  last_message: LastMessage | null;
}

export interface CountersRecord {
  notifications: number;
  timeline: number;
  chats: number;
  chats_personal: number;
  chats_public: number;
  chats_events: number;
  chats_favorite: number;
  events: number;
  events_personal: number;
  events_public: number;
  blogs: number;
  blogs_feed: number;
  blogs_moments: number;
  calls: number;
  each_chat: Record<string, ChatCounter>;
}

export function emptyCounters(): CountersRecord {
  return {
    notifications: 0,
    timeline: 0,
    chats: 0,
    chats_personal: 0,
    chats_public: 0,
    chats_events: 0,
    chats_favorite: 0,
    events: 0,
    events_personal: 0,
    events_public: 0,
    blogs: 0,
    blogs_feed: 0,
    blogs_moments: 0,
    calls: 0,
    each_chat: {},
  };
}

/** Every field but `each_chat` is copied; `each_chat` entries replace or add, the others stay. */
export function mergeCounters(target: CountersRecord, partial: Partial<CountersRecord>): void {
  const { each_chat: eachChat, ...fields } = partial;
  Object.assign(target, fields);
  if (eachChat) target.each_chat = { ...target.each_chat, ...eachChat };
}

export const useCounters = defineStore('counters', {
  state: emptyCounters,
  actions: {
    updateCounters(partial: Partial<CountersRecord>): void {
      mergeCounters(this.$state, partial);
    },
    /** Fetches the whole record, keeps it as `counters` in the user data and shows it. */
    async applyCounters(): Promise<void> {
      const fetched = (await getCounters())?.data;
      log(fetched, 'App - getCounters() - response.data:');
      await setUserField(UserField.counters, fetched);
      const stored = await getUserField<Partial<CountersRecord>>(UserField.counters);
      if (stored !== null) this.updateCounters(stored);
    },
  },
});
