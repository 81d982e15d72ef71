import {
  ConnectionState,
  DisconnectReason,
  RoomEvent,
  Track,
  type LocalAudioTrack,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
  type Room,
  type TrackPublication,
} from 'livekit-client';
import { LevelMeter } from '../services/levelMeter';
import type { WorldPlayer, WorldPosition } from '../services/world';
import { FacingTracker } from './facing';
import { InterestSet } from './interest';
import { placeListener } from './panning';
import { mixRemote, nearbyPlayers } from './proximity';
import { OutputSink } from './outputSink';
import {
  attachHiddenElement,
  disconnectChain,
  newRemoteVoice,
  peakLevel,
  removeHiddenElement,
  wireChain,
  type RemoteVoice,
} from './remoteVoice';
import {
  DEFAULT_MASTER_VOLUME,
  DEFAULT_VAD_THRESHOLD,
  ROOM_CONNECT_OPTIONS,
  clamp,
  micCaptureOptions,
  readConnectOptions,
  trimmedId,
} from './roomOptions';
import { browserDeps, type VoiceSessionDeps } from './sessionDeps';
import {
  STATUS_DISCONNECTED,
  connectedStatus,
  microphoneStatus,
  outputStatus,
  spatialStatus,
  subscribedStatus,
  talkModeStatus,
} from './statusText';
import { SubscriptionPermissions } from './subscriptionPermissions';
import { isAudio, syncAudioSubscriptions } from './subscriptions';
import { VAD_THRESHOLD_MAX, VAD_THRESHOLD_MIN } from './talkGate';
import { VadLoop } from './vadLoop';
import { disconnectQuietly, openMonitorStream } from './vadMonitor';
import type {
  NearbyPlayer,
  RemoteLevel,
  TalkMode,
  VoiceConnectOptions,
  VoiceLinkEvent,
} from './voiceTypes';

export type {
  NearbyPlayer,
  RemoteLevel,
  TalkMode,
  VoiceConnectOptions,
  VoiceLinkEvent,
} from './voiceTypes';
export type { RemoteVoice } from './remoteVoice';
export type { VoiceSessionDeps } from './sessionDeps';

const PLAYER_VOLUME_MAX = 1.5;
const ORIGIN: WorldPosition = { x: 0, y: 0, z: 0 };

/**
 * One voice connection: joins the LiveKit room, publishes and gates the microphone, subscribes
 * to the players in voice range and mixes them by distance and direction. Created per connect.
 */
export class VoiceSession {
  readonly room: Room;
  audioCtx: AudioContext | null = null;
  masterGain: GainNode | null = null;
  localTrack: LocalAudioTrack | null = null;
  readonly remotes = new Map<string, RemoteVoice>();
  readonly positions = new Map<string, WorldPosition>();
  readonly names = new Map<string, string>();
  localSteamId = '';
  talking = false;
  pttHeld = false;
  spatial3d = true;
  micDeviceId = '';
  outputDeviceId = '';
  talkMode: TalkMode = 'ptt';
  vadThreshold = DEFAULT_VAD_THRESHOLD;
  masterVolume = DEFAULT_MASTER_VOLUME;
  playerVolumes = new Map<string, number>();
  facing = new FacingTracker();
  readonly interest = new InterestSet();
  readonly onStatus: (text: string) => void;
  /** Voice activation, fed by the level meter of the monitor stream. */
  readonly vad: VadLoop;
  vadMeter: LevelMeter | null = null;
  monitorStream: MediaStream | null = null;
  localLevel = 0;
  /** Output routing of the master gain (device choice, with the pre-110 Chromium fallback). */
  output: OutputSink | null = null;
  /** Tracks whose element is still starting to play, by identity; see `attachRemote`. */
  private readonly pendingAttach = new Map<string, RemoteVoice['track']>();
  /** Who may receive this client's microphone: its own interest set, enforced by the server. */
  private readonly permissions = new SubscriptionPermissions(() => this.room.localParticipant);
  private readonly deps: VoiceSessionDeps;
  private linkListener: ((event: VoiceLinkEvent) => void) | null = null;
  /** Set once `disconnect` starts: the room's Disconnected event is then our own doing. */
  private releasing = false;

  constructor(onStatus: (text: string) => void, deps: VoiceSessionDeps = browserDeps()) {
    this.onStatus = onStatus;
    this.deps = deps;
    this.room = deps.createRoom();
    this.vad = new VadLoop(this, deps, (text) => this.report(text));
  }

  get connected(): boolean {
    return this.room.state === ConnectionState.Connected;
  }

  // ---- connection and microphone -------------------------------------------------------------

