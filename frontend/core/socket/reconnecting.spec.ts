import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { channelOptions, createChannel, type Channel } from './reconnecting';
import { FakeSocket } from './fakeSocket';

const latest = () => FakeSocket.created[FakeSocket.created.length - 1].socket;

function channelWithMinimum(minimumMs: number): Channel {
  // random() = 0.25 → 1000 + 0.25 × 4000 = 2000 ms
  const random = () => (minimumMs - 1000) / 4000;
  return createChannel('ws://127.0.0.1:1/ws/test/', {
    ...channelOptions(random),
    debug: false,
    WebSocket: FakeSocket,
  });
}

/** Runs timers until the library has created its next socket; returns the delay it waited. */
async function nextAttempt(): Promise<number> {
  const count = FakeSocket.created.length;
  const before = Date.now();
  while (FakeSocket.created.length === count) await vi.advanceTimersToNextTimerAsync();
  return Date.now() - before;
}

describe('reconnecting channel', () => {
  let channel: Channel | undefined;

  beforeEach(() => {
    vi.useFakeTimers();
    FakeSocket.created = [];
  });
  afterEach(() => {
    channel?.close();
    vi.useRealTimers();
  });

  it('draws the minimum delay once, between 1000 and 5000 ms', () => {
    expect(channelOptions(() => 0).minReconnectionDelay).toBe(1000);
    expect(channelOptions(() => 0.999999).minReconnectionDelay).toBeCloseTo(5000, 0);
    expect(channelOptions(() => 0.5)).toMatchObject({
      minReconnectionDelay: 3000,
      maxReconnectionDelay: 10000,
      reconnectionDelayGrowFactor: 1.3,
      connectionTimeout: 4000,
      minUptime: 5000,
      maxRetries: Infinity,
      maxEnqueuedMessages: Infinity,
    });
  });

  it('connects at once, then waits minimum × 1.3^(n−1) up to 10000 ms', async () => {
    channel = channelWithMinimum(2000);
    const delays = [await nextAttempt()];
    for (let attempt = 1; attempt <= 9; attempt++) {
      latest().serverDrops();
      delays.push(await nextAttempt());
    }
    const expected = [0, 2000, 2600, 3380, 4394, 5712.2, 7425.86, 9653.6, 10000, 10000];
    // Timers run on whole milliseconds.
    delays.forEach((delay, attempt) => expect(Math.abs(delay - expected[attempt])).toBeLessThan(1));
  });

  it('counts a connection that is not open after 4000 ms as failed', async () => {
    channel = channelWithMinimum(2000);
    await nextAttempt();
    const waited = await nextAttempt(); // the first socket never opens
    expect(waited).toBe(4000 + 2000);
  });

  it.each([
    ['continues the sequence after a connection that lasted 3 s', 3000, 4394],
    ['starts again from the minimum after a connection that lasted 6 s', 6000, 2000],
  ])('%s', async (_name, upMs, expectedDelay) => {
    channel = channelWithMinimum(2000);
    await nextAttempt();
    latest().serverDrops();
    await nextAttempt(); // 2000
    latest().serverDrops();
    await nextAttempt(); // 2600
    latest().serverDrops();
    await nextAttempt(); // 3380
    latest().serverOpens();
    await vi.advanceTimersByTimeAsync(upMs);
    latest().serverDrops();
    expect(Math.round(await nextAttempt())).toBe(expectedDelay);
  });

  it('queues sends while closed and flushes them, in order, before the open handlers run', async () => {
    channel = channelWithMinimum(1000);
    const seenAtOpen: string[][] = [];
    channel.addEventListener('open', () => {
      seenAtOpen.push([...latest().sent]);
      channel!.send('first-frame');
    });
    channel.send('a');
    channel.send('b');
    await nextAttempt();
    latest().serverOpens();
    expect(seenAtOpen).toEqual([['a', 'b']]);
    expect(latest().sent).toEqual(['a', 'b', 'first-frame']);
  });

  it('stops for good on close() and starts a fresh count on reconnect()', async () => {
    channel = channelWithMinimum(2000);
    await nextAttempt();
    latest().serverDrops();
    await nextAttempt();
    channel.close();
    latest().serverDrops();
    await vi.advanceTimersByTimeAsync(60000);
    expect(FakeSocket.created).toHaveLength(2);
    channel.reconnect();
    expect(await nextAttempt()).toBe(0);
  });
});

describe('channel diagnostics', () => {
  it('writes state changes with "RWS>" and never the token of a first frame', () => {
    vi.useFakeTimers();
    const lines: string[] = [];
    const spy = vi.spyOn(console, 'log').mockImplementation((...args: unknown[]) => {
      lines.push(args.map((arg) => (typeof arg === 'string' ? arg : JSON.stringify(arg))).join(' '));
    });
    const channel = createChannel('ws://127.0.0.1:1/ws/test/', { ...channelOptions(), WebSocket: FakeSocket });
    channel.send(JSON.stringify({ token: 'very-secret-access-token', blog_id: 7 }));
    channel.close();
    spy.mockRestore();
    vi.useRealTimers();
    expect(lines.length).toBeGreaterThan(0);
    expect(lines.every((line) => line.startsWith('RWS>'))).toBe(true);
    expect(lines.join('\n')).not.toContain('very-secret-access-token');
    expect(lines.join('\n')).toContain('blog_id');
  });
});
