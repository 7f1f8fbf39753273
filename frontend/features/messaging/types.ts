// Records of the chat, message, poll and reaction families as the client reads them.

export type ChatId = string;
export type MessageId = number;

export interface UserSummary {
  username: string;
  fullname?: string;
  avatar?: string | null;
}

export interface MessageMedia {
  id: string;
  type: 'image' | 'video' | 'audio' | 'file' | string;
  /** "uploading" on its way, "upload" once `url` holds the storage link, "loading" on some server copies. */
  status?: 'uploading' | 'upload' | 'loading' | string;
  url?: string;
  poster?: string;
  [field: string]: unknown;
}

export interface LinkPreview {
  url?: string;
  image?: string;
  title?: string;
  description?: string;
}

export interface QuoteRecord {
  text?: string;
  /** A quote of a quote carries the quoted message's own content. */
  content?: MessageContent;
}

export interface MessageContent {
  text?: string;
  media?: MessageMedia[];
  quote?: QuoteRecord;
  user?: UserSummary;
  message_id?: MessageId;
  poll?: string | number;
  ogp?: LinkPreview[];
  action?: string;
  timestamp?: string;
  [field: string]: unknown;
}

export interface ReactionSummary {
  emoji: { emoji: string; [field: string]: unknown };
  count: number;
  is_my: boolean;
  [field: string]: unknown;
}

export type ReactionCollection = ReactionSummary[] | Record<string, ReactionSummary>;

export interface PollOption {
  option_id: number | string;
  option_name: string;
  votes_count: number;
  percentage_votes: number;
}

export interface PollRecord {
  poll_id: number | string;
  poll_name: string;
  poll_description?: string | null;
  is_anonymous: boolean;
  is_multiple_choices: boolean;
  options: PollOption[];
  voted_for: Array<number | string | Record<string, unknown>>;
  creation_datetime?: number;
}

export interface PollResult {
  poll_name: string;
  poll_description?: string | null;
  is_anonymous: boolean;
  options: PollOption[];
  votes: Record<string, { users: Array<{ username: string; avatar?: string | null }> }>;
}

export interface ReactionCatalogueEntry {
  reaction_id: number | string;
  reaction_name: string;
  reaction_data: { emoji: string; [field: string]: unknown };
}

export interface Reader {
  username: string;
  user_avatar?: string | null;
}

export interface MessageRecord {
  message_id: MessageId;
  chat: ChatId | number;
  author: string;
  author_avatar?: string | null;
  creation_datetime: number;
  content: MessageContent;
  is_edited?: boolean;
  is_deleted?: boolean;
  is_bookmarked?: boolean;
  reactions?: ReactionCollection;
  poll?: PollRecord | null;
  readed_by?: Reader[];
  [field: string]: unknown;
}

export interface MostRecentMessage {
  content?: MessageContent | null;
  creation_datetime?: number;
  status?: 'read' | 'delivered' | string;
  [field: string]: unknown;
}

export type EventType = 'future' | 'past' | 'repeatable';

export interface ChatAdditionalData {
  is_subscribed?: boolean;
  is_favorite?: boolean;
  is_muted?: boolean;
  most_recent_message?: MostRecentMessage | null;
  event?: { event_id: number | string; event_type: EventType | string } | null;
  subscribers_count?: number;
  last_message_id?: MessageId | null;
  [field: string]: unknown;
}

export interface ChatRecord {
  chat_id: ChatId;
  chat_name: string;
  chat_avatar?: string | null;
  chat_description?: string | null;
  creator: string;
  is_public: boolean;
  is_event: boolean;
  unread_messages?: number;
  additional_data: ChatAdditionalData;
  [field: string]: unknown;
}

export interface ChatSearchResult {
  chat_id: ChatId;
  chat_name: string;
  chat_avatar?: string | null;
  chat_description?: string | null;
  creator: string;
  is_public: boolean;
  is_event?: boolean;
  is_subscribed?: boolean;
  is_favorite?: boolean;
  is_muted?: boolean;
  no_read?: number;
  most_recent_message?: MostRecentMessage | null;
  additional_data?: ChatAdditionalData;
  [field: string]: unknown;
}

export interface Participant {
  user: string;
  user_data?: { avatar?: string | null; fullname?: string };
}

export interface HistoryEntry {
  change_datetime: number;
  previous_content: MessageContent;
}

export interface UserProfile {
  first_name?: string;
  last_name?: string;
  [field: string]: unknown;
}

export const SAVED_MESSAGES = 'Saved Messages';
/** The public chat every user starts in: nobody may delete it. */
export const PERMANENT_PUBLIC_CHAT_ID = '1';
