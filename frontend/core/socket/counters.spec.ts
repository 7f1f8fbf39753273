import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { getUserField, openStore, removeAllLocalData, UserField } from '../store';
import { changeCounters, signIn, usePlatformHosts } from '../testing/platform';
import { emptyCounters, mergeCounters, useCounters, type ChatCounter, type CountersRecord } from './counters';
import { forgetSocketServer } from './host';
import { handleCountersMessage, initCountersChannel } from './rootChannels';
import { config } from '../config';
import NodeWebSocket from 'ws';

const chat = (messages: number, text = 'hi'): ChatCounter => ({
  messages,
  last_message: {
    message_id: messages + 1,
    chat: '1',
    author: 'bob',
    author_avatar: '',
    creation_datetime: 1700000000,
    content: { text, media: [] },
    is_edited: false,
    is_deleted: false,
  },
});

describe('counters update', () => {
  it('copies the plain counters and leaves every chat alone when the update has no each_chat', () => {
    const record = emptyCounters();
    record.each_chat = { '1': chat(2), '2': chat(5) };
    mergeCounters(record, { chats: 7, events: 1 });
    expect(record).toMatchObject({ chats: 7, events: 1, blogs: 0 });
    expect(record.each_chat).toEqual({ '1': chat(2), '2': chat(5) });
  });

  it('changes only the chats that the update names', () => {
    const record = emptyCounters();
    record.each_chat = { '1': chat(2), '2': chat(5) };
    mergeCounters(record, { each_chat: { '2': chat(0, 'read'), '9': chat(1, 'new') } });
    expect(record.each_chat).toEqual({ '1': chat(2), '2': chat(0, 'read'), '9': chat(1, 'new') });
  });
});

describe('counters against the platform', () => {
  beforeAll(() => openStore());
  beforeEach(async () => {
    setActivePinia(createPinia());
    usePlatformHosts();
    forgetSocketServer();
    await removeAllLocalData();
  });

  it('applies the fetched record and keeps it as the stored counters', async () => {
    await signIn();
    await changeCounters('alice', { chats: 3, calls: 1 });
    const counters = useCounters();
    await counters.applyCounters();
    expect(counters.chats).toBe(3);
    expect(counters.calls).toBe(1);
    const stored = await getUserField<CountersRecord>(UserField.counters);
    expect(stored?.chats).toBe(3);
    // The latest message of each chat comes with its content record, not a text.
    const latest = Object.values(stored?.each_chat ?? {}).flatMap((entry) => (entry.last_message ? [entry.last_message] : []));
    expect(latest.length).toBeGreaterThan(0);
    for (const message of latest) {
      expect(message.content).toBeTypeOf('object');
      expect(message.content.text === undefined || typeof message.content.text === 'string').toBe(true);
    }
    expect(latest.some((message) => typeof message.content.text === 'string' || Array.isArray(message.content.media))).toBe(true);
  });

  it('empties the stored counters and keeps the record when there is no token', async () => {
    const counters = useCounters();
    counters.updateCounters({ chats: 9 });
    await counters.applyCounters();
    expect(counters.chats).toBe(9);
    expect(await getUserField(UserField.counters)).toBeNull();
  });

  it.each([
    ['[]', 1],
    ['{"chats": 1}', 1],
    ['Authentication successful.', 0],
    ['Token is invalid or expired.', 0],
    ['null', 0],
  ])('a counters message %j leads to %i fetch(es)', (text, fetches) => {
    const counters = useCounters();
    const apply = vi.spyOn(counters, 'applyCounters').mockResolvedValue(undefined);
    handleCountersMessage(text);
    expect(apply).toHaveBeenCalledTimes(fetches);
  });

  it('updates the badges when the platform pushes a notice on the counters channel', async () => {
    // Node's own WebSocket does not mix with jsdom's events; `ws` plays the engine's socket here.
    vi.stubGlobal('WebSocket', NodeWebSocket);
    await signIn(); // alice
    const channel = await initCountersChannel();
    // The first frame is the token; wait until the platform accepted it before raising a counter.
    const accepted = new Promise<void>((done) =>
      channel!.addEventListener('message', (event) => {
        if (event.data === 'Authentication successful.') done();
      }),
    );
    try {
      const counters = useCounters();
      await accepted;
      expect(channel?.url).toBe(`${config.generalHosts[0].replace('http', 'ws')}/ws/counters/`);
      await changeCounters('alice', { events: 4 });
      await vi.waitFor(() => expect(counters.events).toBe(4), { timeout: 5000 });
    } finally {
      channel?.close();
      vi.unstubAllGlobals();
    }
  });

  it('does not open a channel without a stored token', async () => {
    const log = vi.spyOn(console, 'log');
    expect(await initCountersChannel()).toBeUndefined();
    expect(log.mock.calls.some((call) => call.some((part) => String(part).includes('Access token is not available')))).toBe(true);
    log.mockRestore();
  });
});
