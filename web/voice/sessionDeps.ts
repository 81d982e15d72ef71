import {
  Room,
  createLocalAudioTrack,
  type AudioCaptureOptions,
  type LocalAudioTrack,
} from 'livekit-client';
import { ROOM_OPTIONS } from './roomOptions';
import type { GetUserMedia } from './vadMonitor';

/** What the session takes from the browser and the SDK; unit tests hand in small fakes. */
export interface VoiceSessionDeps {
  createRoom(): Room;
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalAudioTrack>;
  createAudioContext(): AudioContext;
  getUserMedia: GetUserMedia;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  now(): number;
  document: Document;
}

export function browserDeps(): VoiceSessionDeps {
  return {
    createRoom: () => new Room(ROOM_OPTIONS),
    createLocalAudioTrack: (options) => createLocalAudioTrack(options),
    createAudioContext: () => new AudioContext(),
    getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
    requestFrame: (callback) => requestAnimationFrame(callback),
    cancelFrame: (handle) => cancelAnimationFrame(handle),
    now: () => performance.now(),
    document,
  };
}
