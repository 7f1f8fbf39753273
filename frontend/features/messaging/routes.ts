import type { RouteRecordRaw } from 'vue-router';

const auth = { requiresAuth: true };

export const routes: RouteRecordRaw[] = [
  { path: '/chats', name: 'Chats', component: () => import('./Chats.vue'), meta: auth },
  { path: '/chats/chats-search', name: 'ChatsSearch', component: () => import('./ChatsSearch.vue'), meta: auth },
  { path: '/chats/chat/:chat_id', name: 'Chat', component: () => import('./Chat.vue'), meta: auth },
  { path: '/chats/chat/:chat_id/details/polls', name: 'ChatPolls', component: () => import('./ChatPolls.vue'), meta: auth },
];
