import { ConnectionState, type LocalAudioTrack, type Room } from 'livekit-client';
import type { MicProcessing } from '../services/micProcessing';
import type { WorldPlayer, WorldPosition } from '../services/world';
import { AudioGraph } from './audioGraph';
import { LevelReadout } from './levelReadout';
import type { OutputSink } from './outputSink';
import type { RemoteVoice } from './remoteVoice';
import { RemoteMix } from './remoteMix';
import { ROOM_CONNECT_OPTIONS, readConnectOptions } from './roomOptions';
import { browserDeps, type VoiceSessionDeps } from './sessionDeps';
import {
  STATUS_DISCONNECTED,
  connectedStatus,
  microphoneStatus,
  outputStatus,
  spatialStatus,
  talkModeStatus,
} from './statusText';
import { registerRoomEvents } from './roomEvents';
import { TalkControl } from './talkControl';
import { VoiceState, type VoiceStateSource } from './voiceState';
import { WhisperControl } from './whisperControl';
import type {
  NearbyPlayer,
  RemoteLevel,
  TalkMode,
  VoiceConnectOptions,
  VoiceLinkEvent,
} from './voiceTypes';

export type * from './voiceTypes';
export type { RemoteVoice } from './remoteVoice';
export type { VoiceSessionDeps } from './sessionDeps';
export type { VoiceSnapshot, VoiceStateSource } from './voiceState';

/**
 * One voice connection: joins the LiveKit room and owns its audio graph, and hands the rest to
 * its parts, talk control (the microphone and when it is open) and remote mixing (who is heard
 * and how loud). What the screen shows comes from `state`. Created per connect.
 */
export class VoiceSession {
  readonly room: Room;
  private readonly graph: AudioGraph;
  private readonly voiceState = new VoiceState();
  private readonly talk: TalkControl;
  private readonly mix: RemoteMix;
  /** The talk range: whisper or normal, and the order in which it changes. */
  readonly whisper: WhisperControl;
  private readonly readout: LevelReadout;
  private linkListener: ((event: VoiceLinkEvent) => void) | null = null;
  /** Set once `disconnect` starts: the room's Disconnected event is then our own doing. */
  private releasing = false;
  private stopRoomWatch: (() => void) | null = null;

  constructor(
    private readonly onStatus: (text: string) => void,
    private readonly deps: VoiceSessionDeps = browserDeps(),
  ) {
    this.room = deps.createRoom();
    this.graph = new AudioGraph(deps, {
      talking: (identity) => this.mix.talkingChanged(identity),
      levels: () => this.readout.renew(),
    });
    const report = (text: string) => this.onStatus(text);
    this.talk = new TalkControl({
      deps,
      state: this.voiceState,
      participant: () => this.room.localParticipant,
      audioContext: () => this.graph.ctx,
      report,
      audioNeeded: (on) => this.graph.need('talk', on),
    });
    this.mix = new RemoteMix({
      room: this.room,
      state: this.voiceState,
      document: deps.document,
      audio: () => this.graph.live,
      report,
      voicesPresent: (present) => this.graph.need('voices', present),
      listenersNear: (present) => this.talk.setListenersNear(present),
      voiceGone: () => this.readout.renew(),
    });
    this.readout = new LevelReadout(
      this.voiceState,
      () => this.mix.remoteLevels(),
      (on) => this.graph.meter?.setLevels(on),
    );
    this.whisper = new WhisperControl(this.talk, this.mix.audience, (whispering) =>
      this.voiceState.set({ whispering }),
    );
  }

  get connected(): boolean {
    return this.room.state === ConnectionState.Connected;
  }
  /** What the screen shows, pushed on every change. */
  get state(): VoiceStateSource {
    return this.voiceState;
  }
  get audioCtx(): AudioContext | null {
    return this.graph.ctx;
  }
  get masterGain(): GainNode | null {
    return this.graph.master;
  }
  get vadThreshold(): number {
    return this.talk.vadThreshold;
  }
  get masterVolume(): number {
    return this.graph.masterVolume;
  }
  /** Output routing of the master gain (device choice, with the pre-110 Chromium fallback). */
  get output(): OutputSink | null {
    return this.graph.output;
  }
  get localTrack(): LocalAudioTrack | null {
    return this.talk.localTrack;
  }
  get micDeviceId(): string {
    return this.talk.microphoneId;
  }
  get pttHeld(): boolean {
    return this.talk.keyHeld;
  }
  get remotes(): ReadonlyMap<string, RemoteVoice> {
    return this.mix.remotes;
  }
  get positions(): ReadonlyMap<string, WorldPosition> {
    return this.mix.positions;
  }
  get names(): ReadonlyMap<string, string> {
    return this.mix.names;
  }

  // ---- connection ----------------------------------------------------------------------------

