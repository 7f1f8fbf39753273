// The composer's state and operations: writing, quoting, replying, editing, attachments, voice notes,
// sending, and sending a poll. Names follow the screen's bindings.
import { computed, reactive, ref, shallowRef } from 'vue';
import { log } from '@core/diagnostics';
import { getUserField, removeUserField, setUserField, UserField } from '@core/store';
import {
  pendingAttachment,
  registerUploads,
  releaseAttachment,
  replaceAttachmentSource,
  saveMedia,
  uploadAllTypeFiles,
  usePhotoGallery,
  type AttachmentUploads,
  type PendingAttachment,
} from '@features/files';
import { addMessageHistory, createMessage, getUserProfile, updateMessage } from './api';
import {
  buildContent,
  emptyQuote,
  isEmptySend,
  isPending,
  quotedFullname,
  withoutLineBreaks,
  type ComposerAttachment,
} from './composerContent';
import { showToast } from './dialogs';
import type { Conversation } from './useConversation';
import { VoiceRecorder } from './voiceRecorder';
import type { MessageRecord } from './types';

export const EMPTY_MESSAGE = 'Your message cannot be empty';
export const SCROLL_AFTER_SEND_MS = 500;

export interface ComposerHooks {
  focus(): void;
  scrollToBottom(): void;
  closeSwipes(): void;
  /** The toast sits above the bar. */
  toastAnchor(): HTMLElement | undefined;
}

