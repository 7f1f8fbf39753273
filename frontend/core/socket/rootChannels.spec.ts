import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { channelOptions, createChannel, type Channel } from './reconnecting';
import { FakeSocket } from './fakeSocket';
import { CallsChannelKeeper, isCallCheckDenied, type CallsContext } from './rootChannels';

const context: CallsContext = { currentPath: () => '/timeline', openRoute: () => undefined, username: 'alice' };

describe('calls channel keeper', () => {
  let opened: Channel[];
  let keeper: CallsChannelKeeper;

  const liveChannels = () => opened.filter((channel) => !(channel as unknown as { _closeCalled: boolean })._closeCalled);
  const socketOf = (channel: Channel) => (channel as unknown as { _ws: FakeSocket })._ws;

  beforeEach(async () => {
    vi.useFakeTimers();
    FakeSocket.created = [];
    opened = [];
    keeper = new CallsChannelKeeper(context, async () => {
      const channel = createChannel('ws://127.0.0.1:1/ws/call-intent/', {
        ...channelOptions(),
        debug: false,
        WebSocket: FakeSocket,
      });
      opened.push(channel);
      return channel;
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await keeper.start();
    await vi.advanceTimersByTimeAsync(0);
    socketOf(opened[0]).serverOpens();
  });
  afterEach(() => {
    keeper.stop();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('replaces a channel the server closed by a new one 2500 ms later, not by reconnecting it', async () => {
    socketOf(opened[0]).serverDrops();
    await vi.advanceTimersByTimeAsync(2499);
    expect(opened).toHaveLength(1);
    expect(liveChannels()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(opened).toHaveLength(2);
    expect(liveChannels()).toEqual([keeper.current]);
  });

  it('keeps exactly one channel open after the server closed it twice', async () => {
    socketOf(opened[0]).serverDrops();
    await vi.advanceTimersByTimeAsync(3000);
    socketOf(opened[1]).serverOpens();
    socketOf(opened[1]).serverDrops();
    await vi.advanceTimersByTimeAsync(3000);
    socketOf(opened[2]).serverOpens();
    expect(opened).toHaveLength(3);
    expect(liveChannels()).toEqual([opened[2]]);
    // and no socket of the first two comes back later
    await vi.advanceTimersByTimeAsync(60000);
    expect(FakeSocket.created).toHaveLength(3);
  });

  it('schedules one replacement however many close and error events arrive together', async () => {
    const socket = socketOf(opened[0]);
    socket.serverDrops();
    socket.dispatchEvent(new Event('close'));
    socket.dispatchEvent(new Event('error'));
    await vi.advanceTimersByTimeAsync(3000);
    socketOf(opened[1]).serverOpens();
    await vi.advanceTimersByTimeAsync(60000);
    expect(opened).toHaveLength(2);
    expect(liveChannels()).toHaveLength(1);
  });

  it('tries again 2500 ms later when opening fails', async () => {
    let attempts = 0;
    const failing = new CallsChannelKeeper(context, async () => {
      attempts++;
      throw new Error('No available of fast servers found');
    });
    await failing.start();
    await vi.advanceTimersByTimeAsync(2500 * 3);
    failing.stop();
    expect(attempts).toBe(4);
    expect(console.error).toHaveBeenCalledWith('Failed to initialize WebSocket:', expect.any(Error));
  });
});

describe('incoming-call check', () => {
  it.each([
    ['/splash/', true],
    ['/login', true],
    ['/register', true],
    ['/onboarding/welcome', true],
    ['/calls/call/', true],
    ['/splash', false],
    ['/timeline', false],
    ['/calls', false],
    ['/chats/chat/4', false],
  ])('denies the check on %s: %s', (path, denied) => {
    expect(isCallCheckDenied(path)).toBe(denied);
  });
});
