// The endpoint wrappers against the real local platform: every path, method and body shape of the
// chat, message, poll and reaction families that the screens use.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { DEMO_USERS, signIn, usePlatformHosts } from '@core/testing/platform';
import * as api from './api';
import { reactionList } from './messageRules';

describe('messaging endpoint wrappers (local platform)', () => {
  let chatId = '';

  beforeEach(() => usePlatformHosts());
  beforeAll(async () => {
    usePlatformHosts();
    await signIn(DEMO_USERS.alice.email);
    const created = await api.createChat({ chat_name: 'Wrappers', participants: ['bob', 'carol'], is_public: false });
    chatId = String(created?.data.chat_id);
  });

  it('creates a chat the creator finds among the personal chats and can read', async () => {
    const personal = (await api.getPrivateChats())?.data ?? [];
    expect(personal.map((chat) => chat.chat_id)).toContain(chatId);
    const chat = (await api.getChat(chatId))?.data;
    expect(chat).toMatchObject({ chat_id: chatId, creator: 'alice', is_public: false });
    const participants = (await api.getChatParticipants(chatId))?.data ?? [];
    expect(participants.map((entry) => entry.user).sort()).toEqual(['alice', 'bob', 'carol']);
  });

  it('sends, edits with history, reacts and reads marks', async () => {
    const sent = (await api.createMessage(chatId, { text: 'first' }))?.data;
    expect(sent?.content.text).toBe('first');
    const messageId = sent!.message_id;

    const updated = (await api.updateMessage(chatId, messageId, { text: 'first, edited' }))?.data;
    expect(updated?.content.text).toBe('first, edited');
    await api.addMessageHistory(chatId, messageId, { text: 'first' });
    const history = (await api.getMessageHistory(chatId, messageId))?.data ?? [];
    expect(history.map((entry) => entry.previous_content.text)).toContain('first');

    const catalogue = (await api.getReactionCatalogue())?.data ?? [];
    expect(catalogue.length).toBeGreaterThan(0);
    const added = (await api.addMessageReaction(chatId, messageId, catalogue[0].reaction_id))?.data;
    expect(reactionList(added?.reactions)).toEqual([expect.objectContaining({ count: 1, is_my: true })]);
    const removed = (await api.removeMessageReaction(chatId, messageId))?.data;
    expect(reactionList(removed?.reactions)).toEqual([]);

    await api.markLastRead(chatId, messageId);
    const all = (await api.getAllMessages(chatId))?.data;
    expect(all?.data[all.data.length - 1]?.message_id).toBe(messageId);
    expect(all?.unread).toBe(0);
  });

  it('creates a poll, carries it in a message, votes and reads the results', async () => {
    const poll = (await api.createPoll({ options_add: ['Tea', 'Coffee'], is_anonymous: false, is_multiple_choices: false, chat: chatId, poll_name: 'Drink?' }))?.data;
    const pollId = poll!.poll_id;
    const message = (await api.createMessage(chatId, { text: 'Please take the poll:', poll: pollId }))?.data;
    expect(message?.poll?.poll_name).toBe('Drink?');
    const coffee = message!.poll!.options[1];
    await api.votePoll(pollId, coffee.option_id);
    const reloaded = (await api.getMessage(chatId, message!.message_id))?.data;
    expect(reloaded?.poll?.voted_for).toEqual([coffee.option_id]);
    const result = (await api.getPollResult(pollId))?.data;
    expect(result?.votes[String(coffee.option_id)].users.map((user) => user.username)).toEqual(['alice']);
    const option = (await api.addPollOption(pollId, 'Water'))?.data;
    expect(option?.option_name).toBe('Water');
    await api.deletePollOption(pollId, option!.option_id);
    expect(((await api.getMyChatPolls(chatId))?.data ?? []).map((entry) => entry.poll_id)).toContain(pollId);
    await api.deletePoll(pollId);
    expect((await api.getMessage(chatId, message!.message_id))?.data.poll ?? null).toBeNull();
  });

  it('changes the flags of the chat record through favourites and mute', async () => {
    await api.addChatToFavorites(chatId);
    await api.muteChat(chatId);
    let chat = (await api.getChat(chatId))?.data;
    expect(chat?.additional_data).toMatchObject({ is_favorite: true, is_muted: true });
    expect(((await api.getFavoriteChats())?.data ?? []).map((entry) => entry.chat_id)).toContain(chatId);
    await api.removeChatFromFavorites(chatId);
    await api.unmuteChat(chatId);
    chat = (await api.getChat(chatId))?.data;
    expect(chat?.additional_data).toMatchObject({ is_favorite: false, is_muted: false });
  });

  it('finds chats by a term and splits nothing itself', async () => {
    const found = (await api.searchChats('wrapp'))?.data.data ?? [];
    expect(found.map((entry) => entry.chat_id)).toContain(chatId);
  });

  it('encodes path segments taken from data', async () => {
    await expect(api.getPrivateChatsWith('../../auth/v1/logout')).rejects.toMatchObject({ response: { status: 404 } });
  });
});
