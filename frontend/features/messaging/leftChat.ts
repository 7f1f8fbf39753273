// The "left chat" service message, posted before leaving a chat so that its members see who left.
import { getUserField, UserField } from '@core/store';
import { createMessage } from './api';
import { nowSeconds } from '@core/dates';
import type { ChatId, MessageContent } from './types';

export async function signedInUserSummary(): Promise<{ username: string; fullname: string; avatar: string }> {
  const [username, first, third, last, avatar] = await Promise.all([
    getUserField<string>(UserField.username),
    getUserField<string>(UserField.firstName),
    getUserField<string>(UserField.thirdName),
    getUserField<string>(UserField.lastName),
    getUserField<string>(UserField.avatar),
  ]);
  return { username: username ?? '', fullname: `${first ?? ''} ${third ?? ''} ${last ?? ''}`, avatar: avatar ?? '' };
}

export async function postLeftChat(chatId: ChatId, signal?: AbortSignal) {
  const content: MessageContent = { user: await signedInUserSummary(), action: 'left chat', timestamp: String(nowSeconds()) };
  return createMessage(chatId, content, signal);
}
