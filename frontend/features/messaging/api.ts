// Endpoint wrappers of the chat, message, poll and reaction families, plus the few calls of other
// families that messaging screens make (profile names, the new-call push, message tags, bookmarks).
// Every path segment taken from data is encoded: a name or tag can never change the path.
import { generalAPI, givenFields, send } from '@core/api';
import type {
  ChatId,
  ChatRecord,
  ChatSearchResult,
  HistoryEntry,
  MessageContent,
  MessageId,
  MessageRecord,
  Participant,
  PollOption,
  PollRecord,
  PollResult,
  ReactionCatalogueEntry,
  ReactionCollection,
  UserProfile,
} from './types';

const seg = (value: string | number) => encodeURIComponent(String(value));

// --- chats -----------------------------------------------------------------------------------------

export function getPrivateChats(signal?: AbortSignal) {
  return send<ChatRecord[]>(generalAPI(signal), { method: 'get', url: '/chats/v1/private/' });
}

export function getPublicChats(signal?: AbortSignal) {
  return send<ChatRecord[]>(generalAPI(signal), { method: 'get', url: '/chats/v1/public/' });
}

export function getEventChats(signal?: AbortSignal) {
  return send<ChatRecord[]>(generalAPI(signal), { method: 'get', url: '/chats/v1/events/' });
}

export function getFavoriteChats(signal?: AbortSignal) {
  return send<ChatRecord[]>(generalAPI(signal), { method: 'get', url: '/chats/v1/favorites/' });
}

export function getPrivateChatsWith(username: string, signal?: AbortSignal) {
  return send<ChatRecord[]>(generalAPI(signal), { method: 'get', url: `/chats/v1/private/${seg(username)}/` });
}

export function searchChats(searchTerm: string, signal?: AbortSignal) {
  return send<{ data: ChatSearchResult[] }>(generalAPI(signal), {
    method: 'get',
    url: '/chats/v1/search/',
    params: { search_term: searchTerm },
  });
}

export function getChat(chatId: ChatId, signal?: AbortSignal) {
  return send<ChatRecord>(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/` });
}

export function getChatInfo(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/info/` });
}

export interface ChatFields {
  chat_name?: string | null;
  chat_description?: string | null;
  chat_avatar?: string | null;
}

export function createChat(
  fields: ChatFields & { participants?: string[] | null; is_public?: boolean | null },
  signal?: AbortSignal,
) {
  return send<{ chat_id: ChatId }>(generalAPI(signal), { method: 'post', url: 'chats/v1/chat/create/', data: givenFields({ ...fields }) });
}

export function updateChat(chatId: ChatId, fields: ChatFields, signal?: AbortSignal) {
  return send<ChatRecord>(generalAPI(signal), {
    method: 'patch',
    url: `chats/v1/chat/${seg(chatId)}/update/`,
    data: givenFields({ ...fields }),
  });
}

export function deleteChat(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'delete', url: `/chats/v1/chat/${seg(chatId)}/delete/` });
}

export function joinChat(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'post', url: `/chats/v1/chat/${seg(chatId)}/join/` });
}

export function leaveChat(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'delete', url: `/chats/v1/chat/${seg(chatId)}/leave/` });
}

/** A GET request by the protocol, although it changes state. */
export function addChatToFavorites(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/add-to-favorites/` });
}

export function removeChatFromFavorites(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'delete', url: `/chats/v1/chat/${seg(chatId)}/remove-from-favorites/` });
}

export function muteChat(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/mute/` });
}

export function unmuteChat(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'delete', url: `/chats/v1/chat/${seg(chatId)}/unmute/` });
}

export function getChatParticipants(chatId: ChatId, signal?: AbortSignal) {
  return send<Participant[]>(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/participants/` });
}

export function removeChatParticipant(chatId: ChatId, username: string, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'delete',
    url: `/chats/v1/chat/${seg(chatId)}/participant/${seg(username)}/delete/`,
  });
}

export function markAllChatsAsRead(signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: '/chats/v1/mark-as-read/' });
}

export function markChatAsRead(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/mark-as-read/` });
}

export function getChatStatistics(chatId: ChatId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: `/chats/v1/chat/${seg(chatId)}/statistics/` });
}

// --- messages --------------------------------------------------------------------------------------

export interface MessageListAnswer {
  data: MessageRecord[];
  unread: number;
}

export function getAllMessages(chatId: ChatId, signal?: AbortSignal) {
  return send<MessageListAnswer>(generalAPI(signal), { method: 'get', url: `/messages/v1/${seg(chatId)}/all/` });
}

export function createMessage(chatId: ChatId, content: MessageContent, signal?: AbortSignal) {
  return send<MessageRecord>(generalAPI(signal), {
    method: 'post',
    url: `/messages/v1/message/${seg(chatId)}/create/`,
    data: { content },
  });
}

export function getMessage(chatId: ChatId, messageId: MessageId, signal?: AbortSignal) {
  return send<MessageRecord>(generalAPI(signal), {
    method: 'get',
    url: `/messages/v1/${seg(chatId)}/message/${seg(messageId)}/`,
  });
}

export function updateMessage(chatId: ChatId, messageId: MessageId, content: MessageContent, signal?: AbortSignal) {
  return send<MessageRecord>(generalAPI(signal), {
    method: 'patch',
    url: `/messages/v1/${seg(chatId)}/message/${seg(messageId)}/update/`,
    data: { content },
  });
}

export function deleteMessage(chatId: ChatId, messageId: MessageId, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'delete',
    url: `/messages/v1/${seg(chatId)}/message/${seg(messageId)}/delete/`,
  });
}

