import type { LocalAudioTrack, Room } from 'livekit-client';
import { vi } from 'vitest';
import { VoiceSession, type VoiceSessionDeps } from '../session';
import type { SuppressorNode } from '../../services/suppressor';
import type { MasterLimiter } from '../masterLimiter';
import { FakeAudioContext, FakeLevelNode, FakeMeterNode, FakeNode, asReal } from './fakeAudio';
import { FakeLocalTrack, FakeRoom } from './fakeRoom';

/**
 * A session wired to fakes, with a hand-driven page clock, timers and level processor: `level`
 * plays readings from the processor, `tick` moves the page clock and runs the timers.
 */
export function fakeSession(ctx: FakeAudioContext = new FakeAudioContext()) {
  const room = new FakeRoom();
  const tracks: FakeLocalTrack[] = [];
  const statuses: string[] = [];
  const timers = new Set<() => void>();
  /** Each timer's period (ms), to tell the timers apart. */
  const periods = new Map<() => void, number>();
  const levelNodes: FakeLevelNode[] = [];
  const suppressors: { node: FakeNode; destroy: ReturnType<typeof vi.fn> }[] = [];
  const limiters: { output: FakeNode; release: ReturnType<typeof vi.fn> }[] = [];
  const meterNodes: FakeMeterNode[] = [];
  const clock = { now: 0 };
  const monitorTrack = Object.assign(new EventTarget(), { stop: vi.fn() });
  const rejectionWatchers = new Set<(reason: unknown) => boolean>();
  const monitorStream = { getTracks: () => [monitorTrack], getAudioTracks: () => [monitorTrack] };
  const deps: VoiceSessionDeps = {
    createRoom: () => asReal<Room>(room),
    createLocalAudioTrack: vi.fn(async () => {
      const track = new FakeLocalTrack();
      tracks.push(track);
      return asReal<LocalAudioTrack>(track);
    }),
    createAudioContext: () => asReal<AudioContext>(ctx),
    restAudio: vi.fn((_ctx: AudioContext, _resting: boolean) => undefined),
    monitorStream: vi.fn((_captured: MediaStreamTrack) => asReal<MediaStream>(monitorStream)),
    createLevelNode: vi.fn(async (_ctx: BaseAudioContext, framesPerPost: number) => {
      const node = new FakeLevelNode(framesPerPost);
      levelNodes.push(node);
      return asReal<AudioWorkletNode>(node);
    }),
    createSuppressor: vi.fn(async () => {
      const suppressor = { node: new FakeNode(), destroy: vi.fn() };
      suppressors.push(suppressor);
      return asReal<SuppressorNode>(suppressor);
    }),
    /** The limiter as one node the master plays into; `output` is the same node. */
    createLimiter: vi.fn(async (_ctx: BaseAudioContext, master: AudioNode) => {
      const limiter = { output: new FakeNode(), release: vi.fn() };
      master.connect(asReal<AudioNode>(limiter.output));
      limiters.push(limiter);
      return asReal<MasterLimiter>(limiter);
    }),
    createMeterNodes: vi.fn(async (_ctx: BaseAudioContext) => () => {
      const node = new FakeMeterNode();
      meterNodes.push(node);
      return asReal<AudioWorkletNode>(node);
    }),
    startTimer: (callback, ms) => {
      timers.add(callback);
      periods.set(callback, ms);
      return () => timers.delete(callback);
    },
    now: () => clock.now,
    document,
    watchRejections: (handler) => {
      rejectionWatchers.add(handler);
      return () => rejectionWatchers.delete(handler);
    },
  };
  const session = new VoiceSession((text) => statuses.push(text), deps);
  /** Moves the page clock to `at` ms and runs every timer once. */
  const tick = (at: number): void => {
    clock.now = at;
    for (const callback of [...timers]) callback();
  };
  /**
   * Plays `ms` of readings of `value` from the latest processor, moving the page clock along
   * with the audio clock.
   */
  const level = (value: number, ms: number): void => {
    const node = levelNodes.at(-1)!;
    const step = (node.framesPerPost * 1000) / ctx.sampleRate;
    for (let t = 0; t < ms; t += step) {
      clock.now += step;
      node.port.deliver(value);
    }
  };
  /** A rejection nobody awaited, as the page would report it; true when a watcher took it. */
  const unhandled = (reason: unknown): boolean =>
    [...rejectionWatchers].map((watch) => watch(reason)).includes(true);
  /** The periods of the timers running now. */
  const timerPeriods = (): number[] => [...timers].map((callback) => periods.get(callback)!);
  const parts = {
    session,
    room,
    ctx,
    tracks,
    statuses,
    deps,
    timers,
    levelNodes,
    suppressors,
    limiters,
    meterNodes,
    clock,
  };
  return { ...parts, tick, level, monitorTrack, unhandled, rejectionWatchers, timerPeriods };
}

/** Lets every already settled promise continuation run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
