// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MIC_LEVEL_ERROR, useMicLevel } from './micLevel';
import { type Deferred, deferred } from './test-support/deferred';

let events: string[];
let frames: Map<number, FrameRequestCallback>;
let nextFrame: number;
let contexts: FakeContext[];
let streamAnswers: Deferred<MediaStream>[];
let resumeGate: Deferred<void> | null;
/** The byte value every analyser reading returns. */
let sampleValue: number;

class FakeAnalyser {
  fftSize = 0;
  smoothingTimeConstant = 0;
  buffers: Uint8Array[] = [];
  connect = vi.fn();
  getByteTimeDomainData(buf: Uint8Array) {
    this.buffers.push(buf);
    buf.fill(sampleValue);
  }
}

class FakeContext {
  readonly id = contexts.length + 1;
  analyser = new FakeAnalyser();
  sourceConnected: unknown[] = [];
  closed = false;
  destination = { kind: 'destination' };
  constructor() {
    contexts.push(this);
    events.push(`ctx${this.id} new`);
  }
  resume() {
    return resumeGate ? resumeGate.promise : Promise.resolve();
  }
  close() {
    this.closed = true;
    events.push(`ctx${this.id} close`);
    return Promise.resolve();
  }
  createMediaStreamSource() {
    return { connect: (node: unknown) => this.sourceConnected.push(node) };
  }
  createAnalyser() {
    return this.analyser;
  }
}

function fakeStream(name: string): MediaStream {
  const tracks = [{ stop: () => events.push(`${name} stop`) }];
  return { getTracks: () => tracks } as unknown as MediaStream;
}

const getUserMedia = vi.fn((constraints: MediaStreamConstraints) => {
  events.push(`gum ${JSON.stringify(constraints)}`);
  const answer = deferred<MediaStream>();
  streamAnswers.push(answer);
  return answer.promise;
});

/** Runs the pending animation frame callbacks once. */
function runFrame() {
  const pending = [...frames.entries()];
  frames.clear();
  act(() => {
    for (const [, cb] of pending) cb(0);
  });
}

const flush = () => act(async () => {});