export function useComposer(conversation: Conversation, uploads: AttachmentUploads, hooks: ComposerHooks) {
  const newMessageInput = ref('');
  const bottonMenuType = ref<'text' | 'audio'>('text');
  const attachments = ref<ComposerAttachment[]>([]);
  const showQuotePreview = ref(false);
  const quote = reactive(emptyQuote());
  const isNewMessage = ref(true);
  const editedMessage = shallowRef<MessageRecord | null>(null);
  const fileVoiceRecording = shallowRef<File | null>(null);
  const isRecordingAudio = ref(false);
  const recordingTime = ref(0);
  const pollToSend = ref<string | number | null>(null);
  const isMessageSended = ref(true);
  const showEmojiPicker = ref(false);
  const editorAttachment = shallowRef<PendingAttachment | null>(null);
  const gallery = usePhotoGallery({ signal: conversation.signal() });
  const recorder = new VoiceRecorder();
  let recordingTimer: ReturnType<typeof setInterval> | undefined;

  const hasSomethingToSend = computed(
    () => (!isRecordingAudio.value && newMessageInput.value !== '') || attachments.value.length > 0 || fileVoiceRecording.value !== null,
  );
  /** A voice note may go with attachments: only a note already recorded hides the microphone. */
  const showMicrophone = computed(() => !isRecordingAudio.value && newMessageInput.value === '' && !fileVoiceRecording.value);

  function handlenewMessageInput(value: string): void {
    newMessageInput.value = withoutLineBreaks(value);
    if (newMessageInput.value.trim()) bottonMenuType.value = 'text';
  }

  function handleEmojiPicker(): void {
    showEmojiPicker.value = !showEmojiPicker.value;
  }

  function addEmoji(emoji: string): void {
    newMessageInput.value += emoji;
  }

  // --- attachments ---------------------------------------------------------------------------------

  function handleChooseFile(files: FileList | File[]): void {
    attachments.value = [...attachments.value, ...uploadAllTypeFiles(files)];
  }

  async function handleTakePhoto(): Promise<void> {
    const file = await gallery.takePhoto();
    if (file) attachments.value = [...attachments.value, pendingAttachment(file)];
  }

  function handleAttachEdit(attachment: ComposerAttachment): void {
    if (isPending(attachment) && attachment.type === 'image') editorAttachment.value = attachment;
  }

  function handleEditorDone(result: Blob): void {
    const editing = editorAttachment.value;
    editorAttachment.value = null;
    if (!editing) return;
    const edited = replaceAttachmentSource(editing, result);
    attachments.value = attachments.value.map((attachment) => (attachment === editing ? edited : attachment));
  }

  /** Removes every attachment with the same address. */
  function handleAttachDelete(attachment: ComposerAttachment): void {
    const address = attachment.url;
    const removed = attachments.value.filter((entry) => entry.url === address);
    attachments.value = attachments.value.filter((entry) => entry.url !== address);
    for (const entry of removed) if (isPending(entry)) releaseAttachment(entry);
  }

  function dropAttachments(): void {
    for (const entry of attachments.value) if (isPending(entry)) releaseAttachment(entry);
    attachments.value = [];
  }

  // --- voice notes ---------------------------------------------------------------------------------

  function handlerStartRecording(): void {
    bottonMenuType.value = 'audio';
    isRecordingAudio.value = true;
    recordingTime.value = 0;
    clearInterval(recordingTimer);
    recordingTimer = setInterval(() => recordingTime.value++, 1000);
    void recorder.start().then((started) => {
      if (!started) {
        log('Chat - handlerStartRecording() no permission to record');
        stopTimer();
      }
    });
  }

  function stopTimer(): void {
    clearInterval(recordingTimer);
    recordingTimer = undefined;
    isRecordingAudio.value = false;
  }

  async function handleStopAudioRecording(): Promise<void> {
    try {
      const file = await recorder.stop();
      if (file) fileVoiceRecording.value = file;
    } catch (error) {
      log(error, 'Chat - handleStopAudioRecording() error:');
    } finally {
      stopTimer();
    }
  }

  function handleCleanRecord(): void {
    bottonMenuType.value = 'text';
    stopTimer();
    recorder.release();
    recordingTime.value = 0;
    fileVoiceRecording.value = null;
  }

  async function handlerWriteMessage(): Promise<void> {
    await handleStopAudioRecording();
    handleCleanRecord();
  }

  // --- quoting, replying, editing ------------------------------------------------------------------

  async function handleQuoteMessage(message: MessageRecord): Promise<void> {
    quote.quotedUsername = `@${message.author}`;
    quote.quotedFullname = `@${message.author}`;
    quote.quotedAvatar = message.author_avatar ?? '';
    quote.quotedMessageId = message.message_id;
    quote.quotePreviewContent = message.content?.text ?? '';
    showQuotePreview.value = true;
    hooks.focus();
    hooks.closeSwipes();
    const profile = (await getUserProfile(message.author, conversation.signal()).catch(() => undefined))?.data;
    if (quote.quotedMessageId === message.message_id) quote.quotedFullname = quotedFullname(message.author, profile);
  }

  function handleQuoteCancel(): void {
    showQuotePreview.value = false;
    Object.assign(quote, emptyQuote());
  }

  function handleReplyToUser(username: string): void {
    newMessageInput.value = `@${username}, `;
    hooks.focus();
  }

  async function handleEditMessage(message: MessageRecord): Promise<void> {
    const copy: MessageRecord = { ...message, content: { ...message.content } };
    if (copy.content.user?.username?.startsWith('@')) {
      copy.content.user = { ...copy.content.user, username: copy.content.user.username.slice(1) };
    }
    isNewMessage.value = false;
    editedMessage.value = copy;
    await setUserField(UserField.oldMessage, copy);
    newMessageInput.value = copy.content.text ?? '';
    bottonMenuType.value = 'text';
    if (copy.content.quote && copy.content.user) {
      const author = copy.content.user.username;
      quote.quotedUsername = `@${author}`;
      quote.quotedFullname = `@${author}`;
      quote.quotedAvatar = copy.content.user.avatar ?? '';
      quote.quotedMessageId = copy.content.message_id ?? null;
      quote.quotePreviewContent = copy.content.quote.text ?? '';
      showQuotePreview.value = true;
      void getUserProfile(author, conversation.signal())
        .then((answer) => (quote.quotedFullname = quotedFullname(author, answer?.data)))
        .catch(() => undefined);
    }
    attachments.value = copy.content.media?.length ? copy.content.media.map((entry) => ({ ...entry, status: entry.status ?? 'upload' })) : [];
    hooks.focus();
    hooks.closeSwipes();
  }

  async function leaveEditMode(): Promise<void> {
    newMessageInput.value = '';
    handleQuoteCancel();
    showEmojiPicker.value = false;
    fileVoiceRecording.value = null;
    isNewMessage.value = true;
    editedMessage.value = null;
    await removeUserField(UserField.oldMessage);
  }

  async function handleIsNewMessageCancel(): Promise<void> {
    dropAttachments();
    await leaveEditMode();
  }

  // --- sending ---------------------------------------------------------------------------------------

  async function startUploads(messageId: number, sentAttachments: readonly ComposerAttachment[], message: MessageRecord): Promise<void> {
    const pending = sentAttachments.filter(isPending);
    if (!pending.length) return;
    await registerUploads(messageId, pending);
    void uploads.start(message);
    // The bytes are in the attachment store now; the previews are no longer shown.
    for (const attachment of pending) releaseAttachment(attachment);
  }

  async function handleSendMessage(): Promise<void> {
    isMessageSended.value = false;
    try {
      if (isEmptySend(newMessageInput.value, attachments.value.length, fileVoiceRecording.value !== null, pollToSend.value)) {
        fileVoiceRecording.value = null;
        newMessageInput.value = '';
        await showToast(EMPTY_MESSAGE, { positionAnchor: hooks.toastAnchor() });
        return;
      }
      const signal = conversation.signal();
      const voiceNoteUrl = fileVoiceRecording.value ? await saveMedia(fileVoiceRecording.value, signal) : null;
      const sentAttachments = [...attachments.value];
      const content = buildContent({
        text: newMessageInput.value,
        quoting: showQuotePreview.value,
        quote,
        voiceNoteUrl,
        attachments: sentAttachments,
        pollId: pollToSend.value,
      });
      const answer = await createMessage(conversation.chatId(), content, signal);
      if (!answer?.data) return;
      const created = answer.data;
      conversation.putMessage(created);
      await startUploads(created.message_id, sentAttachments, created);
      newMessageInput.value = '';
      // The pending attachments now belong to the uploader: only the list is emptied.
      attachments.value = [];
      fileVoiceRecording.value = null;
      recordingTime.value = 0;
      hooks.focus();
      hooks.scrollToBottom();
      bottonMenuType.value = 'text';
      showEmojiPicker.value = false;
      setTimeout(() => hooks.scrollToBottom(), SCROLL_AFTER_SEND_MS);
    } finally {
      handleQuoteCancel();
      isMessageSended.value = true;
    }
  }

  async function handleSendEditedMessage(): Promise<void> {
    const old = editedMessage.value ?? (await getUserField<MessageRecord>(UserField.oldMessage));
    if (!old) return;
    if (isEmptySend(newMessageInput.value, attachments.value.length, fileVoiceRecording.value !== null, null)) {
      fileVoiceRecording.value = null;
      await showToast(EMPTY_MESSAGE, { positionAnchor: hooks.toastAnchor() });
      return;
    }
    const signal = conversation.signal();
    const sentAttachments = [...attachments.value];
    const content = buildContent({
      text: newMessageInput.value,
      quoting: showQuotePreview.value,
      quote,
      attachments: sentAttachments,
      keepStored: true,
    });
    const answer = await updateMessage(conversation.chatId(), old.message_id, content, signal);
    if (!answer?.data) return;
    const updated: MessageRecord = { ...(conversation.findMessage(old.message_id) ?? old), content: answer.data.content, is_edited: true };
    conversation.updateMessage(old.message_id, () => updated);
    await startUploads(old.message_id, sentAttachments, updated);
    await addMessageHistory(conversation.chatId(), old.message_id, old.content, signal);
    attachments.value = [];
    await leaveEditMode();
  }

  /** Sends the poll just created in the poll dialog as a message. */
  async function handleAddPollToMessage(pollId: string | number): Promise<void> {
    pollToSend.value = pollId;
    try {
      await handleSendMessage();
    } finally {
      pollToSend.value = null;
    }
  }

  function dispose(): void {
    clearInterval(recordingTimer);
    recorder.release();
  }

  return {
    newMessageInput,
    bottonMenuType,
    attachments,
    showQuotePreview,
    quote,
    isNewMessage,
    editedMessage,
    fileVoiceRecording,
    isRecordingAudio,
    recordingTime,
    isMessageSended,
    showEmojiPicker,
    editorAttachment,
    hasSomethingToSend,
    showMicrophone,
    handlenewMessageInput,
    handleEmojiPicker,
    addEmoji,
    handleChooseFile,
    handleTakePhoto,
    handleAttachEdit,
    handleEditorDone,
    handleAttachDelete,
    handlerStartRecording,
    handleStopAudioRecording,
    handleCleanRecord,
    handlerWriteMessage,
    handleQuoteMessage,
    handleQuoteCancel,
    handleReplyToUser,
    handleEditMessage,
    handleIsNewMessageCancel,
    handleSendMessage,
    handleSendEditedMessage,
    handleAddPollToMessage,
    dispose,
  };
}

export type Composer = ReturnType<typeof useComposer>;