  async connect(
    url: string,
    token: string,
    steamId: string,
    options: VoiceConnectOptions = {},
  ): Promise<void> {
    this.localSteamId = steamId;
    const choices = readConnectOptions(options);
    this.spatial3d = choices.spatial3d;
    this.micDeviceId = choices.micDeviceId;
    this.outputDeviceId = choices.outputDeviceId;
    this.talkMode = choices.talkMode;
    this.vadThreshold = choices.vadThreshold;
    this.masterVolume = choices.masterVolume;
    this.playerVolumes = choices.playerVolumes;
    this.facing = new FacingTracker();
    this.interest.clear();
    this.pttHeld = false;

    const ctx = this.deps.createAudioContext();
    this.audioCtx = ctx;
    await ctx.resume();
    const master = ctx.createGain();
    master.gain.value = this.masterVolume;
    this.masterGain = master;
    this.output = new OutputSink(ctx, master, this.deps.document);
    await this.applyOutputDevice();

    this.registerRoomHandlers();
    await this.room.connect(url, token, ROOM_CONNECT_OPTIONS);
    // Before the microphone is published: there is no moment in which anybody may receive it.
    this.permissions.send(this.interest.members);
    this.syncSubscriptions();
    this.localTrack = await this.createMicTrack();
    await this.room.localParticipant.publishTrack(this.localTrack, {
      source: Track.Source.Microphone,
    });
    await this.setupVadMonitor();
    await this.setTalking(false);
    this.startVadLoop();
    const peers = this.room.remoteParticipants.size;
    this.report(connectedStatus(steamId, peers, this.talkMode, this.spatial3d));
  }

  /** Handlers go in before joining, so no subscription event is missed. */
  private registerRoomHandlers(): void {
    this.room
      .on(RoomEvent.TrackSubscribed, this.onTrackSubscribed)
      .on(RoomEvent.TrackUnsubscribed, this.onTrackUnsubscribed)
      .on(RoomEvent.TrackPublished, this.onTrackPublished)
      .on(RoomEvent.ParticipantConnected, this.onParticipantConnected)
      .on(RoomEvent.ParticipantDisconnected, this.onParticipantDisconnected)
      .on(RoomEvent.Disconnected, this.onRoomDisconnected)
      .on(RoomEvent.Reconnecting, this.onRoomReconnecting)
      .on(RoomEvent.SignalReconnecting, this.onRoomReconnecting)
      .on(RoomEvent.Reconnected, this.onRoomReconnected);
  }

  /**
   * Tells the owner when the room is lost and found again: "reconnecting" while the SDK tries on
   * its own, "reconnected" when that worked, "dropped" when the room is gone for good without
   * `disconnect` having been called (server down, network lost, removed, token expired).
   */
  watchLink(listener: (event: VoiceLinkEvent) => void): void {
    this.linkListener = listener;
  }

  private readonly onRoomDisconnected = (reason?: DisconnectReason): void => {
    this.report(STATUS_DISCONNECTED);
    if (this.releasing) return;
    this.linkListener?.({ kind: 'dropped', reason: disconnectReasonName(reason) });
  };

  private readonly onRoomReconnecting = (): void => {
    if (!this.releasing) this.linkListener?.({ kind: 'reconnecting' });
  };

  private readonly onRoomReconnected = (): void => {
    if (this.releasing) return;
    // A full rejoin brings new participant objects; ask again for whoever is in range.
    this.syncSubscriptions();
    this.linkListener?.({ kind: 'reconnected' });
  };

  createMicTrack(): Promise<LocalAudioTrack> {
    return this.deps.createLocalAudioTrack(micCaptureOptions(this.micDeviceId));
  }

  async setMicrophone(deviceId: string): Promise<void> {
    this.micDeviceId = trimmedId(deviceId);
    if (!this.connected) return;
    const wasTalking = this.talking;
    const previous = this.localTrack;
    this.stopVadMonitor();
    if (previous) {
      await this.room.localParticipant.unpublishTrack(previous).catch(() => undefined);
      previous.stop();
      // Should the new device fail, no stopped, unpublished track may be unmuted later (the SDK
      // would reopen the microphone for it).
      this.localTrack = null;
    }
    this.localTrack = await this.createMicTrack();
    await this.room.localParticipant.publishTrack(this.localTrack, {
      source: Track.Source.Microphone,
    });
    await this.setupVadMonitor();
    await this.setTalking(wasTalking);
    this.report(microphoneStatus(this.micDeviceId));
  }

  async setOutputDevice(deviceId: string): Promise<void> {
    this.outputDeviceId = trimmedId(deviceId);
    await this.applyOutputDevice();
    this.report(outputStatus(this.outputDeviceId));
  }

  async applyOutputDevice(): Promise<void> {
    await this.output?.setDevice(this.outputDeviceId);
  }