beforeEach(() => {
  events = [];
  frames = new Map();
  nextFrame = 1;
  contexts = [];
  streamAnswers = [];
  resumeGate = null;
  sampleValue = 128;
  getUserMedia.mockClear();
  vi.stubGlobal('navigator', { mediaDevices: { getUserMedia } });
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => {
    frames.set(nextFrame, cb);
    return nextFrame++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => {
    frames.delete(id);
    events.push(`cancel ${id}`);
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('useMicLevel', () => {
  it('opens nothing while inactive and reports level 0 and no error', () => {
    const { result } = renderHook(() => useMicLevel(false, 'mic-1'));
    expect(result.current).toEqual({ level: 0, error: null });
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  it('asks for the chosen device as an ideal id with echo cancellation and noise suppression', async () => {
    renderHook(() => useMicLevel(true, 'mic-1'));
    expect(getUserMedia).toHaveBeenCalledWith({
      audio: { deviceId: { ideal: 'mic-1' }, echoCancellation: true, noiseSuppression: true },
      video: false,
    });
    renderHook(() => useMicLevel(true, ''));
    expect(getUserMedia).toHaveBeenLastCalledWith({
      audio: { echoCancellation: true, noiseSuppression: true },
      video: false,
    });
  });

  it('measures every animation frame into one buffer per run, heard by nobody', async () => {
    const { result } = renderHook(() => useMicLevel(true, 'mic-1'));
    streamAnswers[0].resolve(fakeStream('s1'));
    await flush();
    const ctx = contexts[0];
    expect(ctx.analyser.fftSize).toBe(2048);
    expect(ctx.analyser.smoothingTimeConstant).toBe(0.35);
    expect(ctx.sourceConnected).toEqual([ctx.analyser]);
    expect(ctx.analyser.connect).not.toHaveBeenCalled();
    runFrame();
    expect(result.current).toEqual({ level: 0, error: null });
    sampleValue = 0; // full scale
    runFrame();
    expect(result.current.level).toBe(1);
    sampleValue = 128 + 4; // constant 1/32: 0.65/32 + 2.2/32
    runFrame();
    expect(result.current.level).toBeCloseTo(2.85 / 32, 12);
    const buffers = ctx.analyser.buffers;
    expect(buffers).toHaveLength(3);
    expect(buffers[0].length).toBe(2048);
    expect(buffers.every((b) => b === buffers[0])).toBe(true);
  });

  it('shows the fixed message and level 0 when access is refused', async () => {
    const { result } = renderHook(() => useMicLevel(true, ''));
    streamAnswers[0].reject(new DOMException('denied', 'NotAllowedError'));
    await flush();
    expect(result.current).toEqual({ level: 0, error: MIC_LEVEL_ERROR });
    expect(result.current.error).toBe('Mikrofon-Zugriff nötig für den Pegel.');
  });

  it('shows the same message when the audio context fails, releasing the stream', async () => {
    resumeGate = deferred<void>();
    const { result } = renderHook(() => useMicLevel(true, ''));
    streamAnswers[0].resolve(fakeStream('s1'));
    await flush();
    resumeGate.reject(new Error('resume failed'));
    await flush();
    expect(result.current).toEqual({ level: 0, error: MIC_LEVEL_ERROR });
    expect(events).toContain('s1 stop');
    expect(events).toContain('ctx1 close');
  });

  it('releases everything when it turns inactive', async () => {
    const { result, rerender } = renderHook(({ active }) => useMicLevel(active, 'm'), {
      initialProps: { active: true },
    });
    streamAnswers[0].resolve(fakeStream('s1'));
    await flush();
    sampleValue = 0;
    runFrame();
    expect(result.current.level).toBe(1);
    rerender({ active: false });
    expect(events.slice(-3)).toEqual([expect.stringMatching(/^cancel /), 's1 stop', 'ctx1 close']);
    expect(frames.size).toBe(0);
    expect(result.current).toEqual({ level: 0, error: null });
  });

  it('a run still waiting for its stream releases it when it arrives', async () => {
    const { unmount } = renderHook(() => useMicLevel(true, 'm'));
    unmount();
    streamAnswers[0].resolve(fakeStream('late'));
    await flush();
    expect(events).toContain('late stop');
    expect(contexts).toHaveLength(0);
    expect(frames.size).toBe(0);
  });

  it('a run still waiting for its context releases stream and context', async () => {
    resumeGate = deferred<void>();
    const { unmount } = renderHook(() => useMicLevel(true, 'm'));
    streamAnswers[0].resolve(fakeStream('s1'));
    await flush();
    unmount();
    resumeGate.resolve();
    await flush();
    expect(events).toContain('s1 stop');
    expect(contexts[0].closed).toBe(true);
    expect(frames.size).toBe(0);
  });

  it('switching the microphone closes the old stream and context before the new ones are used', async () => {
    const { rerender } = renderHook(({ id }) => useMicLevel(true, id), {
      initialProps: { id: 'a' },
    });
    streamAnswers[0].resolve(fakeStream('sa'));
    await flush();
    rerender({ id: 'b' });
    streamAnswers[1].resolve(fakeStream('sb'));
    await flush();
    const order = (e: string) => events.findIndex((x) => x.startsWith(e));
    expect(order('sa stop')).toBeLessThan(order('gum {"audio":{"deviceId":{"ideal":"b"}'));
    expect(order('ctx1 close')).toBeLessThan(order('ctx2 new'));
    expect(contexts[1].closed).toBe(false);
  });

  it('clears the error once a later setup succeeds', async () => {
    const { result, rerender } = renderHook(({ id }) => useMicLevel(true, id), {
      initialProps: { id: 'gone' },
    });
    streamAnswers[0].reject(new Error('OverconstrainedError'));
    await flush();
    expect(result.current.error).toBe(MIC_LEVEL_ERROR);
    rerender({ id: 'other' });
    streamAnswers[1].resolve(fakeStream('s2'));
    await flush();
    expect(result.current.error).toBeNull();
  });
});
