// Which location the client reports for a route, from its full path (path, query and fragment).

export interface LocationReport {
  type: 'chat' | 'blog' | 'post' | 'call' | 'all';
  type_id?: number;
  call_user?: string;
}

function idAt(fullPath: string, part: number): number | undefined {
  const id = parseInt(fullPath.split('/')[part] ?? '', 10);
  return Number.isFinite(id) ? id : undefined;
}

export function locationReportFor(fullPath: string): LocationReport {
  if (fullPath.includes('/chat/')) return { type: 'chat', type_id: idAt(fullPath, 3) };
  if (fullPath.includes('/blog/') && !fullPath.includes('/post/')) return { type: 'blog', type_id: idAt(fullPath, 3) };
  if (fullPath.includes('/post/')) return { type: 'post', type_id: idAt(fullPath, 5) };
  if (fullPath.includes('/calls/call?from=')) {
    const query = fullPath.slice(fullPath.indexOf('?') + 1).split('#')[0];
    return { type: 'call', call_user: new URLSearchParams(query).get('from') ?? undefined };
  }
  return { type: 'all' };
}

/** Paths never stored for restoring the last screen at start. */
const NOT_RESTORED = new Set(['/splash', '/', '/calls/call', '/chats/chat']);

export function isRestorablePath(fullPath: string): boolean {
  return !NOT_RESTORED.has(fullPath);
}