  async disconnect(): Promise<void> {
    this.releasing = true;
    try {
      this.stopVadLoop();
      this.stopVadMonitor();
      await this.setTalking(false);
      this.localTrack?.stop();
      this.localTrack = null;
      this.pendingAttach.clear();
      for (const identity of [...this.remotes.keys()]) this.teardownRemote(identity);
      this.interest.clear();
      await this.room.disconnect();
    } finally {
      await this.releaseAudio();
      this.localLevel = 0;
      this.report(STATUS_DISCONNECTED);
    }
  }

  private async releaseAudio(): Promise<void> {
    disconnectQuietly(this.masterGain);
    this.masterGain = null;
    this.output?.release();
    this.output = null;
    const ctx = this.audioCtx;
    // Taken before the await, so a second release running meanwhile does not close it twice.
    this.audioCtx = null;
    if (ctx) await ctx.close();
  }

  // ---- talk gating ---------------------------------------------------------------------------

  async setTalking(on: boolean): Promise<void> {
    // The intent is recorded before any await, so every later decision sees it.
    this.talking = on;
    const track = this.localTrack;
    if (!track) return;
    if (this.audioCtx) await this.audioCtx.resume();
    if (on) await track.unmute();
    else await track.mute();
  }

  async setPttHeld(held: boolean): Promise<void> {
    this.pttHeld = held;
    if (this.talkMode === 'ptt') {
      await this.setTalking(held);
      return;
    }
    // Voice activation: the key forces the microphone open; on release the next sample decides
    // (or, with no level coming, the loop closes it at once).
    if (held) await this.setTalking(true);
    else this.vad.keyReleased();
  }

  setTalkMode(mode: TalkMode): void {
    this.talkMode = mode;
    if (mode === 'ptt') {
      this.pttHeld = false;
      void this.setTalking(false).catch(() => undefined);
    }
    this.report(talkModeStatus(mode));
  }

  setVadThreshold(value: number): void {
    this.vadThreshold = clamp(value, VAD_THRESHOLD_MIN, VAD_THRESHOLD_MAX);
  }

  getTalkMode(): TalkMode {
    return this.talkMode;
  }

  getLocalLevel(): number {
    return this.localLevel;
  }

  isTalking(): boolean {
    return this.talking;
  }

  /** True while voice activation keeps the microphone closed because no level reading comes. */
  isLevelStalled(): boolean {
    return this.vad.isStalled();
  }

  /** Never rejects: without a monitor no level comes, and voice activation stays closed. */
  async setupVadMonitor(): Promise<void> {
    this.stopVadMonitor();
    const ctx = this.audioCtx;
    if (!ctx) return;
    try {
      await ctx.resume();
      const stream = await openMonitorStream(this.deps.getUserMedia, this.micDeviceId);
      this.monitorStream = stream;
      const listener = {
        sample: (level: number, at: number) => this.sampleVad(level, at),
        noInput: () => this.vad.noInput(),
        lost: () => this.vad.lost(),
      };
      const start = this.deps.now();
      const meter = await LevelMeter.start(ctx, stream, this.deps.createLevelNode, listener, start);
      // A newer setup or a disconnect may have run while the meter was starting.
      if (this.monitorStream !== stream) meter.stop();
      else this.vadMeter = meter;
    } catch (err) {
      console.warn('VAD monitor setup failed:', err);
    }
  }

  stopVadMonitor(): void {
    this.vadMeter?.stop();
    this.vadMeter = null;
    if (this.monitorStream) {
      for (const track of this.monitorStream.getTracks()) track.stop();
      this.monitorStream = null;
    }
  }

  startVadLoop(): void {
    this.vad.start();
  }

  stopVadLoop(): void {
    this.vad.stop();
  }

  /** One level reading from the monitor, at `at` ms on the audio clock. */
  sampleVad(level: number, at: number): void {
    this.vad.sample(level, at);
  }

  // ---- world frames and subscriptions --------------------------------------------------------

  updateWorld(players: readonly WorldPlayer[]): void {
    this.positions.clear();
    for (const player of players) {
      this.positions.set(player.steam_id, player.position);
      this.rememberName(player.steam_id, player.name);
    }
    for (const participant of this.room.remoteParticipants.values()) {
      this.rememberName(participant.identity, participant.name);
    }
    const local = this.positions.get(this.localSteamId);
    if (local) this.facing.update(local);
    const others = new Map(this.positions);
    others.delete(this.localSteamId);
    this.interest.update(local ?? null, others);
    this.permissions.apply(this.interest.members);
    this.syncSubscriptions();
    this.applyProximity();
  }

  syncSubscriptions(): void {
    syncAudioSubscriptions(this.room.remoteParticipants.values(), this.interest.members);
  }

