// The conversation's data: the chat record, the messages (oldest first), the participants, and the
// three sources that put messages into the list (the load, own sends, the messages channel), all
// through one rule: replace the message with the same id, else append.
import { computed, reactive, ref, shallowRef, triggerRef, watch, type Ref } from 'vue';
import { navigate } from '@core/app';
import { log } from '@core/diagnostics';
import { AUTH_SUCCESSFUL, useChannel } from '@core/socket';
import { FLAG_TRUE, getSetting, getUserField, Setting, UserField } from '@core/store';
import { getAllMessages, getChat, getChatParticipants, markLastRead } from './api';
import { sameValue } from './chatLists';
import { frameEffect, mergeMissed, ReadMarks, upsertMessage } from './messageRules';
import type { ChatRecord, MessageRecord, Participant } from './types';

export const SCROLL_AFTER_FRAME_MS = 500;
/** How long the opening waits for the channel before loading the messages without it. */
export const CHANNEL_WAIT_MS = 1000;

export interface ConversationHooks {
  /** The reader is at the end of the list. */
  atEnd(): boolean;
  scrollToBottom(): void;
}

export function useConversation(chatId: Ref<string>, hooks: ConversationHooks) {
  const chat = shallowRef<ChatRecord | null>(null);
  // Shallow on purpose: 10,000 records are never made deeply reactive; changes replace a record and
  // bump `version`.
  const messages = shallowRef<MessageRecord[]>([]);
  const version = ref(0);
  const unread = ref(0);
  const participants = shallowRef<Participant[]>([]);
  const participantsLoaded = ref(false);
  const username = ref<string | null>(null);
  const enablePreview = ref(false);
  const loaded = reactive({ chat: false, messages: false, all: false });
  const progress = reactive({ value: 0, buffer: 0.1 });
  let controller = new AbortController();
  /** Frames that arrived while the list was being loaded, applied on top of the loaded list. */
  let framesDuringLoad: MessageRecord[] | null = null;
  /** When the current channel last authenticated, and when the last whole list was asked for. */
  let channelReadyAt = 0;
  let listRequestedAt = 0;
  const channelWaiters: Array<() => void> = [];

  const subscribed = computed(() => Boolean(chat.value?.additional_data?.is_subscribed));
  const otherUsernames = computed(() => participants.value.map((entry) => entry.user).filter((user) => user !== username.value));

  function changed(): void {
    version.value++;
    triggerRef(messages);
  }

  /** The one rule for every source of messages. */
  function putMessage(message: MessageRecord): 'replaced' | 'appended' {
    if (framesDuringLoad) framesDuringLoad.push(message);
    const result = upsertMessage(messages.value, message);
    changed();
    return result;
  }

  function findMessage(messageId: unknown): MessageRecord | undefined {
    const id = String(messageId);
    for (let index = messages.value.length - 1; index >= 0; index--) {
      if (String(messages.value[index].message_id) === id) return messages.value[index];
    }
    return undefined;
  }

  /** Replaces one message by a changed copy (never changes a record in place). */
  function updateMessage(messageId: unknown, change: (message: MessageRecord) => MessageRecord): void {
    const id = String(messageId);
    const list = messages.value;
    for (let index = list.length - 1; index >= 0; index--) {
      if (String(list[index].message_id) === id) {
        list[index] = change(list[index]);
        changed();
        return;
      }
    }
  }

  const signal = () => controller.signal;

  async function loadChat(): Promise<boolean> {
    const answer = await getChat(chatId.value, signal());
    if (!answer) return false;
    chat.value = answer.data;
    loaded.chat = true;
    return true;
  }

  async function loadMessages(): Promise<boolean> {
    framesDuringLoad = [];
    listRequestedAt = performance.now();
    try {
      const answer = await getAllMessages(chatId.value, signal());
      if (!answer) return false;
      const list = Array.isArray(answer.data?.data) ? answer.data.data : [];
      for (const frame of framesDuringLoad) upsertMessage(list, frame);
      messages.value = list;
      unread.value = Number(answer.data?.unread) || 0;
      loaded.messages = true;
      changed();
      return true;
    } finally {
      framesDuringLoad = null;
      catchUpIfMissed();
    }
  }

  /** The list was asked for before the channel listened: anything in between is fetched again. */
  function catchUpIfMissed(): void {
    if (loaded.messages && channelReadyAt > listRequestedAt) {
      catchUp().catch((error: unknown) => log(error, 'Chat - catchUp() error:'));
    }
  }

  function waitForChannel(timeoutMs: number): Promise<void> {
    if (channelReadyAt) return Promise.resolve();
    return new Promise((done) => {
      const timer = setTimeout(done, timeoutMs);
      channelWaiters.push(() => {
        clearTimeout(timer);
        done();
      });
    });
  }

  async function loadParticipants(): Promise<boolean> {
    const answer = await getChatParticipants(chatId.value, signal());
    if (!answer) return false;
    participants.value = Array.isArray(answer.data) ? answer.data : [];
    participantsLoaded.value = true;
    return true;
  }

  /** Opening: the chat, all messages, the participants, one after another; a failure ends it. */
  /** Milliseconds of each opening step, for the benchmark. */
  const phases: Record<string, number> = {};
  async function timed<T>(name: string, step: () => Promise<T>): Promise<T> {
    const started = performance.now();
    try {
      return await step();
    } finally {
      phases[name] = performance.now() - started;
    }
  }

  async function open(): Promise<boolean> {
    username.value = await timed('username', () => getUserField<string>(UserField.username));
    progress.buffer = 0.1;
    progress.value = 0;
    if (!(await timed('chat', loadChat))) return false;
    [progress.buffer, progress.value] = [0.35, 0.25];
    // Loading after the channel listens means no message can fall between the list and the frames.
    await timed('channel', () => waitForChannel(CHANNEL_WAIT_MS));
    if (!(await timed('messages', loadMessages))) return false;
    [progress.buffer, progress.value] = [0.6, 0.5];
    if (!(await timed('participants', loadParticipants))) return false;
    [progress.buffer, progress.value] = [0.85, 0.75];
    progress.value = 1;
    loaded.all = true;
    return true;
  }

  /** Fetches the whole list and merges what the screen missed while it had no channel. */
  async function catchUp(): Promise<void> {
    if (!loaded.messages) return;
    listRequestedAt = performance.now();
    const answer = await getAllMessages(chatId.value, signal());
    const fetched = answer?.data?.data;
    if (!Array.isArray(fetched)) return;
    const wasAtEnd = hooks.atEnd();
    if (mergeMissed(messages.value, fetched, sameValue) > 0) {
      changed();
      if (wasAtEnd) setTimeout(() => hooks.scrollToBottom(), SCROLL_AFTER_FRAME_MS);
    }
    // The channel reconnected again while this was on its way.
    catchUpIfMissed();
  }

  async function reloadChatMembers(): Promise<void> {
    if (await loadChat()) await loadParticipants();
  }

  function handleFrame(frame: unknown): void {
    const effect = frameEffect(frame, chatId.value);
    switch (effect.kind) {
      case 'ignore':
        return;
      case 'chat-deleted':
        navigate('/chats', 'root', 'replace');
        return;
      case 'chat-changed':
        reloadChatMembers().catch((error: unknown) => log(error, 'Chat - initMessagesWebSocket() reload error:'));
        return;
      case 'message':
        if (effect.ours) putMessage(effect.message);
        if (hooks.atEnd()) setTimeout(() => hooks.scrollToBottom(), SCROLL_AFTER_FRAME_MS);
        return;
    }
  }

  const { channel } = useChannel('messages', handleFrame, { label: 'Chat - initMessagesWebSocket()' });
  // Every (re)connection of the channel after the list was asked for fetches what the screen could
  // have missed while nobody listened: a dropped connection never hides a message.
  watch(channel, (opened) => {
    channelReadyAt = 0;
    opened?.addEventListener('message', (event) => {
      if (String(event.data) !== AUTH_SUCCESSFUL) return;
      channelReadyAt = performance.now();
      for (const wake of channelWaiters.splice(0)) wake();
      catchUpIfMissed();
    });
  });

  const readMarks = new ReadMarks(
    (messageId) => markLastRead(chatId.value, messageId, signal()),
    () => subscribed.value,
  );

  async function readPreviewSetting(): Promise<void> {
    enablePreview.value = (await getSetting<string>(Setting.enablePreview)) === FLAG_TRUE;
  }

  /** Leaving the screen: marks, unread count and their timers start again on the next visit. */
  function leave(): void {
    readMarks.reset();
    unread.value = 0;
  }

  function dispose(): void {
    readMarks.reset();
    controller.abort();
    controller = new AbortController();
  }

  return {
    phases,
    chatId: () => chatId.value,
    chat,
    messages,
    version,
    unread,
    participants,
    participantsLoaded,
    otherUsernames,
    username,
    subscribed,
    enablePreview,
    loaded,
    progress,
    signal,
    open,
    loadChat,
    loadMessages,
    loadParticipants,
    putMessage,
    findMessage,
    updateMessage,
    handleFrame,
    catchUp,
    readMarks,
    readPreviewSetting,
    leave,
    dispose,
  };
}

export type Conversation = ReturnType<typeof useConversation>;
