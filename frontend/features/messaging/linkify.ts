// Splits message text into plain runs and links, so that the view builds anchors as elements and
// never injects markup. Only http and https addresses become anchors.

export type TextSegment = { kind: 'text'; text: string } | { kind: 'link'; text: string; href: string };

// In order: an address with a scheme, an address starting "www.", a word of address characters ending
// in a dot and two to four letters.
const LINK_PATTERN =
  /\b(?:https?|ftp|file):\/\/[-A-Z0-9+&@#/%?=~_|!:,.;]*[-A-Z0-9+&@#/%=~_|]|\bwww\.[-A-Z0-9+&@#/%?=~_|!:,.;]*[-A-Z0-9+&@#/%=~_|]|[-A-Z0-9+&@#/%?=~_|!:,.;]*[A-Z0-9]\.[A-Z]{2,4}\b/gi;

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/** The anchor address for a matched link, or null when it must stay text (any scheme but http/https). */
export function linkHref(match: string): string | null {
  const candidate = SCHEME.test(match) ? match : `http://${match}`;
  let url: URL;
  try {
    url = new URL(candidate);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (!url.hostname) return null;
  return url.href;
}

export function linkify(text: string | null | undefined): TextSegment[] {
  if (!text) return [];
  const segments: TextSegment[] = [];
  let last = 0;
  const push = (kind: 'text', value: string) => {
    if (!value) return;
    const previous = segments[segments.length - 1];
    if (previous?.kind === kind) previous.text += value;
    else segments.push({ kind, text: value });
  };
  for (const found of text.matchAll(LINK_PATTERN)) {
    const start = found.index ?? 0;
    const matched = found[0];
    push('text', text.slice(last, start));
    const href = linkHref(matched);
    if (href) segments.push({ kind: 'link', text: matched, href });
    else push('text', matched);
    last = start + matched.length;
  }
  push('text', text.slice(last));
  return segments;
}
