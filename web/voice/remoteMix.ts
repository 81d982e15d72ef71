import type { RemoteParticipant, Room } from 'livekit-client';
import type { WorldPlayer, WorldPosition } from '../services/world';
import { INTEREST_EXIT_M, MAX_HEAR_M } from './distance';
import { FacingTracker } from './facing';
import { countHearers } from './hearers';
import { InterestSet } from './interest';
import { placeListener } from './panning';
import { PlayerNames } from './playerNames';
import { mixRemote, nearbyPlayers } from './proximity';
import {
  attachHiddenElement,
  disconnectChain,
  newRemoteVoice,
  removeHiddenElement,
  wireChain,
  type RemoteVoice,
} from './remoteVoice';
import { clamp } from './roomOptions';
import { ignoredTrackStatus, subscribedStatus } from './statusText';
import { MicAudience } from './micAudience';
import {
  countAudioSubscriptions,
  isVoiceOf,
  syncAudioSubscriptions,
  type VoiceParticipant,
  type VoicePublication,
} from './subscriptions';
import type { VoiceMeter } from './voiceMeter';
import type { VoiceState } from './voiceState';
import type { NearbyPlayer, RemoteLevel } from './voiceTypes';
import { PLAYER_VOLUME_MAX } from '../services/settings';

const ORIGIN: WorldPosition = { x: 0, y: 0, z: 0 };

/** What remote mixing needs of the connection it works in. */
export interface MixContext {
  readonly room: Room;
  readonly state: VoiceState;
  readonly document: Document;
  /** The audio graph of the connection; null before connect and after release. */
  audio(): { ctx: AudioContext; master: GainNode; meter: VoiceMeter | null } | null;
  report(text: string): void;
  /** The first voice is received, or the last one went. */
  voicesPresent(present: boolean): void;
  /** A player of the voice room came within reach of the microphone, or the last one left. */
  listenersNear(present: boolean): void;
  /** A received voice was taken down: the level readings that renew the read-out may stop with it. */
  voiceGone(): unknown;
}

/**
 * Remote mixing: who is in range (the interest set), whose audio is received, and every received
 * voice's chain with its gain (distance × player volume) and, with panning on, its direction.
 */
export class RemoteMix {
  private readonly voices = new Map<string, RemoteVoice>();
  private readonly where = new Map<string, WorldPosition>();
  private readonly playerNames = new PlayerNames();
  private readonly interest = new InterestSet();
  /** Whether a player of the voice room is within reach of the microphone (last told). */
  private listenersInReach = false;
  private facing = new FacingTracker();
  private volumes = new Map<string, number>();
  private localSteamId = '';
  private spatial = true;
  /** Tracks whose element is still starting to play, by identity; see `attach`. */
  private readonly pendingAttach = new Map<string, RemoteVoice['track']>();
  /** Who may receive this client's microphone (interest set or whisper range), enforced by the server. */
  readonly audience: MicAudience;

  constructor(private readonly context: MixContext) {
    this.audience = new MicAudience(() => context.room.localParticipant);
  }

  /** Choices of a new connection. */
  configure(localSteamId: string, spatial: boolean, volumes: Map<string, number>): void {
    this.localSteamId = localSteamId;
    this.spatial = spatial;
    this.volumes = volumes;
    this.facing = new FacingTracker();
    this.interest.clear();
    this.audience.clear();
  }

  get remotes(): ReadonlyMap<string, RemoteVoice> {
    return this.voices;
  }
  get positions(): ReadonlyMap<string, WorldPosition> {
    return this.where;
  }
  get names(): ReadonlyMap<string, string> {
    return this.playerNames.all;
  }
  get spatial3d(): boolean {
    return this.spatial;
  }

  /** Joined: before the microphone is published nobody may receive it. */
  joined(): void {
    this.audience.joined(this.interest.members);
    this.syncSubscriptions();
  }

  updateWorld(players: readonly WorldPlayer[]): void {
    this.where.clear();
    for (const player of players) {
      this.where.set(player.steam_id, player.position);
      this.playerNames.remember(player.steam_id, player.name, 'world');
    }
    for (const participant of this.context.room.remoteParticipants.values()) {
      this.playerNames.remember(participant.identity, participant.name, 'room');
    }
    const local = this.where.get(this.localSteamId);
    if (local) this.facing.update(local);
    const others = new Map(this.where);
    others.delete(this.localSteamId);
    this.interest.update(local ?? null, others);
    this.audience.update(local ?? null, others, this.interest.members);
    this.syncSubscriptions();
    this.applyProximity();
  }

  syncSubscriptions(): void {
    syncAudioSubscriptions(this.context.room.remoteParticipants.values(), this.interest.members);
    this.publish();
  }

  /**
   * A member's voice is asked for at once. Anything else a player publishes (a second audio track,
   * a camera, a screen share) is never received; the debug read-out says so.
   */
  trackPublished(publication: VoicePublication, participant: VoiceParticipant): void {
    if (!isVoiceOf(publication, participant)) {
      this.context.report(ignoredTrackStatus(participant.identity, publication.source));
      return;
    }
    if (this.interest.members.has(participant.identity) && !publication.isSubscribed) {
      publication.setSubscribed(true);
    }
    this.publish();
  }

