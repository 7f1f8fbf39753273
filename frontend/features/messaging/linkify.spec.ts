import { describe, expect, it } from 'vitest';
import { linkify, type TextSegment } from './linkify';

const link = (text: string, href: string): TextSegment => ({ kind: 'link', text, href });
const text = (value: string): TextSegment => ({ kind: 'text', text: value });

describe('linkify', () => {
  it.each<[string, string, TextSegment[]]>([
    ['a secure address', 'see https://velmora.com/a?b=1 now', [text('see '), link('https://velmora.com/a?b=1', 'https://velmora.com/a?b=1'), text(' now')]],
    ['a plain http address', 'http://example.org', [link('http://example.org', 'http://example.org/')]],
    ['an address starting www', 'go to www.example.com.', [text('go to '), link('www.example.com', 'http://www.example.com/'), text('.')]],
    ['a bare domain word', 'visit velmora.io today', [text('visit '), link('velmora.io', 'http://velmora.io/'), text(' today')]],
    ['upper-case schemes', 'HTTPS://EXAMPLE.COM', [link('HTTPS://EXAMPLE.COM', 'https://example.com/')]],
    ['two links', 'a.com b.org', [link('a.com', 'http://a.com/'), text(' '), link('b.org', 'http://b.org/')]],
    ['plain text', 'no links here', [text('no links here')]],
  ])('makes %s clickable', (_case, input, expected) => {
    expect(linkify(input)).toEqual(expected);
  });

  it.each([
    ['a javascript: link', 'javascript:alert(1)'],
    ['a javascript: link with slashes', 'javascript://%0Aalert(document.cookie)'],
    ['a data: address', 'data:text/html;base64,PHNjcmlwdD4='],
    ['an ftp address', 'ftp://files.example.com/x'],
    ['a file address', 'file:///etc/passwd'],
  ])('never builds an anchor to anything but http(s): %s', (_case, input) => {
    for (const segment of linkify(input)) {
      if (segment.kind === 'link') expect(segment.href).toMatch(/^https?:\/\/[^/]/);
    }
    expect(linkify(input).map((segment) => segment.text).join('')).toBe(input);
  });

  it('keeps markup as text, every character of it', () => {
    const input = '<img src=x onerror=alert(1)><script>alert(2)</script>';
    const segments = linkify(input);
    expect(segments.every((segment) => segment.kind === 'text')).toBe(true);
    expect(segments.map((segment) => segment.text).join('')).toBe(input);
  });

  it('gives nothing for empty text', () => {
    expect(linkify('')).toEqual([]);
    expect(linkify(undefined)).toEqual([]);
  });
});
