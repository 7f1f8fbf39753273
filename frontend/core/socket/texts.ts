// Texts with a fixed meaning on every channel; any other message is JSON owned by the channel's user.
export const AUTH_SUCCESSFUL = 'Authentication successful.';
export const TOKEN_INVALID = 'Token is invalid or expired.';
export const NOTHING_TO_REPORT = '[]';

/** Channels that authenticate with the stored access token in their first frame. */
export type ChannelName =
  | 'counters'
  | 'call-intent'
  | 'messages'
  | 'comments'
  | 'new-feed-posts'
  | 'new-blog-posts'
  | 'new-moments'
  | 'new-timeline-items'
  | 'qr-login';

/** The one channel that works without a stored token. */
export const TOKENLESS_CHANNELS: readonly ChannelName[] = ['qr-login'];
