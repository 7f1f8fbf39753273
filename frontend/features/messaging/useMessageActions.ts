// What the message action sheet, the reactions under a message and the poll in a message do.
import { reactive, ref, shallowRef } from 'vue';
import { navigate } from '@core/app';
import { log } from '@core/diagnostics';
import {
  addMessageBookmark,
  addMessageReaction,
  deleteMessage,
  deletePoll,
  getMessage,
  getMessageHistory,
  getPollResult,
  getReactionCatalogue,
  removeMessageBookmark,
  removeMessageReaction,
  votePoll,
} from './api';
import { confirmAction, chooseAction } from './dialogs';
import { MESSAGE_ACTION_TEXT, messageActions, profilePath, type ConversationContext, type MessageAction } from './messageRules';
import { toggleChoice } from './polls';
import { reportContent } from './report';
import { saveMessageMedia } from './saveMedia';
import type { Composer } from './useComposer';
import type { Conversation } from './useConversation';
import type { AttachmentUploads } from '@features/files';
import type { HistoryEntry, MessageRecord, PollOption, PollResult, ReactionCatalogueEntry } from './types';

export const DELETE_MESSAGE_QUESTION = 'Are you sure you want to delete this message?';

export function useMessageActions(conversation: Conversation, composer: Composer, uploads: AttachmentUploads, context: () => ConversationContext) {
  const reactionsFor = shallowRef<MessageRecord | null>(null);
  const catalogue = shallowRef<ReactionCatalogueEntry[] | null>(null);
  const history = shallowRef<HistoryEntry[] | null>(null);
  const historyOpen = ref(false);
  const pollResult = shallowRef<PollResult | null>(null);
  const pollOptionsFor = shallowRef<{ messageId: number | null; pollId: string | number; options: PollOption[] } | null>(null);
  const taggedMessageId = ref<number | null>(null);
  /** Per poll: the chosen options and whether a vote is on its way. */
  const pollSelections = reactive(new Map<string, string[]>());
  const pollBusy = reactive(new Set<string>());
  const signal = () => conversation.signal();
  const chatId = () => conversation.chatId();

  async function openReactions(message: MessageRecord): Promise<void> {
    reactionsFor.value = message;
    catalogue.value = null;
    catalogue.value = (await getReactionCatalogue(signal()))?.data ?? [];
  }

  async function chooseReaction(entry: ReactionCatalogueEntry): Promise<void> {
    const message = reactionsFor.value;
    if (!message) return;
    const answer = await addMessageReaction(chatId(), message.message_id, entry.reaction_id, signal());
    if (answer?.data) {
      conversation.updateMessage(message.message_id, (current) => ({ ...current, reactions: answer.data.reactions }));
    }
    reactionsFor.value = null;
  }

  async function removeReaction(message: MessageRecord): Promise<void> {
    const answer = await removeMessageReaction(chatId(), message.message_id, signal());
    if (answer?.data) conversation.updateMessage(message.message_id, (current) => ({ ...current, reactions: answer.data.reactions }));
  }

  async function copyText(message: MessageRecord): Promise<void> {
    try {
      await navigator.clipboard.writeText(message.content?.text ?? '');
    } catch {
      log('Failed to copy!');
    }
  }

  async function openHistory(message: MessageRecord): Promise<void> {
    history.value = null;
    historyOpen.value = true;
    history.value = (await getMessageHistory(chatId(), message.message_id, signal()))?.data ?? [];
  }

  /** Deletes without asking when `confirm` is false (the swipe action). */
  async function removeMessage(message: MessageRecord, confirm = true): Promise<void> {
    if (confirm && !(await confirmAction(DELETE_MESSAGE_QUESTION))) return;
    if (!(await deleteMessage(chatId(), message.message_id, signal()))) return;
    await uploads.forget(message.message_id);
    conversation.updateMessage(message.message_id, (current) => ({ ...current, content: {}, is_deleted: true }));
  }

  async function setBookmark(message: MessageRecord, bookmarked: boolean): Promise<void> {
    const call = bookmarked ? addMessageBookmark : removeMessageBookmark;
    if (await call(chatId(), message.message_id, signal())) {
      conversation.updateMessage(message.message_id, (current) => ({ ...current, is_bookmarked: bookmarked }));
    }
  }

  /** Reloads a poll by fetching its message again. */
  async function reloadPoll(messageId: number): Promise<void> {
    const answer = await getMessage(chatId(), messageId, signal());
    if (answer?.data) conversation.updateMessage(messageId, (current) => ({ ...current, poll: answer.data.poll ?? null }));
  }

  function togglePollOption(message: MessageRecord, optionId: string): void {
    const poll = message.poll;
    if (!poll) return;
    const key = String(poll.poll_id);
    pollSelections.set(key, toggleChoice(pollSelections.get(key) ?? [], optionId, poll.is_multiple_choices));
  }

  /** One vote per chosen option, one after another; a failure stops the rest and keeps the choice. */
  async function vote(message: MessageRecord): Promise<void> {
    const poll = message.poll;
    if (!poll) return;
    const key = String(poll.poll_id);
    const chosen = pollSelections.get(key) ?? [];
    if (!chosen.length) return;
    pollBusy.add(key);
    for (const optionId of chosen) await votePoll(poll.poll_id, optionId, signal());
    pollSelections.clear();
    pollBusy.delete(key);
    await reloadPoll(message.message_id);
  }

  async function showPollResults(pollId: string | number): Promise<void> {
    const answer = await getPollResult(pollId, signal());
    if (answer?.data) pollResult.value = answer.data;
  }

  function openVoterProfile(username: string): void {
    pollResult.value = null;
    navigate(profilePath(username, conversation.username.value));
  }

  function pollOptionsChanged(options: PollOption[]): void {
    const editing = pollOptionsFor.value;
    if (!editing) return;
    pollOptionsFor.value = { ...editing, options };
    if (editing.messageId !== null) void reloadPoll(editing.messageId);
  }

  async function run(action: MessageAction, message: MessageRecord): Promise<void> {
    switch (action) {
      case 'reactions':
        return openReactions(message);
      case 'copy':
        return copyText(message);
      case 'quote':
        return composer.handleQuoteMessage(message);
      case 'reply':
        return composer.handleReplyToUser(message.author);
      case 'edit':
        return composer.handleEditMessage(message);
      case 'addBookmark':
        return setBookmark(message, true);
      case 'removeBookmark':
        return setBookmark(message, false);
      case 'tags':
        taggedMessageId.value = message.message_id;
        return;
      case 'saveMedia':
        await saveMessageMedia(message.content?.media);
        return;
      case 'history':
        return openHistory(message);
      case 'delete':
        return removeMessage(message);
      case 'report':
        return reportContent(message);
      case 'deletePoll':
        if (message.poll && (await deletePoll(message.poll.poll_id, signal()))) await reloadPoll(message.message_id);
        return;
      case 'editPollOptions':
        if (message.poll) pollOptionsFor.value = { messageId: message.message_id, pollId: message.poll.poll_id, options: [...message.poll.options] };
        return;
      case 'pollResults':
        if (message.poll) await showPollResults(message.poll.poll_id);
        return;
      default:
        // "Share message" has no behaviour of its own.
        return;
    }
  }

  async function handleMessageMenu(message: MessageRecord): Promise<void> {
    const chat = conversation.chat.value;
    if (!chat) return;
    const action = await chooseAction('Actions for the message', messageActions(message, chat, context()), MESSAGE_ACTION_TEXT, [
      'delete',
      'deletePoll',
    ]);
    if (action) await run(action, message);
  }

  return {
    reactionsFor,
    catalogue,
    history,
    historyOpen,
    pollResult,
    pollOptionsFor,
    taggedMessageId,
    pollSelections,
    pollBusy,
    chooseReaction,
    removeReaction,
    removeMessage,
    togglePollOption,
    vote,
    showPollResults,
    openVoterProfile,
    pollOptionsChanged,
    handleMessageMenu,
    run,
  };
}
