import {
  Room,
  createLocalAudioTrack,
  type AudioCaptureOptions,
  type LocalAudioTrack,
} from 'livekit-client';
import { createLevelNode, type CreateLevelNode } from '../services/levelMeter';
import { createSuppressor, type CreateSuppressor } from '../services/suppressor';
import { acquireAudioContext, sharedAudioContext } from '../services/sharedAudioContext';
import { createLimiter, type CreateLimiter } from './masterLimiter';
import { createMeterNodes, type CreateMeterNodes } from './voiceMeter';
import { deploymentAddresses } from '../deployment';
import { guardPeerConnections, ownIceHosts, type PeerConnectionScope } from './iceServers';
import { ROOM_OPTIONS } from './roomOptions';

/** What the session takes from the browser and the SDK; unit tests hand in small fakes. */
export interface VoiceSessionDeps {
  createRoom(): Room;
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalAudioTrack>;
  createAudioContext(): AudioContext;
  /** The session needs nothing of `ctx` for now, or needs it again (see `SharedAudioContext`). */
  restAudio(ctx: AudioContext, resting: boolean): void;
  /**
   * A stream for measuring `captured`: a clone shares the capture and the engine's processing with
   * the published track, yet keeps sounding while that track is muted.
   */
  monitorStream(captured: MediaStreamTrack): MediaStream;
  createLevelNode: CreateLevelNode;
  createSuppressor: CreateSuppressor;
  /** The output limiter behind the master gain. */
  createLimiter: CreateLimiter;
  /** The meter of the received voices' talking and levels. */
  createMeterNodes: CreateMeterNodes;
  /** A repeating timer that does not depend on rendering; returns its cancel function. */
  startTimer(callback: () => void, ms: number): () => void;
  now(): number;
  document: Document;
  /**
   * Sees every rejection nobody handled; the handler answers true for those it takes care of.
   * Returns the function that stops watching.
   */
  watchRejections(handler: (reason: unknown) => boolean): () => void;
}

export function browserDeps(): VoiceSessionDeps {
  return {
    createRoom: () => ownIceOnly(new Room(ROOM_OPTIONS)),
    createLocalAudioTrack: (options) => createLocalAudioTrack(options),
    createAudioContext: acquireAudioContext,
    restAudio: (ctx, resting) => sharedAudioContext.rest(ctx, resting),
    monitorStream: (captured) => {
      // A clone inherits `enabled`: made while the gate is closed (the published track muted),
      // it would measure silence, and voice activation would never open.
      const clone = captured.clone();
      clone.enabled = true;
      return new MediaStream([clone]);
    },
    createLevelNode,
    createSuppressor,
    createLimiter,
    createMeterNodes,
    startTimer: (callback, ms) => {
      const handle = setInterval(callback, ms);
      return () => clearInterval(handle);
    },
    now: () => performance.now(),
    document,
    watchRejections: (handler) => {
      const listener = (event: PromiseRejectionEvent) => {
        if (handler(event.reason)) event.preventDefault();
      };
      window.addEventListener('unhandledrejection', listener);
      return () => window.removeEventListener('unhandledrejection', listener);
    },
  };
}

/**
 * A room whose peer connections take ICE servers only from the voice server it joins or another
 * address of the deployment, never the public STUN servers a LiveKit server lists by default.
 */
export function ownIceOnly(room: Room, scope: PeerConnectionScope = globalThis): Room {
  const connect = room.connect;
  room.connect = (url, token, options) => {
    guardPeerConnections(scope, ownIceHosts(url, deploymentAddresses));
    return connect(url, token, options);
  };
  return room;
}