  readonly onTrackPublished = (
    publication: RemoteTrackPublication,
    participant: RemoteParticipant,
  ): void => {
    if (!isAudio(publication)) return;
    if (this.interest.members.has(participant.identity) && !publication.isSubscribed) {
      publication.setSubscribed(true);
    }
  };

  readonly onParticipantConnected = (participant: RemoteParticipant): void => {
    this.rememberName(participant.identity, participant.name);
    this.syncSubscriptions();
  };

  readonly onTrackSubscribed = (
    track: RemoteTrack,
    _publication: TrackPublication,
    participant: RemoteParticipant,
  ): void => {
    if (isAudio(track)) void this.attachRemote(participant.identity, track);
  };

  readonly onTrackUnsubscribed = (
    track: RemoteTrack,
    _publication: TrackPublication,
    participant: RemoteParticipant,
  ): void => {
    if (isAudio(track)) this.teardownRemote(participant.identity);
  };

  readonly onParticipantDisconnected = (participant: RemoteParticipant): void => {
    this.teardownRemote(participant.identity);
  };

  // ---- remote voices -------------------------------------------------------------------------

  async attachRemote(identity: string, track: RemoteVoice['track']): Promise<void> {
    if (!this.audioCtx) return;
    this.teardownRemote(identity);
    const el = attachHiddenElement(track, this.deps.document);
    this.pendingAttach.set(identity, track);
    await el.play().catch(() => undefined);
    // While play was pending the track may have been unsubscribed, replaced by a newer one, or
    // the session disconnected; a record built now would outlive its subscription.
    if (this.pendingAttach.get(identity) !== track || !this.audioCtx) {
      removeHiddenElement(track, el);
      return;
    }
    this.pendingAttach.delete(identity);
    const record = newRemoteVoice(identity, track, el);
    this.remotes.set(identity, record);
    this.wireRemote(record);
    this.applyProximity();
    this.report(subscribedStatus(identity, this.remotes.size, this.interest.members.size));
  }

  wireRemote(record: RemoteVoice): void {
    if (!this.audioCtx || !this.masterGain) return;
    wireChain(this.audioCtx, this.masterGain, record);
  }

  teardownRemote(identity: string): void {
    this.pendingAttach.delete(identity);
    const record = this.remotes.get(identity);
    if (!record) return;
    disconnectChain(record);
    removeHiddenElement(record.track, record.audioEl);
    this.remotes.delete(identity);
  }

  applyProximity(): void {
    const ctx = this.audioCtx;
    if (!ctx) return;
    const listener = this.positions.get(this.localSteamId) ?? ORIGIN;
    placeListener(ctx);
    const inputs = { listener, facing: this.facing, spatial: this.spatial3d };
    for (const record of this.remotes.values()) {
      const position = this.positions.get(record.identity);
      mixRemote(record, position, this.getPlayerVolume(record.identity), inputs);
    }
  }

  // ---- volumes, panning and read-outs --------------------------------------------------------

  setPlayerVolume(id: string, value: number): void {
    this.playerVolumes.set(id, clamp(value, 0, PLAYER_VOLUME_MAX));
    this.applyProximity();
  }

  getPlayerVolume(id: string): number {
    return this.playerVolumes.get(id) ?? 1;
  }

  setMasterVolume(value: number): void {
    this.masterVolume = clamp(value, 0, PLAYER_VOLUME_MAX);
    if (this.masterGain) this.masterGain.gain.value = this.masterVolume;
  }

  setSpatial3d(on: boolean): void {
    this.spatial3d = on;
    this.applyProximity();
    this.report(spatialStatus(on));
  }

  isSpatial3d(): boolean {
    return this.spatial3d;
  }

  getRemoteLevels(): RemoteLevel[] {
    return [...this.remotes.values()].map((record) => ({
      identity: record.identity,
      level: peakLevel(record),
      distM: record.lastDistM,
      gain: record.lastGain,
      direction: record.lastDirection,
      azimuthDeg: record.lastAzimuth,
    }));
  }

  getNearbyPlayers(): NearbyPlayer[] {
    return nearbyPlayers({
      members: this.interest.members,
      localSteamId: this.localSteamId,
      positions: this.positions,
      names: this.names,
      volumeOf: (id) => this.getPlayerVolume(id),
      hasAudio: (id) => this.remotes.has(id),
    });
  }

  subscribedCount(): number {
    return this.interest.members.size;
  }

  private rememberName(id: string, name: string | undefined): void {
    const trimmed = name?.trim();
    if (trimmed) this.names.set(id, trimmed);
  }

  private report(text: string): void {
    this.onStatus(text);
  }
}

function disconnectReasonName(reason: DisconnectReason | undefined): string {
  return reason === undefined ? 'UNKNOWN' : (DisconnectReason[reason] ?? String(reason));
}
