import { defineStore } from 'pinia';

/** The route a push-notification click asks for; the root view navigates there and clears it. */
export const usePushLink = defineStore('push_notification_link', {
  state: () => ({ pnLink: null as string | null }),
  actions: {
    setPnLink(path: string | null): void {
      this.pnLink = path;
    },
    clearPnLink(): void {
      this.pnLink = null;
    },
  },
});
