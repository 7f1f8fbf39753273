import { describe, expect, it } from 'vitest';
import { dayAndTimeForm, longForm, shortForm } from './index';

const at = (...parts: [number, number, number, number?, number?, number?]) => new Date(...(parts as [number, number, number, number, number, number])).getTime() / 1000;
const now = new Date(2026, 11, 14, 18, 0, 0);

describe('date forms', () => {
  it.each([
    ['today', at(2026, 11, 14, 15, 5), '3:05 PM'],
    ['yesterday', at(2026, 11, 13, 23, 59), 'Yesterday'],
    ['this year', at(2026, 2, 5, 9, 0), 'Mar 5'],
    ['an older year', at(2025, 11, 14, 9, 0), 'Dec 14, 2025'],
  ])('short form of %s', (_case, seconds, text) => {
    expect(shortForm(seconds, now)).toBe(text);
  });

  it.each([
    ['today', at(2026, 11, 14, 15, 5), 'Today, 03:05 PM'],
    ['yesterday', at(2026, 11, 13, 0, 30), 'Yesterday, 12:30 AM'],
    ['older', at(2026, 10, 2, 12, 7), '02.11.2026, 12:07 PM'],
  ])('day-and-time form of %s', (_case, seconds, text) => {
    expect(dayAndTimeForm(seconds, now)).toBe(text);
  });

  it('writes the long form with seconds', () => {
    expect(longForm(at(2024, 2, 5, 14, 7, 9))).toBe('05.03.2024 at 14:07:09');
  });
});
