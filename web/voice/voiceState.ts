import type { NearbyPlayer, RemoteLevel } from './voiceTypes';

/** What the screen shows of a voice session; replaced as a whole whenever a part changes. */
export interface VoiceSnapshot {
  /** Whether the microphone is meant to be open. */
  readonly talking: boolean;
  /** Latest microphone level, 0..1, rounded to whole percent. */
  readonly localLevel: number;
  /** Voice activation keeps the microphone closed because no level reading arrives. */
  readonly levelStalled: boolean;
  readonly nearby: readonly NearbyPlayer[];
  readonly remoteLevels: readonly RemoteLevel[];
  /** Remote audio publications this client receives. */
  readonly subscribed: number;
  /** The published microphone track is unmuted: others receive the local voice. */
  readonly micOpen: boolean;
  /** Players in the voice room within hearing range of the local player. */
  readonly hearers: number;
  /** The microphone is not captured: nobody in the voice room is within reach. */
  readonly micResting: boolean;
  /** Speech reaches only the whisper range (the toggle is on or the whisper key is held). */
  readonly whispering: boolean;
  /** Players in the voice room within the whisper range. */
  readonly whisperHearers: number;
}

export const IDLE_VOICE: VoiceSnapshot = Object.freeze({
  talking: false,
  localLevel: 0,
  levelStalled: false,
  nearby: [],
  remoteLevels: [],
  subscribed: 0,
  micOpen: false,
  hearers: 0,
  micResting: false,
  whispering: false,
  whisperHearers: 0,
});

/** Read side of the state: the shape `useSyncExternalStore` takes. */
export interface VoiceStateSource {
  subscribe(listener: () => void): () => void;
  getSnapshot(): VoiceSnapshot;
}

/**
 * The session's state for the screen. Parts of the session push their changes here; listeners
 * hear of a change only when a value actually differs, so pushing the same value is free.
 */
export class VoiceState implements VoiceStateSource {
  private snapshot: VoiceSnapshot = IDLE_VOICE;
  private readonly listeners = new Set<() => void>();

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): VoiceSnapshot => this.snapshot;

  set(change: Partial<VoiceSnapshot>): void {
    const current = this.snapshot as unknown as Record<string, unknown>;
    const differs = Object.entries(change).some(([key, value]) => !same(current[key], value));
    if (!differs) return;
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}

/** A level as the screen shows it: whole percent, so tiny wobbles cause no redraw. */
export function shownLevel(level: number): number {
  return Math.round(level * 100) / 100;
}

/** Equal values, or lists of records whose fields are all equal. */
function same(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  return a.every((row: Record<string, unknown>, i) => {
    const other = b[i] as Record<string, unknown>;
    return Object.keys(row).every((key) => row[key] === other[key]);
  });
}
