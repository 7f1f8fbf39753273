import { describe, expect, it } from 'vitest';
import { shownTag, tagToSendOf } from './tags';

describe('tag input', () => {
  it('shows #summer_fun and sends "summer fun" for "#Summer Fun"', () => {
    expect(shownTag('#Summer Fun')).toBe('#summer_fun');
    expect(tagToSendOf('#Summer Fun')).toBe('summer fun');
  });

  it('has nothing to send for a lone "#"', () => {
    expect(tagToSendOf('#')).toBe('');
  });
});
