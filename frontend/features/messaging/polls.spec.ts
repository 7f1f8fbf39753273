import { describe, expect, it } from 'vitest';
import { canAddOption, fillPercent, pollDialogReady, toggleChoice } from './polls';

describe('polls', () => {
  it.each([
    [0.5, 0.5],
    [100, 100],
    [40, 40],
    [null, 0],
    [250, 100],
  ])('fills the bar of %s to %i%%', (value, percent) => {
    expect(fillPercent(value)).toBe(percent);
  });

  it('keeps one choice in a single-choice poll and toggles in a multiple-choice one', () => {
    expect(toggleChoice(['2'], '5', false)).toEqual(['5']);
    expect(toggleChoice(['2'], '5', true)).toEqual(['2', '5']);
    expect(toggleChoice(['2', '5'], '2', true)).toEqual(['5']);
  });

  it.each([
    ['a question of spaces with three options', '   ', ['a', 'b', 'c'], false],
    ['a question with one option', 'Lunch?', ['a'], false],
    ['a question with two options', 'Lunch?', ['a', 'b'], true],
  ])('%s', (_case, question, options, ready) => {
    expect(pollDialogReady(question, options)).toBe(ready);
  });

  it('refuses a single-character option', () => {
    expect(canAddOption('a')).toBe(false);
    expect(canAddOption('ab')).toBe(true);
  });
});
