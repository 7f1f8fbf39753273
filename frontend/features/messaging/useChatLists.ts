// State of the chat list screen: the ten lists, the loaded flags, the progress bar and the refresh
// cycle that reloads every list each 10,000 ms while the screen is visible.
import { reactive, shallowReactive } from 'vue';
import { useCounters } from '@core/socket';
import { log } from '@core/diagnostics';
import { getEventChats, getFavoriteChats, getPrivateChats, getPublicChats } from './api';
import { applyEachChat, emptyLists, keepIfSame, LIST_NAMES, listsFromAnswer, type ChatLists } from './chatLists';
import type { ChatTab } from './chatRules';
import type { ChatRecord } from './types';

export const REFRESH_INTERVAL_MS = 10_000;

type Kind = 'personal' | 'public' | 'events' | 'favorites';

const LOADERS: Array<{ kind: Kind; tab: ChatTab; load: (signal?: AbortSignal) => Promise<{ data: ChatRecord[] } | undefined> }> = [
  { kind: 'personal', tab: 'personal', load: getPrivateChats },
  { kind: 'public', tab: 'public', load: getPublicChats },
  { kind: 'events', tab: 'events', load: getEventChats },
  { kind: 'favorites', tab: 'favorites', load: getFavoriteChats },
];

/** Progress after each of the four loads: [buffer, value]. */
const PROGRESS_STEPS: Array<[number, number]> = [
  [0.35, 0.25],
  [0.6, 0.5],
  [0.85, 0.75],
  [1, 1],
];

export function useChatLists() {
  const counters = useCounters();
  // Shallow: the records are plain data replaced as a whole, never watched field by field.
  const lists = shallowReactive(emptyLists());
  const loaded = reactive<Record<ChatTab, boolean>>({ personal: false, public: false, events: false, favorites: false });
  const progress = reactive({ value: 0, buffer: 0.1 });
  let controller = new AbortController();
  let timer: ReturnType<typeof setInterval> | undefined;

  function assign(changes: Partial<ChatLists>): void {
    for (const name of LIST_NAMES) {
      const next = changes[name];
      if (!next) continue;
      const kept = keepIfSame(lists[name], next);
      if (kept !== lists[name]) lists[name] = kept;
    }
  }

  function withCounters(changes: Partial<ChatLists>): Partial<ChatLists> {
    const eachChat = counters.each_chat;
    const result: Partial<ChatLists> = {};
    for (const name of LIST_NAMES) {
      const list = changes[name];
      if (list) result[name] = applyEachChat(list, eachChat);
    }
    return result;
  }

  /**
   * Loads the four kinds one after another. A failed load leaves its list and ends the sequence.
   * The latest counters are applied as each list arrives, so that a refresh never shows a count
   * going back and forth.
   */
  async function loadAll(options: { showProgress: boolean }): Promise<void> {
    const signal = controller.signal;
    if (options.showProgress) {
      progress.buffer = 0.1;
      progress.value = 0;
    }
    for (const [step, { kind, tab, load }] of LOADERS.entries()) {
      if (options.showProgress) loaded[tab] = false;
      const answer = await load(signal);
      if (!answer) return;
      const data = Array.isArray(answer.data) ? answer.data : [];
      assign(withCounters(listsFromAnswer(kind, data)));
      loaded[tab] = true;
      if (options.showProgress) [progress.buffer, progress.value] = PROGRESS_STEPS[step];
    }
  }

  /** Applies the counters record's `each_chat` to every list. */
  function applyCounters(): void {
    const eachChat = counters.each_chat;
    const changes: Partial<ChatLists> = {};
    for (const name of LIST_NAMES) changes[name] = applyEachChat(lists[name], eachChat);
    assign(changes);
  }

  async function refreshCycle(): Promise<void> {
    await loadAll({ showProgress: false });
    applyCounters();
  }

  function startRefresh(): void {
    stopRefresh();
    timer = setInterval(() => {
      refreshCycle().catch((error: unknown) => log(error, 'Chats - refreshChats() error:'));
    }, REFRESH_INTERVAL_MS);
  }

  function stopRefresh(): void {
    clearInterval(timer);
    timer = undefined;
  }

  /** The screen is destroyed: stop the cycle and cancel what is in flight. */
  function dispose(): void {
    stopRefresh();
    controller.abort();
    controller = new AbortController();
  }

  return {
    lists,
    loaded,
    progress,
    assign,
    loadAll,
    refreshCycle,
    applyCounters,
    startRefresh,
    stopRefresh,
    dispose,
    signal: () => controller.signal,
  };
}

export type ChatListsState = ReturnType<typeof useChatLists>;
