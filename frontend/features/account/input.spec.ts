import { describe, expect, it } from 'vitest';
import { classifyAddress, normalizeCode, normalizeUsernameField, showsUsernameHint, usernameOf } from './input';

describe('address classification', () => {
  it.each([
    ['alice@velmora.local', 'email'],
    ['ALICE@Velmora.Local', 'email'],
    ['@', 'email'],
    ['+1555000000', 'phone'],
    ['+15550000001', 'phone'],
    ['+155500000', null],
    ['15550000001', null],
    ['+1555 0000001', null],
    ['+1555-000-0001', null],
    ['+', null],
    ['', null],
    ['alice', null],
  ])('classifies %j as %s', (text, kind) => {
    expect(classifyAddress(text)).toBe(kind);
  });
});

describe('code normalisation', () => {
  it.each([
    ['  ab12cd ', 'AB12CD'],
    ['123456', '123456'],
    ['\tx9\n', 'X9'],
  ])('sends %j as %j', (typed, sent) => {
    expect(normalizeCode(typed)).toBe(sent);
  });
});

describe('username field', () => {
  it.each([
    ['alice', '@alice'],
    ['@alice', '@alice'],
    ['@@@alice', '@alice'],
    ['Alice Marie', '@alice_marie'],
    ['@Big  Bob', '@big__bob'],
    ['', '@'],
    ['@', '@'],
  ])('shows %j as %j', (typed, shown) => {
    expect(normalizeUsernameField(typed)).toBe(shown);
  });

  it('sends the text after the "@"', () => {
    expect(usernameOf('@alice_marie')).toBe('alice_marie');
  });

  it.each([
    ['', false],
    ['a', true],
    ['abc', true],
    ['abcd', false],
  ])('shows the length hint for %j: %s', (username, shown) => {
    expect(showsUsernameHint(username)).toBe(shown);
  });
});
