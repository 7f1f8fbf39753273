// What the buttons of the chat list's action sheets do.
import { navigate } from '@core/app';
import {
  addChatToFavorites,
  deleteChat,
  joinChat,
  leaveChat,
  markAllChatsAsRead,
  markChatAsRead,
  muteChat,
  removeChatFromFavorites,
  unmuteChat,
} from './api';
import {
  addedToFavorites,
  patchEverywhere,
  removedFromFavorites,
  removeEverywhere,
  withFlag,
  type ChatLists,
} from './chatLists';
import type { ChatAction } from './chatRules';
import { confirmAction } from './dialogs';
import { postLeftChat } from './leftChat';
import { reportContent } from './report';
import type { ChatRecord } from './types';

export const LEAVE_QUESTION = 'Are you sure you want to leave this chat?';
export const DELETE_QUESTION = 'Are you sure you want to delete this chat?';

export interface ChatActionsContext {
  lists: ChatLists;
  assign(changes: Partial<ChatLists>): void;
  reload(): Promise<void>;
  showPublicTab(): void;
  signal(): AbortSignal;
}

export async function runListAction(action: ChatAction, context: ChatActionsContext): Promise<void> {
  switch (action) {
    case 'createPersonal':
      return navigate('/chats/create-chat?personal=true');
    case 'createPublic':
      return navigate('/chats/create-chat');
    case 'search':
      return navigate('/chats/chats-search');
    case 'explorePublic':
      return context.showPublicTab();
    case 'markAllAsRead':
      try {
        await markAllChatsAsRead(context.signal());
      } finally {
        await context.reload();
      }
      return;
    default:
      return;
  }
}

export async function runChatAction(action: ChatAction, chat: ChatRecord, context: ChatActionsContext): Promise<void> {
  const chatId = String(chat.chat_id);
  const signal = context.signal();
  switch (action) {
    case 'jump':
      return navigate(`/chats/chat/${encodeURIComponent(chatId)}`);
    case 'jumpToEvent': {
      const eventId = chat.additional_data?.event?.event_id;
      if (eventId !== undefined) navigate(`/events/event/${encodeURIComponent(String(eventId))}`, 'forward', 'replace');
      return;
    }
    case 'markAsRead':
      // The next refresh cycle brings the new counts.
      await markChatAsRead(chatId, signal);
      return;
    case 'addFavorite':
      if (await addChatToFavorites(chatId, signal)) context.assign(addedToFavorites(context.lists, chat));
      return;
    case 'removeFavorite':
      if (await removeChatFromFavorites(chatId, signal)) context.assign(removedFromFavorites(context.lists, chatId));
      return;
    case 'mute':
    case 'unmute': {
      const done = action === 'mute' ? await muteChat(chatId, signal) : await unmuteChat(chatId, signal);
      if (done) context.assign(patchEverywhere(context.lists, chatId, withFlag('is_muted', action === 'mute')));
      return;
    }
    case 'join':
      if (await joinChat(chatId, signal)) context.assign(patchEverywhere(context.lists, chatId, withFlag('is_subscribed', true)));
      return;
    case 'leave':
      if (!(await confirmAction(LEAVE_QUESTION))) return;
      try {
        await postLeftChat(chatId, signal);
        if (await leaveChat(chatId, signal)) {
          context.assign(patchEverywhere(context.lists, chatId, withFlag('is_subscribed', false)));
          if (!chat.is_public) context.assign(removeEverywhere(context.lists, chatId, ['personal']));
        }
      } finally {
        // A private chat is left for the list, whatever the outcome.
        if (!chat.is_public) navigate('/chats', 'root', 'replace');
      }
      return;
    case 'delete':
      if (!(await confirmAction(DELETE_QUESTION))) return;
      if (await deleteChat(chatId, signal)) context.assign(removeEverywhere(context.lists, chatId));
      return;
    case 'report':
      return reportContent(chat);
    default:
      return;
  }
}
