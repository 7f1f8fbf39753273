// The process-wide event bus, available to components as "eventBus" (inject or this.eventBus).
export type EventHandler = (payload?: unknown) => void;

export interface EventBus {
  $on(name: string, handler: EventHandler): void;
  $emit(name: string, payload?: unknown): void;
  /** Removes every handler of the name. */
  $off(name: string): void;
}

export function createEventBus(): EventBus {
  const handlers = new Map<string, EventHandler[]>();
  return {
    $on(name, handler) {
      handlers.set(name, [...(handlers.get(name) ?? []), handler]);
    },
    $emit(name, payload) {
      // A handler that subscribes or unsubscribes while we call does not change this round.
      for (const handler of [...(handlers.get(name) ?? [])]) handler(payload);
    },
    $off(name) {
      handlers.delete(name);
    },
  };
}

export const eventBus = createEventBus();
export const EVENT_BUS_KEY = 'eventBus';

/** Sent by the settings screen when the bottom-menu replacements change (payload: the new boolean). */
export const BusEvent = {
  replaceMomentsWithBlogs: 'updatereplaceMomentsWithBlogsValue',
  replaceCallsWithContacts: 'updatereplaceCallsWithContactsValue',
} as const;
