import type { MicProcessing } from '../../services/micProcessing';
import type { TalkMode } from '../../services/settings';
import type { WorldPlayer, WorldPosition } from '../../services/world';
import type { VoiceStateSource } from '../../voice/voiceState';
import type { VoiceConnectOptions, VoiceLinkEvent } from '../../voice/voiceTypes';

export type {
  NearbyPlayer,
  RemoteLevel,
  VoiceConnectOptions,
  VoiceLinkEvent,
} from '../../voice/voiceTypes';

/** What the shell uses of the voice session; the engine is loaded only on "Voice verbinden". */
export interface VoiceSessionApi {
  readonly connected: boolean;
  connect(url: string, token: string, steamId: string, options: VoiceConnectOptions): Promise<void>;
  disconnect(): Promise<void>;
  updateWorld(players: readonly WorldPlayer[]): void;
  setPttHeld(held: boolean): Promise<void>;
  /** The talk range: the whisper key, the whisper toggle and how far a whisper reaches. */
  readonly whisper: WhisperApi;
  setSpatial3d(on: boolean): void;
  setTalkMode(mode: TalkMode): void;
  setVadThreshold(value: number): void;
  setMasterVolume(value: number): void;
  setMicrophone(deviceId: string): Promise<void>;
  /** Noise suppression, echo cancellation and gain control, applied without reconnecting. */
  setMicProcessing(processing: MicProcessing): Promise<void>;
  setOutputDevice(deviceId: string): Promise<void>;
  setPlayerVolume(id: string, value: number): void;
  /** Remote audio publications this client receives. */
  subscribedCount(): number;
  /** The remote level read-out is shown (debug mode): only then does the state renew it. */
  setLevelReadout(on: boolean): void;
  /** The microphone's level is on screen: only then does push-to-talk measure it. */
  setLevelWatched(on: boolean): void;
  /** Talking, levels and the nearby list, pushed on every change. */
  readonly state: VoiceStateSource;
  watchLink(listener: (event: VoiceLinkEvent) => void): void;
}

export interface WhisperApi {
  setWhisperKey(held: boolean): Promise<void>;
  setWhisperOn(on: boolean): Promise<void>;
  setWhisperRange(rangeM: number): void;
}

/** What the shell uses of the solo test speaker. */
export interface TestSpeakerApi {
  readonly active: boolean;
  readonly pinnedPos: WorldPosition | null | undefined;
  start(position: WorldPosition, options: { spatial3d?: boolean }): Promise<void>;
  updateListener(position: WorldPosition): void;
  stop(): Promise<void>;
  setSpatial3d(on: boolean): void;
  isSpatial3d(): boolean;
  distanceM(): number | null | undefined;
  currentGain(): number;
  directionLabel(): string;
  azimuthDeg(): number | null | undefined;
  facingReady(): boolean;
}

export type CreateVoiceSession = (onStatus: (text: string) => void) => Promise<VoiceSessionApi>;
export type CreateTestSpeaker = () => Promise<TestSpeakerApi>;
