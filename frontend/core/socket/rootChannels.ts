// The two channels the root view owns for the whole run: badge counters and incoming calls.
import { log } from '../diagnostics';
import { getCallIntents } from './api';
import { openChannel, type Channel } from './channel';
import { useCounters } from './counters';
import { AUTH_SUCCESSFUL, NOTHING_TO_REPORT, TOKEN_INVALID } from './texts';

/** Null, false, 0 and "" are empty; an empty list is a value. */
function hasValue(value: unknown): boolean {
  return Boolean(value);
}

function parseFrame(text: string, label: string): unknown {
  try {
    return JSON.parse(text);
  } catch (error) {
    log(text, `${label} unreadable message:`);
    return null;
  }
}

export function handleCountersMessage(text: string): void {
  if (text === AUTH_SUCCESSFUL) return;
  if (text === TOKEN_INVALID) {
    log('App - initCountersWebSocket() Token is invalid or expired');
    return;
  }
  const notice = parseFrame(text, 'App - initCountersWebSocket()');
  if (!hasValue(notice)) return;
  log(notice, 'App - initCountersWebSocket() message:');
  // A notice only says that something changed: every notice leads to a full fetch.
  void useCounters().applyCounters();
}

/** Opens the counters channel; nothing when no token is stored. */
export async function initCountersChannel(): Promise<Channel | undefined> {
  const channel = await openChannel('counters');
  if (!channel) return undefined;
  channel.addEventListener('message', (event) => handleCountersMessage(String(event.data)));
  return channel;
}

// --- calls ---------------------------------------------------------------------------------------

export interface CallsContext {
  /** Path of the route shown now. */
  currentPath(): string;
  /** Pushes a route (the call screen). */
  openRoute(path: string): void;
  /** The signed-in user's username, read when the root view was mounted. */
  username: string | null;
}

export const CALLS_REOPEN_DELAY_MS = 2500;
const CALL_DENIED_PREFIXES = ['/splash/', '/login', '/register', '/onboarding', '/calls/call/'];

export function isCallCheckDenied(path: string): boolean {
  return CALL_DENIED_PREFIXES.some((prefix) => path.startsWith(prefix));
}

export async function checkIncomingCall(context: CallsContext, signal?: AbortSignal): Promise<void> {
  const path = context.currentPath();
  if (isCallCheckDenied(path)) {
    log(path, 'App - callStatusExecute() - denied url:');
    return;
  }
  const intents = (await getCallIntents(signal))?.data;
  const caller = intents?.[0]?.from_user;
  if (caller && caller !== context.username) {
    log('App - callStatus() - You have incomming call');
    if (!context.currentPath().includes('/calls/call')) {
      context.openRoute(`/calls/call?from=${encodeURIComponent(caller)}`);
    }
    return;
  }
  log("App - callStatus() - You don't have incomming call");
}

export function handleCallsMessage(text: string, context: CallsContext): void {
  if (text === AUTH_SUCCESSFUL) return;
  if (text === NOTHING_TO_REPORT) {
    log(text, 'App - initCallsWebSocket() empty message:');
    return;
  }
  if (text === TOKEN_INVALID) {
    log('App - initCallsWebSocket() Token is invalid or expired');
    return;
  }
  const notice = parseFrame(text, 'App - initCallsWebSocket()');
  if (!hasValue(notice)) return;
  void checkIncomingCall(context).catch((error: unknown) => log(error, 'App - callStatus() error:'));
}

/**
 * There is never more than one calls channel: a closed one is not reconnected by the library but
 * replaced by a new channel 2500 ms later, and however many close events arrive, one reopen is pending.
 */
export class CallsChannelKeeper {
  private channel: Channel | undefined;
  private reopenTimer: ReturnType<typeof setTimeout> | undefined;
  private stopped = false;

  constructor(
    private readonly context: CallsContext,
    private readonly open: () => Promise<Channel | undefined> = () => openChannel('call-intent'),
  ) {}

  get current(): Channel | undefined {
    return this.channel;
  }

  async start(): Promise<void> {
    this.stopped = false;
    let channel: Channel | undefined;
    try {
      channel = await this.open();
    } catch (error) {
      console.error('Failed to initialize WebSocket:', error);
      this.scheduleReopen();
      return;
    }
    if (!channel) return;
    if (this.stopped) {
      channel.close();
      return;
    }
    this.channel = channel;
    channel.addEventListener('message', (event) => handleCallsMessage(String(event.data), this.context));
    channel.addEventListener('error', (event) => {
      console.error('WebSocket error:', event);
      channel.close();
    });
    channel.addEventListener('close', () => {
      if (this.channel !== channel) return;
      log('WebSocket connection closed. Attempting to reconnect...');
      channel.close();
      this.channel = undefined;
      this.scheduleReopen();
    });
  }

  stop(): void {
    this.stopped = true;
    clearTimeout(this.reopenTimer);
    this.reopenTimer = undefined;
    const channel = this.channel;
    this.channel = undefined;
    channel?.close();
  }

  private scheduleReopen(): void {
    if (this.stopped || this.reopenTimer) return;
    this.reopenTimer = setTimeout(() => {
      this.reopenTimer = undefined;
      void this.start();
    }, CALLS_REOPEN_DELAY_MS);
  }
}
