// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { watchMicrophoneGrant } from './devices';
import { LEVEL_PROCESSOR } from './levelWindow';
import { MIC_LEVEL_ERROR, useMicLevel } from './micLevel';
import { sharedAudioContext } from './sharedAudioContext';
import { type Deferred, deferred } from './test-support/deferred';

let events: string[];
let contexts: FakeContext[];
let streamAnswers: Deferred<MediaStream>[];
let resumeGate: Deferred<void> | null;

/** The noise suppressor as a pass-through node that records where it is connected. */
vi.mock('./suppressor', () => ({
  createSuppressor: vi.fn(async () => {
    const node = {
      outputs: [] as unknown[],
      connect: (to: unknown) => (node.outputs.push(to), to),
    };
    return {
      node: Object.assign(node, { disconnect() {} }),
      destroy: () => events.push('nr destroy'),
    };
  }),
}));

/** The page side of the level processor; `deliver` plays one of its messages. */
class FakeWorkletNode {
  readonly port = {
    onmessage: null as ((event: MessageEvent) => void) | null,
    postMessage: (message: unknown) => events.push(`node ${String(message)}`),
    close: () => events.push('port close'),
  };
  constructor(
    readonly ctx: FakeContext,
    readonly name: string,
    readonly options: AudioWorkletNodeOptions,
  ) {
    ctx.nodes.push(this);
  }
  connect = vi.fn();
  disconnect() {}
  deliver(level: number) {
    act(() => this.port.onmessage?.({ data: level } as MessageEvent));
  }
}

