import { describe, expect, it } from 'vitest';
import { isRestorablePath, locationReportFor } from './location';

describe('location reports', () => {
  it.each([
    ['/chats/chat/42', { type: 'chat', type_id: 42 }],
    ['/chats/chat/42/details/participants', { type: 'chat', type_id: 42 }],
    ['/chats/chat/42#1700', { type: 'chat', type_id: 42 }],
    ['/chats/chat/42?reply=9', { type: 'chat', type_id: 42 }],
    ['/blogs/blog/7', { type: 'blog', type_id: 7 }],
    ['/blogs/blog/7/details', { type: 'blog', type_id: 7 }],
    ['/blogs/blog/7/post/31', { type: 'post', type_id: 31 }],
    ['/blogs/blog/7/post/31/edit', { type: 'post', type_id: 31 }],
    ['/calls/call?from=bob', { type: 'call', call_user: 'bob' }],
    ['/calls/call?from=b%C3%B6b', { type: 'call', call_user: 'böb' }],
    ['/calls/call', { type: 'all' }],
    ['/chats', { type: 'all' }],
    ['/timeline', { type: 'all' }],
    ['/blogs/moments', { type: 'all' }],
  ])('reports %s as %o', (fullPath, expected) => {
    expect(locationReportFor(fullPath)).toEqual(expected);
  });
});

describe('state restoration', () => {
  it.each([
    ['/splash', false],
    ['/', false],
    ['/calls/call', false],
    ['/chats/chat', false],
    ['/calls/call?from=bob', true],
    ['/chats/chat/4', true],
    ['/blogs/blog/7', true],
    ['/timeline', true],
  ])('stores %s: %s', (fullPath, stored) => {
    expect(isRestorablePath(fullPath)).toBe(stored);
  });
});
