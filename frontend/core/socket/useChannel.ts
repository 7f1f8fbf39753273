// A screen's channel: opened when the screen is entered, closed when it is left or removed.
import { onUnmounted, shallowRef } from 'vue';
import { onIonViewDidLeave, onIonViewWillEnter } from '@ionic/vue';
import { log } from '../diagnostics';
import { openChannel, type Channel } from './channel';
import { AUTH_SUCCESSFUL, NOTHING_TO_REPORT, TOKEN_INVALID, type ChannelName } from './texts';

export interface ChannelFrameHandler {
  /** A JSON message, parsed. */
  (frame: unknown, text: string): void;
}

export interface UseChannelOptions {
  /** Extra first-frame field(s), read at every open of the screen. */
  extra?: () => Record<string, unknown> | undefined;
  /** Label prefix for the log lines, e.g. "Chat - initMessagesWebSocket()". */
  label?: string;
  /** Hand every text other than the three fixed ones to the handler unparsed. */
  raw?: boolean;
}

export function useChannel(name: ChannelName, onFrame: ChannelFrameHandler, options: UseChannelOptions = {}) {
  const channel = shallowRef<Channel>();
  const label = options.label ?? `${name} channel`;
  let generation = 0;

  function handleText(text: string): void {
    if (text === AUTH_SUCCESSFUL) return;
    if (text === NOTHING_TO_REPORT || text === TOKEN_INVALID) {
      log(text, `${label} message:`);
      return;
    }
    if (options.raw) {
      onFrame(text, text);
      return;
    }
    let frame: unknown;
    try {
      frame = JSON.parse(text);
    } catch {
      log(text, `${label} unreadable message:`);
      return;
    }
    onFrame(frame, text);
  }

  async function open(): Promise<void> {
    close();
    const mine = ++generation;
    const opened = await openChannel(name, options.extra?.());
    // The screen was left while the host was being selected.
    if (mine !== generation) {
      opened?.close();
      return;
    }
    if (!opened) return;
    opened.addEventListener('message', (event) => handleText(String(event.data)));
    channel.value = opened;
  }

  function close(): void {
    generation++;
    channel.value?.close();
    channel.value = undefined;
  }

  onIonViewWillEnter(() => {
    open().catch((error: unknown) => log(error, `${label} open error:`));
  });
  onIonViewDidLeave(close);
  onUnmounted(close);

  return { channel, open, close };
}
