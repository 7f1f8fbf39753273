// The two settings that swap bottom-menu entries. One shared state for every menu on screen: the
// settings screen announces changes on the event bus, and a menu read the stored values when mounted.
import { reactive } from 'vue';
import { FLAG_TRUE, getSetting, Setting } from '../store';
import { BusEvent, eventBus } from './eventBus';

export const menuSettings = reactive({
  replaceMomentsWithBlogs: false,
  replaceCallsWithContacts: false,
});

let subscribed = false;

export async function loadMenuSettings(): Promise<void> {
  if (!subscribed) {
    subscribed = true;
    eventBus.$on(BusEvent.replaceMomentsWithBlogs, (value) => (menuSettings.replaceMomentsWithBlogs = value === true));
    eventBus.$on(BusEvent.replaceCallsWithContacts, (value) => (menuSettings.replaceCallsWithContacts = value === true));
  }
  menuSettings.replaceMomentsWithBlogs = (await getSetting(Setting.replaceMomentsWithBlogs)) === FLAG_TRUE;
  menuSettings.replaceCallsWithContacts = (await getSetting(Setting.replaceCallsWithContacts)) === FLAG_TRUE;
}