export function getMessageHistory(chatId: ChatId, messageId: MessageId, signal?: AbortSignal) {
  return send<HistoryEntry[]>(generalAPI(signal), {
    method: 'get',
    url: `/messages/v1/${seg(chatId)}/message/${seg(messageId)}/history/`,
  });
}

export function addMessageHistory(chatId: ChatId, messageId: MessageId, previousContent: MessageContent, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'post',
    url: `/messages/v1/${seg(chatId)}/message/${seg(messageId)}/history/add/`,
    data: { previous_content: previousContent },
  });
}

export function markLastRead(chatId: ChatId, lastMessageRead: MessageId, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'patch',
    url: `/messages/v1/${seg(chatId)}/last-read/`,
    data: { last_message_read: lastMessageRead },
  });
}

export function addMessageReaction(chatId: ChatId, messageId: MessageId, reactionId: number | string, signal?: AbortSignal) {
  return send<{ reactions: ReactionCollection }>(generalAPI(signal), {
    method: 'post',
    url: `/messages/v1/${seg(chatId)}/message/${seg(messageId)}/reaction/add/`,
    data: { reaction: reactionId },
  });
}

/** The chat comes after "message/" on this path only. */
export function removeMessageReaction(chatId: ChatId, messageId: MessageId, signal?: AbortSignal) {
  return send<{ reactions: ReactionCollection }>(generalAPI(signal), {
    method: 'delete',
    url: `/messages/v1/message/${seg(chatId)}/reaction/${seg(messageId)}/delete/`,
  });
}

export function searchMessages(chatId: ChatId, searchTerm: string, oldestFirst?: number | null, signal?: AbortSignal) {
  return send<MessageRecord[] | { data: MessageRecord[] }>(generalAPI(signal), {
    method: 'get',
    url: `/messages/v1/chat/${seg(chatId)}/search/`,
    params: { search_term: searchTerm, ...givenFields({ oldest_first: oldestFirst }) },
  });
}

// --- message tags and bookmarks (thin: the tag and bookmark screens own the rest) ------------------

/** Tagging is a GET request by the protocol. */
export function addMessageTag(messageId: MessageId, tag: string, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'get', url: `/messages/v1/message/${seg(messageId)}/tag/${seg(tag)}/add/` });
}

export function removeMessageTag(messageId: MessageId, tag: string, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'delete',
    url: `/messages/v1/message/${seg(messageId)}/tag/${seg(tag)}/remove/`,
  });
}

export function getMessageTags(messageId: MessageId, signal?: AbortSignal) {
  return send<Array<{ tag_name: string }>>(generalAPI(signal), {
    method: 'get',
    url: `/messages/v1/message/${seg(messageId)}/tags/all/`,
  });
}

export function addMessageBookmark(chatId: ChatId, messageId: MessageId, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'post', url: `/bookmarks/v1/message/${seg(chatId)}/${seg(messageId)}/add/` });
}

export function removeMessageBookmark(chatId: ChatId, messageId: MessageId, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'delete',
    url: `/bookmarks/v1/message/${seg(chatId)}/${seg(messageId)}/remove/`,
  });
}

// --- polls and reactions ---------------------------------------------------------------------------

export interface PollCreateFields {
  options_add: string[];
  is_anonymous: boolean;
  is_multiple_choices: boolean;
  chat?: ChatId | null;
  poll_name?: string | null;
  poll_description?: string | null;
}

export function createPoll(fields: PollCreateFields, signal?: AbortSignal) {
  const { options_add, is_anonymous, is_multiple_choices, ...optional } = fields;
  return send<{ poll_id: number | string }>(generalAPI(signal), {
    method: 'post',
    url: '/polls/v1/poll/create/',
    data: { options_add, is_anonymous, is_multiple_choices, ...givenFields(optional) },
  });
}

export function deletePoll(pollId: number | string, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'delete', url: `/polls/v1/poll/${seg(pollId)}/delete/` });
}

export function getPollResult(pollId: number | string, signal?: AbortSignal) {
  return send<PollResult>(generalAPI(signal), { method: 'get', url: `/polls/v1/poll/${seg(pollId)}/result/` });
}

export function votePoll(pollId: number | string, optionId: number | string, signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'post', url: `/polls/v1/poll/${seg(pollId)}/vote/${seg(optionId)}/` });
}

export function addPollOption(pollId: number | string, optionName: string, signal?: AbortSignal) {
  return send<PollOption>(generalAPI(signal), {
    method: 'post',
    url: `/polls/v1/poll/${seg(pollId)}/option/add/`,
    data: { option_name: optionName },
  });
}

export function deletePollOption(pollId: number | string, optionId: number | string, signal?: AbortSignal) {
  return send(generalAPI(signal), {
    method: 'delete',
    url: `/polls/v1/poll/${seg(pollId)}/option/${seg(optionId)}/delete/`,
  });
}

export function getMyChatPolls(chatId: ChatId, signal?: AbortSignal) {
  return send<PollRecord[]>(generalAPI(signal), { method: 'get', url: `/polls/v1/my/all/chat/${seg(chatId)}/` });
}

export function getReactionCatalogue(signal?: AbortSignal) {
  return send<ReactionCatalogueEntry[]>(generalAPI(signal), { method: 'get', url: '/reactions/v1/get/all/' });
}

// --- other families ---------------------------------------------------------------------------------

export function getUserProfile(username: string, signal?: AbortSignal) {
  return send<UserProfile>(generalAPI(signal), { method: 'get', url: `/user/v1/${seg(username)}/profile/` });
}

export function pushNewCall(usernames: string[], signal?: AbortSignal) {
  return send(generalAPI(signal), { method: 'post', url: '/push/v1/new-call/', data: { external_id: usernames } });
}
