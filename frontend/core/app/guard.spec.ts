import { describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { getUserField, setSetting, setUserField, Setting, UserField } from '../store';
import { expireAccess, signIn } from '../testing/platform';
import { usePlatformTest } from '../testing/session';
import { installGuards } from './guard';

const screen = { render: () => null };
const auth = { requiresAuth: true };

function appRouter(): Router {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/login', component: screen },
      { path: '/out', component: screen },
      { path: '/timeline', component: screen, meta: auth },
      { path: '/about', component: screen, meta: auth },
      { path: '/splash', component: screen, meta: auth },
      { path: '/blogs/blog/:blog_id', component: screen, meta: auth },
    ],
  });
  installGuards(router);
  return router;
}

/** The guard's checks run after the navigation itself; wait until the route settles. */
async function settledPath(router: Router, expected: string): Promise<void> {
  await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe(expected), { timeout: 8000 });
}

const output = usePlatformTest();

describe('route guard', () => {
  it('sends a user without a token from a protected route to "/login"', async () => {
    const router = appRouter();
    await router.push('/timeline');
    await settledPath(router, '/login');
  });

  it('keeps a signed-in user on the route and remembers its full path for the next start', async () => {
    await signIn();
    await setSetting(Setting.restoreApplicationState, 'true');
    const router = appRouter();
    await router.push('/blogs/blog/7?tab=posts');
    await vi.waitFor(async () => expect(await getUserField(UserField.sessionLastUrl)).toBe('/blogs/blog/7?tab=posts'));
    await router.push('/splash');
    await new Promise((done) => setTimeout(done, 300));
    expect(await getUserField(UserField.sessionLastUrl)).toBe('/blogs/blog/7?tab=posts');
    expect(router.currentRoute.value.fullPath).toBe('/splash');
  });

  it('forgets the remembered path when restoration is off', async () => {
    await signIn();
    await setSetting(Setting.restoreApplicationState, 'false');
    await setUserField(UserField.sessionLastUrl, '/about');
    const router = appRouter();
    await router.push('/timeline');
    await vi.waitFor(async () => expect(await getUserField(UserField.sessionLastUrl)).toBeNull());
  });

  it('refreshes an expired access token and keeps the user where they are', async () => {
    const { access } = await signIn();
    await expireAccess('alice');
    const router = appRouter();
    await router.push('/about');
    await vi.waitFor(async () => {
      const stored = await getUserField<string>(UserField.accessToken);
      expect(stored).toBeTruthy();
      expect(stored).not.toBe(access);
    }, { timeout: 8000 });
    await new Promise((done) => setTimeout(done, 300));
    expect(router.currentRoute.value.fullPath).toBe('/about');
  });

  it('ends the session on "/out" when the refresh token is refused as well', async () => {
    await signIn();
    await expireAccess('alice');
    await setUserField(UserField.refreshToken, 'not-a-refresh-token');
    const router = appRouter();
    await router.push('/about');
    await settledPath(router, '/out');
    expect(await getUserField(UserField.accessToken)).toBeNull();
    expect(await getUserField(UserField.refreshToken)).toBeNull();
    expect(output.text()).toContain('🔐 tokenValidate() error: Impossible to refresh token. Redirecting to login page:');
  });
});
