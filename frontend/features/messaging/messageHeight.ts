// A message row's height before it is measured: close enough that the first jump to a position
// lands near the right row; the list corrects itself as rows render.
import { mediaDisplaySize } from './mediaSize';
import { messageDisplay } from './messageRules';
import type { MessageRecord } from './types';

export const MIN_ROW_HEIGHT = 64;
const LINE_HEIGHT = 21;
const CHARS_PER_LINE = 34;

export function estimateMessageHeight(message: MessageRecord, withDivider = false): number {
  const divider = withDivider ? 36 : 0;
  const display = messageDisplay(message);
  if (display === 'service') return 36 + divider;
  if (display !== 'bubble') return 52 + divider;
  const content = message.content ?? {};
  let height = 50;
  const text = content.text ?? '';
  height += Math.max(1, Math.ceil(text.length / CHARS_PER_LINE)) * LINE_HEIGHT;
  for (const media of content.media?.slice(0, 1) ?? []) {
    const size = mediaDisplaySize(media.url);
    height += media.type === 'audio' ? 60 : media.type === 'file' ? 44 : size ? Math.min(size.height * (300 / size.width), 400) : 220;
  }
  if (content.quote) height += 56;
  if (message.poll) height += 60 + 34 * (message.poll.options?.length ?? 0);
  const reactions = message.reactions;
  if (reactions && (Array.isArray(reactions) ? reactions.length : Object.keys(reactions).length)) height += 30;
  return Math.max(MIN_ROW_HEIGHT, height) + divider;
}
