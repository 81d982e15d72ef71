/**
 * Records the voice session takes and hands out. Kept apart from the session itself so that the
 * screen can name them without pulling the LiveKit SDK into the first-paint bundle.
 */
import type { TalkMode } from '../services/settings';

export type { TalkMode } from '../services/settings';

/** Connection choices, the shell's current settings; every field is optional. */
export interface VoiceConnectOptions {
  spatial3d?: boolean;
  microphoneId?: string;
  outputDeviceId?: string;
  talkMode?: TalkMode;
  vadThreshold?: number;
  masterVolume?: number;
  playerVolumes?: Record<string, number>;
  noiseSuppression?: boolean;
  echoCancellation?: boolean;
  autoGainControl?: boolean;
  /** The whisper toggle is on: the microphone reaches only the whisper range from the start. */
  whisper?: boolean;
  /** How far a whisper reaches (m, 3..30). */
  whisperRangeM?: number;
}

/** One row of the nearby list: a member of the interest set. */
export interface NearbyPlayer {
  steamId: string;
  name: string | null;
  /** Metres; null while either position is missing from the latest frame. */
  distM: number | null;
  volume: number;
  /** Whether a remote voice exists for the player. */
  hasAudio: boolean;
  /** Whether the player is talking and within hearing range. */
  talking: boolean;
  /** How loud the player is heard before the master volume: distance gain × volume; 0 = silent. */
  gain: number;
}

/** Debug read-out of one remote voice. */
export interface RemoteLevel {
  identity: string;
  /** The player's name when known. */
  name: string | null;
  /** Peak of the chain after distance gain and player volume, 0..1. */
  level: number;
  distM: number | null;
  gain: number;
  direction: string | null;
  azimuthDeg: number | null;
}

/** A change of the room connection that the session did not start itself. */
export type VoiceLinkEvent =
  | { kind: 'reconnecting' }
  | { kind: 'reconnected' }
  /** The room is connected but no media flows (UDP blocked, address changed); being mended. */
  | { kind: 'media-lost' }
  | { kind: 'media-back' }
  /** Gone for good; `reason` is the SDK's disconnect reason by name. */
  | { kind: 'dropped'; reason: string };
