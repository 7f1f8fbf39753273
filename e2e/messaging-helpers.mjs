// Helpers of the messaging browser tests: a second sign-in straight through the platform's API (for
// setting up chats), and the few page steps the tests repeat.
import { HOSTS, PLATFORM_PORT, visiblePage, waitForPath, APP_URL } from './harness.mjs';

// The second host: a test may take the first one down while it sets things up through the API.
const API = `http://${HOSTS[1]}:${PLATFORM_PORT}/api-general`;

/** A token pair for `email` from the e-mail code sign-in (a session of its own, not the page's). */
export async function apiSignIn(harness, email) {
  const before = harness.codeCount();
  const sent = await apiCall(null, 'POST', '/auth/v1/login-email/', { data: email });
  const code = await harness.codeFor(email, 'login', { after: before });
  return apiCall(null, 'POST', '/auth/v1/login-email/confirm/', {
    verify_id: sent.verify_id,
    verify_token: code,
    session_name: `e2e_${Date.now()}`,
    device_id: 'e2e_messaging',
  });
}

export async function apiCall(tokens, method, path, body) {
  const response = await fetch(API + path, {
    method,
    headers: {
      'Content-Type': 'application/json',
      ...(tokens ? { Authorization: `Bearer ${tokens.access}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/** Opens a conversation by its route and waits for its messages. */
export async function openChat(page, chatId) {
  await page.goto(`${APP_URL}/chats/chat/${chatId}`);
  await waitForPath(page, `/chats/chat/${chatId}`);
  await page.waitForFunction(() => window.__velmoraChat?.loaded?.());
}

/** The visible conversation's message bubble holding `text`. */
export function bubble(page, text) {
  return visiblePage(page).locator('.message-item', { hasText: text });
}

export async function sendMessage(page, text) {
  const field = visiblePage(page).locator('textarea[name="message"]');
  await field.click();
  await field.fill(text);
  await field.press('Enter');
}

/** Opens the message's menu and presses `button` in its action sheet. */
export async function messageAction(page, text, button) {
  await bubble(page, text).locator('.message-item__menu').click();
  await chooseSheetButton(page, button);
}

export async function chooseSheetButton(page, button) {
  const entry = page.locator('ion-action-sheet button', { hasText: button }).first();
  await entry.waitFor({ state: 'visible' });
  await entry.click();
  await page.locator('ion-action-sheet').waitFor({ state: 'detached' });
}
