// What the conversation's action sheet ("Actions for the chat") and the join button do.
import { navigate } from '@core/app';
import {
  addChatToFavorites,
  createPoll,
  joinChat,
  leaveChat,
  markChatAsRead,
  muteChat,
  pushNewCall,
  removeChatFromFavorites,
  unmuteChat,
} from './api';
import { chooseAction, confirmAction } from './dialogs';
import { postLeftChat } from './leftChat';
import { CONVERSATION_ACTION_TEXT, conversationActions, type ConversationAction, type ConversationContext } from './messageRules';
import type { PollDraft } from './polls';
import { reportContent } from './report';
import type { Conversation } from './useConversation';
import { LEAVE_QUESTION } from './useChatActions';
import type { ChatRecord } from './types';

export interface ConversationMenuHooks {
  createPoll(): void;
  reloadMessages(): Promise<void>;
}

export function useConversationMenu(conversation: Conversation, context: () => ConversationContext, hooks: ConversationMenuHooks) {
  const signal = () => conversation.signal();
  const chatPath = () => `/chats/chat/${encodeURIComponent(conversation.chatId())}`;

  function setFlag(flag: 'is_favorite' | 'is_muted' | 'is_subscribed', value: boolean): void {
    const chat = conversation.chat.value;
    if (!chat) return;
    conversation.chat.value = { ...chat, additional_data: { ...chat.additional_data, [flag]: value } } as ChatRecord;
  }

  async function makeCall(): Promise<void> {
    const callee = conversation.otherUsernames.value[0];
    if (!callee) return;
    try {
      await pushNewCall([callee], signal());
    } finally {
      // The call screen opens even when the push failed.
      navigate(`/calls/call?to=${encodeURIComponent(callee)}`);
    }
  }

  async function run(action: ConversationAction): Promise<void> {
    const chat = conversation.chat.value;
    if (!chat) return;
    const chatId = conversation.chatId();
    switch (action) {
      case 'search':
        return navigate(`${chatPath()}/chat-search`);
      case 'details':
        return navigate(`${chatPath()}/details`);
      case 'statistics':
        return navigate(`${chatPath()}/chat-statistic`);
      case 'invite':
        return navigate(`${chatPath()}/details/participants`);
      case 'markAsRead':
        if (await markChatAsRead(chatId, signal())) await hooks.reloadMessages();
        return;
      case 'createPoll':
        return hooks.createPoll();
      case 'makeCall':
        return makeCall();
      case 'addFavorite':
        if (await addChatToFavorites(chatId, signal())) setFlag('is_favorite', true);
        return;
      case 'removeFavorite':
        if (await removeChatFromFavorites(chatId, signal())) setFlag('is_favorite', false);
        return;
      case 'mute':
        if (await muteChat(chatId, signal())) setFlag('is_muted', true);
        return;
      case 'unmute':
        if (await unmuteChat(chatId, signal())) setFlag('is_muted', false);
        return;
      case 'report':
        return reportContent(chat);
      case 'join':
        if (await joinChat(chatId, signal())) {
          setFlag('is_subscribed', true);
          await hooks.reloadMessages();
        }
        return;
      case 'leave':
        if (!(await confirmAction(LEAVE_QUESTION))) return;
        try {
          await postLeftChat(chatId, signal());
          if ((await leaveChat(chatId, signal())) && !chat.is_public) setFlag('is_subscribed', false);
        } finally {
          if (!chat.is_public) navigate('/chats', 'root', 'replace');
        }
        return;
      default:
        // "Share", "Schedule a call" and "Velmora coins transfer" have no behaviour of their own.
        return;
    }
  }

  async function handleChatMenu(): Promise<void> {
    const chat = conversation.chat.value;
    if (!chat) return;
    const action = await chooseAction('Actions for the chat', conversationActions(chat, context()), CONVERSATION_ACTION_TEXT, ['leave']);
    if (action) await run(action);
  }

  /** Creates the poll of the dialog; its identifier, or null when nothing was created. */
  async function createPollFrom(draft: PollDraft): Promise<string | number | null> {
    const answer = await createPoll(
      {
        options_add: draft.options,
        is_anonymous: draft.anonymous,
        is_multiple_choices: draft.multiple,
        chat: conversation.chatId(),
        poll_name: draft.question,
        poll_description: draft.description || null,
      },
      signal(),
    );
    return answer?.data?.poll_id ?? null;
  }

  return { run, handleChatMenu, createPoll: createPollFrom };
}
