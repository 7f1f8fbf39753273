// Small record factories for the messaging tests.
import type { ChatRecord, MessageRecord } from '../types';

let nextChatId = 100;

export function chat(overrides: Partial<Omit<ChatRecord, 'additional_data'>> & { additional_data?: Partial<ChatRecord['additional_data']> } = {}): ChatRecord {
  const { additional_data: data, ...fields } = overrides;
  return {
    chat_id: String(nextChatId++),
    chat_name: 'A chat',
    chat_avatar: '',
    chat_description: 'About the chat',
    creator: 'bob',
    is_public: false,
    is_event: false,
    unread_messages: 0,
    ...fields,
    additional_data: { is_subscribed: true, is_favorite: false, is_muted: false, ...data },
  };
}

export function sentAt(seconds: number, text = 'hi'): Partial<ChatRecord['additional_data']> {
  return { most_recent_message: { content: { text }, creation_datetime: seconds, status: 'delivered' } };
}

let nextMessageId = 1;

export function message(overrides: Partial<MessageRecord> = {}): MessageRecord {
  const id = overrides.message_id ?? nextMessageId++;
  return {
    message_id: id,
    chat: '5',
    author: 'bob',
    author_avatar: '',
    creation_datetime: 1_700_000_000 + id,
    content: { text: `message ${id}` },
    is_edited: false,
    is_deleted: false,
    is_bookmarked: false,
    reactions: [],
    readed_by: [],
    ...overrides,
  };
}
