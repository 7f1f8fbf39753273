import { describe, expect, it } from 'vitest';
import { createEventBus } from './eventBus';
import { sectionRootOf } from './navigation';

describe('event bus', () => {
  it('calls every handler of a name in subscription order with the payload, and $off removes them all', () => {
    const bus = createEventBus();
    const calls: string[] = [];
    bus.$on('updatereplaceCallsWithContactsValue', (value) => calls.push(`first ${value}`));
    bus.$on('updatereplaceCallsWithContactsValue', (value) => calls.push(`second ${value}`));
    bus.$on('other', () => calls.push('other'));
    bus.$emit('updatereplaceCallsWithContactsValue', true);
    bus.$off('updatereplaceCallsWithContactsValue');
    bus.$emit('updatereplaceCallsWithContactsValue', false);
    bus.$emit('other');
    expect(calls).toEqual(['first true', 'second true', 'other']);
  });
});

describe('going back without history', () => {
  it.each([
    ['/blogs/blog/5', '/blogs'],
    ['/chats/chat/3/details?x=1', '/chats'],
    ['/timeline', '/timeline'],
    ['/', '/'],
  ])('lands %s on %s', (path, root) => {
    expect(sectionRootOf(path)).toBe(root);
  });
});
