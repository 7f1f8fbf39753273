import type { RouteRecordRaw } from 'vue-router';
import { CONGRATULATIONS, KEY_BACKUP, MIDDLE_PAGES, WELCOME } from './onboarding/pages';

const auth = { requiresAuth: true };
const onboardingStep = () => import('./onboarding/OnbStep.vue');

export const routes: RouteRecordRaw[] = [
  { path: '/login', name: 'Login', component: () => import('./Login.vue') },
  { path: '/register', name: 'Register', component: () => import('./Register.vue') },
  { path: '/scan-qr', name: 'ScanQR', component: () => import('./ScanQR.vue'), meta: auth },
  { path: '/onboarding', name: 'Onboarding', redirect: WELCOME.path },
  { path: WELCOME.path, name: WELCOME.name, component: () => import('./onboarding/OnbWelcome.vue'), meta: auth },
  ...MIDDLE_PAGES.map((page): RouteRecordRaw => ({ path: page.path, name: page.name, component: onboardingStep, meta: auth })),
  {
    path: KEY_BACKUP.path,
    name: KEY_BACKUP.name,
    component: () => import('./onboarding/OnbEncryptionKeyBackup.vue'),
    meta: auth,
  },
  {
    path: CONGRATULATIONS.path,
    name: CONGRATULATIONS.name,
    component: () => import('./onboarding/OnbCongratulations.vue'),
    meta: auth,
  },
];