  async connect(
    url: string,
    token: string,
    steamId: string,
    options: VoiceConnectOptions = {},
  ): Promise<void> {
    const choices = readConnectOptions(options);
    this.mix.configure(steamId, choices.spatial3d, choices.playerVolumes);
    this.talk.configure(choices);
    this.whisper.configure(choices);
    await this.graph.open(choices.masterVolume, choices.outputDeviceId);
    this.graph.meter?.setLevels(this.readout.shown);

    const sink = {
      report: this.onStatus,
      releasing: () => this.releasing,
      link: (event: VoiceLinkEvent) => this.linkListener?.(event),
    };
    this.stopRoomWatch = registerRoomEvents(this.room, this.mix, sink, this.deps);
    await this.room.connect(url, token, ROOM_CONNECT_OPTIONS);
    this.mix.joined();
    await this.talk.open();
    const peers = this.room.remoteParticipants.size;
    this.onStatus(connectedStatus(steamId, peers, this.talk.talkMode, this.mix.spatial3d));
  }

  /**
   * Tells the owner when the room is lost and found again: "reconnecting" while the SDK tries on
   * its own, "reconnected" when that worked, "dropped" when the room is gone for good without
   * `disconnect` having been called (server down, network lost, removed, token expired).
   */
  watchLink(listener: (event: VoiceLinkEvent) => void): void {
    this.linkListener = listener;
  }

  async setMicrophone(deviceId: string): Promise<void> {
    await this.talk.switchMicrophone(deviceId, this.connected);
    if (this.connected) this.onStatus(microphoneStatus(this.talk.microphoneId));
  }

  /** Noise suppression, echo cancellation and gain control, applied to a live call in place. */
  setMicProcessing(processing: MicProcessing): Promise<void> {
    return this.talk.setProcessing(processing);
  }

  async setOutputDevice(deviceId: string): Promise<void> {
    await this.graph.setOutputDevice(deviceId);
    this.onStatus(outputStatus(this.graph.outputDeviceId));
  }

  async disconnect(): Promise<void> {
    this.releasing = true;
    try {
      await this.talk.close();
      this.mix.release();
      await this.room.disconnect();
    } finally {
      this.stopRoomWatch?.();
      await this.graph.release();
      this.talk.reset();
      this.voiceState.set({ remoteLevels: [] });
      this.onStatus(STATUS_DISCONNECTED);
    }
  }

  // ---- talking -------------------------------------------------------------------------------

  setTalking(on: boolean): Promise<void> {
    return this.talk.setTalking(on);
  }

  /** The push-to-talk key: it speaks in the current range (see `whisper`). */
  setPttHeld(held: boolean): Promise<void> {
    return this.whisper.setNormalKey(held);
  }

  setTalkMode(mode: TalkMode): void {
    this.talk.setTalkMode(mode);
    if (mode === 'ptt') this.whisper.forgetNormalKey();
    this.onStatus(talkModeStatus(mode));
  }

  setVadThreshold(value: number): void {
    this.talk.setVadThreshold(value);
  }

  getTalkMode(): TalkMode {
    return this.talk.talkMode;
  }

  getLocalLevel(): number {
    return this.talk.level;
  }

  isTalking(): boolean {
    return this.talk.isTalking;
  }

  /** True while voice activation keeps the microphone closed because no level reading comes. */
  isLevelStalled(): boolean {
    return this.talk.levelStalled;
  }

  // ---- world frames and mixing ---------------------------------------------------------------

  updateWorld(players: readonly WorldPlayer[]): void {
    this.mix.updateWorld(players);
  }

  /** Builds a received voice; the room's subscription events call it. */
  attachRemote(identity: string, track: RemoteVoice['track']): Promise<void> {
    return this.mix.attach(identity, track);
  }

  setPlayerVolume(id: string, value: number): void {
    this.mix.setPlayerVolume(id, value);
  }

  getPlayerVolume(id: string): number {
    return this.mix.getPlayerVolume(id);
  }

  setMasterVolume(value: number): void {
    this.graph.setMasterVolume(value);
  }

  setSpatial3d(on: boolean): void {
    this.mix.setSpatial3d(on);
    this.onStatus(spatialStatus(on));
  }

  isSpatial3d(): boolean {
    return this.mix.spatial3d;
  }

  /** Turns the remote level read-out on or off; only while it is on is it measured and renewed. */
  setLevelReadout(on: boolean): void {
    this.readout.setShown(on);
  }

  /** The settings sheet shows the microphone's level, or no longer does. */
  setLevelWatched(on: boolean): void {
    void this.talk.watchLevel(on);
  }

  getRemoteLevels(): RemoteLevel[] {
    return this.mix.remoteLevels();
  }

  getNearbyPlayers(): NearbyPlayer[] {
    return this.mix.nearbyPlayers();
  }

  /** Remote audio publications this client is subscribed to. */
  subscribedCount(): number {
    return this.mix.subscribedCount();
  }
}