  participantConnected(participant: RemoteParticipant): void {
    this.playerNames.remember(participant.identity, participant.name, 'room');
    this.syncSubscriptions();
  }

  async attach(identity: string, track: RemoteVoice['track']): Promise<void> {
    if (!this.context.audio()) return;
    this.teardown(identity);
    const el = attachHiddenElement(track, this.context.document);
    this.pendingAttach.set(identity, track);
    await el.play().catch(() => undefined);
    // While play was pending the track may have been unsubscribed, replaced by a newer one, or
    // the session disconnected; a record built now would outlive its subscription.
    const audio = this.context.audio();
    if (this.pendingAttach.get(identity) !== track || !audio) {
      removeHiddenElement(track, el);
      return;
    }
    this.pendingAttach.delete(identity);
    const record = newRemoteVoice(identity, track, el);
    this.voices.set(identity, record);
    if (this.voices.size === 1) this.context.voicesPresent(true);
    wireChain(audio, record);
    this.applyProximity();
    this.context.report(subscribedStatus(identity, this.voices.size, this.interest.members.size));
  }

  /** A received track ended; only the player's current voice takes its record with it. */
  trackGone(identity: string, track: RemoteVoice['track']): void {
    const current = this.voices.get(identity)?.track ?? this.pendingAttach.get(identity);
    if (current === track) this.teardown(identity);
  }

  teardown(identity: string): void {
    this.pendingAttach.delete(identity);
    const record = this.voices.get(identity);
    if (record) {
      disconnectChain(record);
      this.context.audio()?.meter?.remove(identity);
      removeHiddenElement(record.track, record.audioEl);
      this.voices.delete(identity);
      if (this.voices.size === 0) this.context.voicesPresent(false);
      this.context.voiceGone();
    }
    this.publish();
  }

  /** Every voice gone and nobody of interest: the connection ends. */
  release(): void {
    this.pendingAttach.clear();
    for (const identity of [...this.voices.keys()]) this.teardown(identity);
    this.interest.clear();
    this.publish();
  }

  applyProximity(): void {
    const audio = this.context.audio();
    if (!audio) return;
    const listener = this.where.get(this.localSteamId) ?? ORIGIN;
    placeListener(audio.ctx);
    const inputs = { listener, facing: this.facing, spatial: this.spatial };
    for (const record of this.voices.values()) {
      const position = this.where.get(record.identity);
      mixRemote(record, position, this.getPlayerVolume(record.identity), inputs);
    }
    this.publish();
  }

  setPlayerVolume(id: string, value: number): void {
    this.volumes.set(id, clamp(value, 0, PLAYER_VOLUME_MAX));
    this.applyProximity();
  }

  getPlayerVolume(id: string): number {
    return this.volumes.get(id) ?? 1;
  }

  setSpatial3d(on: boolean): void {
    this.spatial = on;
    this.applyProximity();
  }

  /** The meter heard a voice start or stop talking: only a voice within hearing range shows. */
  talkingChanged(identity: string): void {
    if (this.inHearingRange(identity)) this.publish();
  }

  remoteLevels(): RemoteLevel[] {
    const names = this.shownNames();
    const meter = this.context.audio()?.meter;
    return [...this.voices.values()].map((record) => ({
      identity: record.identity,
      name: names.get(record.identity) ?? null,
      level: meter?.level(record.identity) ?? 0,
      distM: record.lastDistM,
      gain: record.lastGain,
      direction: record.lastDirection,
      azimuthDeg: record.lastAzimuth,
    }));
  }

  nearbyPlayers(): NearbyPlayer[] {
    return nearbyPlayers({
      members: this.interest.members,
      localSteamId: this.localSteamId,
      positions: this.where,
      names: this.shownNames(),
      volumeOf: (id) => this.getPlayerVolume(id),
      hasAudio: (id) => this.voices.has(id),
      talking: (id) => this.inHearingRange(id) && !!this.context.audio()?.meter?.isTalking(id),
    });
  }

  /** Remote audio publications actually received (not merely wanted). */
  subscribedCount(): number {
    return countAudioSubscriptions(this.context.room.remoteParticipants.values());
  }

  /** Tells the screen the nearby list, the subscription count and the hearers as they are now. */
  private publish(): void {
    const inRoom = new Set(this.context.room.remoteParticipants.keys());
    this.context.state.set({
      nearby: this.nearbyPlayers(),
      subscribed: this.subscribedCount(),
      hearers: countHearers(this.localSteamId, this.where, inRoom),
      whisperHearers: [...this.audience.whisperListeners].filter((id) => inRoom.has(id)).length,
    });
    // The microphone wakes at the interest set's outer edge, before the listener subscribes.
    const inReach = countHearers(this.localSteamId, this.where, inRoom, INTEREST_EXIT_M) > 0;
    if (inReach !== this.listenersInReach) {
      this.listenersInReach = inReach;
      this.context.listenersNear(inReach);
    }
  }

  private inHearingRange(identity: string): boolean {
    const distM = this.voices.get(identity)?.lastDistM ?? null;
    return distM !== null && distM < MAX_HEAR_M;
  }

  /** The players of both lists (the nearby list and the received voices) are told apart. */
  private shownNames(): Map<string, string> {
    const onScreen = [...this.interest.members, ...this.voices.keys()];
    return this.playerNames.shown(onScreen, this.localSteamId);
  }
}