class FakeContext {
  readonly id = contexts.length + 1;
  readonly sampleRate = 48000;
  readonly state = 'running';
  nodes: FakeWorkletNode[] = [];
  sourceConnected: unknown[] = [];
  readonly audioWorklet = { addModule: vi.fn(async (_url: string) => undefined) };
  addEventListener() {}
  removeEventListener() {}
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
    return {
      connect: (node: unknown) => (this.sourceConnected.push(node), node),
      disconnect() {},
    };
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

const flush = () => act(async () => {});

beforeEach(() => {
  events = [];
  contexts = [];
  streamAnswers = [];
  resumeGate = null;
  getUserMedia.mockClear();
  vi.stubGlobal('navigator', { mediaDevices: { getUserMedia } });
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('AudioWorkletNode', FakeWorkletNode);
});
afterEach(() => {
  // Meters left running would keep the client's one context for the next test.
  cleanup();
  expect(sharedAudioContext.users).toBe(0);
  vi.unstubAllGlobals();
});

describe('useMicLevel', () => {
  it('opens nothing while inactive and reports level 0 and no error', () => {
    const { result } = renderHook(() => useMicLevel(false, 'mic-1'));
    expect(result.current).toEqual({ level: 0, error: null });
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  it('asks for the chosen device as an ideal id with the chosen engine processing', async () => {
    const on = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };
    renderHook(() => useMicLevel(true, 'mic-1'));
    expect(getUserMedia).toHaveBeenCalledWith({
      audio: { deviceId: { ideal: 'mic-1' }, ...on },
      video: false,
    });
    const off = { echoCancellation: false, noiseSuppression: false, autoGainControl: false };
    renderHook(() => useMicLevel(true, 'mic-2', off));
    expect(getUserMedia).toHaveBeenLastCalledWith({
      audio: { deviceId: { ideal: 'mic-2' }, ...off },
      video: false,
    });
    renderHook(() => useMicLevel(true, ''));
    expect(getUserMedia).toHaveBeenLastCalledWith({
      audio: on,
      video: false,
    });
  });

  it('shows each reading of the level processor, which nobody hears', async () => {
    const { result } = renderHook(() => useMicLevel(true, 'mic-1'));
    streamAnswers[0]!.resolve(fakeStream('s1'));
    await flush();
    const ctx = contexts[0];
    expect(ctx!.audioWorklet.addModule).toHaveBeenCalledTimes(1);
    const [node] = ctx!.nodes;
    expect(node!.name).toBe(LEVEL_PROCESSOR);
    expect(node!.options).toMatchObject({ numberOfInputs: 1, numberOfOutputs: 0 });
    // microphone → noise suppressor → level processor
    const [filter] = ctx!.sourceConnected as { outputs: unknown[] }[];
    expect(filter!.outputs).toEqual([node]);
    expect(node!.connect).not.toHaveBeenCalled();
    expect(result.current).toEqual({ level: 0, error: null });
    node!.deliver(1);
    expect(result.current.level).toBe(1);
    node!.deliver(2.85 / 32);
    expect(result.current.level).toBe(2.85 / 32);
  });

  it('shows the fixed message and level 0 when access is refused', async () => {
    const { result } = renderHook(() => useMicLevel(true, ''));
    streamAnswers[0]!.reject(new DOMException('denied', 'NotAllowedError'));
    await flush();
    expect(result.current).toEqual({ level: 0, error: MIC_LEVEL_ERROR });
    expect(result.current.error).toBe('Mikrofon-Zugriff nötig für den Pegel.');
  });

  it('tells the device lists once its capture is granted, not when refused', async () => {
    const granted = vi.fn();
    const stop = watchMicrophoneGrant(granted);
    renderHook(() => useMicLevel(true, 'mic-1'));
    renderHook(() => useMicLevel(true, 'mic-2'));
    streamAnswers[0]!.reject(new DOMException('denied', 'NotAllowedError'));
    await flush();
    expect(granted).not.toHaveBeenCalled();
    streamAnswers[1]!.resolve(fakeStream('s2'));
    await flush();
    expect(granted).toHaveBeenCalledTimes(1);
    stop();
  });

  it('shows the same message when the audio context fails, releasing the stream', async () => {
    resumeGate = deferred<void>();
    const { result } = renderHook(() => useMicLevel(true, ''));
    streamAnswers[0]!.resolve(fakeStream('s1'));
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
    streamAnswers[0]!.resolve(fakeStream('s1'));
    await flush();
    contexts[0]!.nodes[0]!.deliver(1);
    expect(result.current.level).toBe(1);
    rerender({ active: false });
    expect(events.slice(-5)).toEqual([
      'node stop',
      'port close',
      'nr destroy',
      's1 stop',
      'ctx1 close',
    ]);
    expect(contexts[0]!.nodes[0]!.port.onmessage).toBeNull();
    expect(result.current).toEqual({ level: 0, error: null });
  });

  it('a run still waiting for its stream releases it when it arrives', async () => {
    const { unmount } = renderHook(() => useMicLevel(true, 'm'));
    unmount();
    streamAnswers[0]!.resolve(fakeStream('late'));
    await flush();
    expect(events).toContain('late stop');
    expect(contexts).toHaveLength(0);
  });

  it('a run still waiting for its context releases stream and context', async () => {
    resumeGate = deferred<void>();
    const { unmount } = renderHook(() => useMicLevel(true, 'm'));
    streamAnswers[0]!.resolve(fakeStream('s1'));
    await flush();
    unmount();
    resumeGate.resolve();
    await flush();
    expect(events).toContain('s1 stop');
    expect(contexts[0]!.closed).toBe(true);
    expect(contexts[0]!.nodes).toHaveLength(0);
  });

  it('switching the microphone closes the old stream and context before the new ones are used', async () => {
    const { rerender } = renderHook(({ id }) => useMicLevel(true, id), {
      initialProps: { id: 'a' },
    });
    streamAnswers[0]!.resolve(fakeStream('sa'));
    await flush();
    rerender({ id: 'b' });
    streamAnswers[1]!.resolve(fakeStream('sb'));
    await flush();
    const order = (e: string) => events.findIndex((x) => x.startsWith(e));
    expect(order('sa stop')).toBeLessThan(order('gum {"audio":{"deviceId":{"ideal":"b"}'));
    expect(order('ctx1 close')).toBeLessThan(order('ctx2 new'));
    expect(contexts[1]!.closed).toBe(false);
  });

  it('clears the error once a later setup succeeds', async () => {
    const { result, rerender } = renderHook(({ id }) => useMicLevel(true, id), {
      initialProps: { id: 'gone' },
    });
    streamAnswers[0]!.reject(new Error('OverconstrainedError'));
    await flush();
    expect(result.current.error).toBe(MIC_LEVEL_ERROR);
    rerender({ id: 'other' });
    streamAnswers[1]!.resolve(fakeStream('s2'));
    await flush();
    expect(result.current.error).toBeNull();
  });
});

describe('useMicLevel beside another user of the audio context', () => {
  it('measures on the context already running and leaves it running when it stops', async () => {
    const held = sharedAudioContext.acquire() as unknown as FakeContext;
    const { unmount } = renderHook(() => useMicLevel(true, 'm'));
    streamAnswers[0]!.resolve(fakeStream('s1'));
    await flush();
    expect(contexts).toEqual([held]);
    expect(held.nodes).toHaveLength(1);
    unmount();
    expect(held.closed).toBe(false);
    await (held as unknown as AudioContext).close();
    expect(held.closed).toBe(true);
  });
});
