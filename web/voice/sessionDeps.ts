import {
  Room,
  createLocalAudioTrack,
  type AudioCaptureOptions,
  type LocalAudioTrack,
} from 'livekit-client';
import { createLevelNode, type CreateLevelNode } from '../services/levelMeter';
import { acquireAudioContext } from '../services/sharedAudioContext';
import { ROOM_OPTIONS } from './roomOptions';
import type { GetUserMedia } from './vadMonitor';

/** What the session takes from the browser and the SDK; unit tests hand in small fakes. */
export interface VoiceSessionDeps {
  createRoom(): Room;
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalAudioTrack>;
  createAudioContext(): AudioContext;
  getUserMedia: GetUserMedia;
  createLevelNode: CreateLevelNode;
  /** A repeating timer that does not depend on rendering; returns its cancel function. */
  startTimer(callback: () => void, ms: number): () => void;
  now(): number;
  document: Document;
}

export function browserDeps(): VoiceSessionDeps {
  return {
    createRoom: () => new Room(ROOM_OPTIONS),
    createLocalAudioTrack: (options) => createLocalAudioTrack(options),
    createAudioContext: acquireAudioContext,
    getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
    createLevelNode,
    startTimer: (callback, ms) => {
      const handle = setInterval(callback, ms);
      return () => clearInterval(handle);
    },
    now: () => performance.now(),
    document,
  };
}
