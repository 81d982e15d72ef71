import {
  AudioPresets,
  type AudioCaptureOptions,
  type RoomConnectOptions,
  type RoomOptions,
} from 'livekit-client';
import {
  DEFAULT_MIC_PROCESSING,
  engineConstraints,
  micProcessingOf,
  type MicProcessing,
} from '../services/micProcessing';
import type { TalkMode, VoiceConnectOptions } from './voiceTypes';
import { DEFAULT_WHISPER_RANGE_M } from './whisperRange';

export const ROOM_OPTIONS: RoomOptions = {
  adaptiveStream: true,
  dynacast: true,
  audioCaptureDefaults: engineConstraints(DEFAULT_MIC_PROCESSING),
  // Speech bitrate; DTX sends next to nothing while the microphone is closed or silent, and RED
  // keeps a lost packet from becoming a gap.
  publishDefaults: { audioPreset: AudioPresets.speech, dtx: true, red: true },
};

/**
 * Nothing is received unless the interest set asks for it. The media connection gets twice the
 * SDK's 15 s: on a machine whose cores the game keeps busy, setting it up (ICE, DTLS, the first
 * negotiation) can take longer, and the join then failed with "could not establish pc connection".
 */
export const ROOM_CONNECT_OPTIONS: RoomConnectOptions = {
  autoSubscribe: false,
  peerConnectionTimeout: 30_000,
};

export const DEFAULT_VAD_THRESHOLD = 0.06;
export const DEFAULT_MASTER_VOLUME = 1;

/** Capture options of a new microphone track; "" means the system default device. */
export function micCaptureOptions(
  micDeviceId: string,
  processing: MicProcessing = DEFAULT_MIC_PROCESSING,
): AudioCaptureOptions {
  const engine = engineConstraints(processing);
  return micDeviceId === '' ? engine : { ...engine, deviceId: micDeviceId };
}

export interface SessionChoices {
  spatial3d: boolean;
  micDeviceId: string;
  outputDeviceId: string;
  talkMode: TalkMode;
  vadThreshold: number;
  masterVolume: number;
  playerVolumes: Map<string, number>;
  processing: MicProcessing;
  /** Start in the whisper range (the toggle was on), and how far a whisper reaches (m). */
  whisper: boolean;
  whisperRangeM: number;
}

/**
 * Reads the options of `connect` with their defaults. Nothing is clamped here: the settings the
 * screen passes are already in range, and the setters clamp later changes.
 */
export function readConnectOptions(options: VoiceConnectOptions = {}): SessionChoices {
  const playerVolumes = new Map<string, number>();
  for (const [id, volume] of Object.entries(options.playerVolumes ?? {})) {
    playerVolumes.set(id, volume);
  }
  return {
    spatial3d: options.spatial3d ?? true,
    micDeviceId: trimmedId(options.microphoneId),
    outputDeviceId: trimmedId(options.outputDeviceId),
    talkMode: options.talkMode === 'vad' ? 'vad' : 'ptt',
    vadThreshold: numberOr(options.vadThreshold, DEFAULT_VAD_THRESHOLD),
    masterVolume: numberOr(options.masterVolume, DEFAULT_MASTER_VOLUME),
    playerVolumes,
    processing: micProcessingOf(options),
    whisper: options.whisper === true,
    whisperRangeM: numberOr(options.whisperRangeM, DEFAULT_WHISPER_RANGE_M),
  };
}

export function trimmedId(id: string | undefined | null): string {
  return typeof id === 'string' ? id.trim() : '';
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' ? value : fallback;
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}
