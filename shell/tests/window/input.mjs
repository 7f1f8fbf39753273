// What a person does in the window, as real input events over DevTools (the engine's own mouse
// and keyboard path), never by setting the page's state. Elements are named by a page-side
// expression; a click waits until the element is drawn, keeps its place and is the topmost
// thing under its centre, so a click cannot land on a splash, a transition or an overlay.
import { sleep, waitFor } from './harness.mjs';

/** The Ionic page on show (the router outlet keeps left pages in the document, hidden). */
export const VISIBLE_PAGE = `[...document.querySelectorAll('.ion-page:not(.ion-page-hidden)')].at(-1)`;

/** The native input inside the ion-input named `name` on the visible page. */
export const ionInput = (name) => `${VISIBLE_PAGE}?.querySelector('ion-input input[name=${JSON.stringify(name)}]')`;

/** The first `selector` on the visible page whose text, trimmed, is `text`. */
export const byText = (selector, text) =>
  `[...(${VISIBLE_PAGE}?.querySelectorAll(${JSON.stringify(selector)}) ?? [])].find((e) => e.textContent.trim() === ${JSON.stringify(text)})`;

/** Where a click on the element would land, or null while it cannot take one. */
export const hitPoint = (element) => `(() => {
  const element = ${element};
  if (!element || element.disabled || element.closest('[disabled]:not([disabled="false"])')) return null;
  const box = element.getBoundingClientRect();
  if (box.width < 2 || box.height < 2) return null;
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
  // A page still fading in takes clicks, but nobody sees what they click.
  const page = element.closest('.ion-page');
  if (page && (page.classList.contains('ion-page-invisible') || getComputedStyle(page).opacity !== '1')) return null;
  // A hit inside a shadow root reports its host; a hit on an input's label still focuses it.
  const hit = document.elementFromPoint(x, y);
  const owner = element.closest('ion-input, ion-button') ?? element;
  if (!hit || !(hit === element || element.contains(hit) || owner.contains(hit))) return null;
  return { x: Math.round(x), y: Math.round(y) };
})()`;

/** Waits until the element can be clicked; answers its centre. */
export async function waitClickable(window, element, what, timeoutMs = 20000) {
  let last = null;
  return waitFor(
    `${what} to be clickable`,
    async () => {
      const point = await window.evaluate(hitPoint(element));
      const steady = point && last && point.x === last.x && point.y === last.y;
      last = point;
      return steady && point;
    },
    { timeoutMs, intervalMs: 150 },
  );
}

export async function click(window, element, what) {
  const { x, y } = await waitClickable(window, element, what);
  const { Input } = window.client;
  await Input.dispatchMouseEvent({ type: 'mouseMoved', x, y });
  await Input.dispatchMouseEvent({ type: 'mousePressed', x, y, button: 'left', buttons: 1, clickCount: 1 });
  await Input.dispatchMouseEvent({ type: 'mouseReleased', x, y, button: 'left', buttons: 0, clickCount: 1 });
}

/** Types into whatever has the focus, one character at a time, as a keyboard would. */
export async function type(window, text) {
  for (const character of text) {
    await window.client.Input.insertText({ text: character });
    await sleep(10);
  }
}

export async function pressEnter(window) {
  const key = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
  await window.client.Input.dispatchKeyEvent({ type: 'keyDown', ...key, text: '\r' });
  await window.client.Input.dispatchKeyEvent({ type: 'keyUp', ...key });
}

/** Clicks an input and types into it; answers the input's value afterwards. */
export async function fill(window, input, text, what) {
  await click(window, input, what);
  await waitFor(`${what} to take the focus`, () => window.evaluate(`document.activeElement === (${input})`), {
    timeoutMs: 5000,
  });
  await type(window, text);
  return window.evaluate(`(${input}).value`);
}

/** Waits for the router to reach `path` (location.pathname) and answers the full address. */
export async function waitForPath(window, path, timeoutMs = 20000) {
  let at = '';
  try {
    return await waitFor(
      `the path ${path}`,
      async () => {
        at = await window.evaluate('location.href');
        return new URL(at).pathname === path && at;
      },
      { timeoutMs },
    );
  } catch (error) {
    error.message += ` (the page is at ${at})`;
    throw error;
  }
}
