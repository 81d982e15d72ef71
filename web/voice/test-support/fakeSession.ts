import type { LocalAudioTrack, Room } from 'livekit-client';
import { vi } from 'vitest';
import { VoiceSession, type VoiceSessionDeps } from '../session';
import { FakeAudioContext, asReal } from './fakeAudio';
import { FakeLocalTrack, FakeRoom } from './fakeRoom';

/** A session wired to fakes, with a hand-driven clock and animation frames. */
export function fakeSession(ctx: FakeAudioContext = new FakeAudioContext()) {
  const room = new FakeRoom();
  const tracks: FakeLocalTrack[] = [];
  const statuses: string[] = [];
  const frames = new Map<number, () => void>();
  let nextFrame = 1;
  const clock = { now: 0 };
  const monitorTrack = { stop: vi.fn() };
  const deps: VoiceSessionDeps = {
    createRoom: () => asReal<Room>(room),
    createLocalAudioTrack: vi.fn(async () => {
      const track = new FakeLocalTrack();
      tracks.push(track);
      return asReal<LocalAudioTrack>(track);
    }),
    createAudioContext: () => asReal<AudioContext>(ctx),
    getUserMedia: vi.fn(async () => asReal<MediaStream>({ getTracks: () => [monitorTrack] })),
    requestFrame: (callback) => {
      frames.set(nextFrame, callback);
      return nextFrame++;
    },
    cancelFrame: (handle) => frames.delete(handle),
    now: () => clock.now,
    document,
  };
  const session = new VoiceSession((text) => statuses.push(text), deps);
  /** Runs the pending animation frames once, at `at` ms. */
  const frame = (at: number): void => {
    clock.now = at;
    const pending = [...frames.values()];
    frames.clear();
    for (const callback of pending) callback();
  };
  return { session, room, ctx, tracks, statuses, deps, frames, frame, clock, monitorTrack };
}

/** Lets every already settled promise continuation run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
