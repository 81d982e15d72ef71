import { isDesktopHost } from '../../host/detect';
import { isUnauthorized, type BackendUser } from '../../services/api';
import { retryWithBackoff, type Retrier } from '../../services/backoff';
import { connectNoticeOf } from '../../services/connectFailure';
import { messageOf } from '../../services/errors';
import { connectFailureLine, failureText } from '../../services/failures';
import { micProcessingOf } from '../../services/micProcessing';
import { IDLE_VOICE } from '../../voice/voiceState';
import { connectDetails } from '../debug';
import type { VoiceLinkEvent, VoiceSessionApi } from '../voice';
import { START, type VoiceEnvironment, type VoiceView } from './voiceView';

/** How long the SDK may try to resume a room by itself before it is released and joined anew. */
export const RECONNECT_GRACE_MS = 15_000;

/**
 * Voice connection, talking and the user card's error line. Once connected, voice is wanted
 * until "Voice trennen", "Abmelden" or a refused token: a room that drops on its own is released
 * and joined again with a fresh voice token, after 1, 2, 4 and then every 8 s. The screen reads
 * it through `subscribe` and `getSnapshot`.
 */
export class VoiceConnection {
  private view = START;
  private readonly listeners = new Set<() => void>();
  private current: VoiceSessionApi | null = null;
  private unwatch: (() => void) | null = null;
  /** The session whose connect completed; only its room events count. */
  private live: VoiceSessionApi | null = null;
  /** Two presses before the screen redraws must still start one connection. */
  private connecting = false;
  private retrier: Retrier | null = null;
  private grace: ReturnType<typeof setTimeout> | undefined;
  /** The settings sheet, which shows the microphone's level, is open. */
  private levelWatched = false;
  /** The live session says no sound flows. */
  private mediaLost = false;

  constructor(private readonly env: VoiceEnvironment) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): VoiceView => this.view;

  /** The current session, connected or on its way. */
  get session(): VoiceSessionApi | null {
    return this.current;
  }

  setError(error: string | null): void {
    this.update({ error });
  }

  /** The microphone's level is on screen, or no longer: this and every later session hear of it. */
  watchLevel(on: boolean): void {
    this.levelWatched = on;
    this.current?.setLevelWatched(on);
  }

  /** Error line and status text cleared (signing out). */
  clearMessages(): void {
    this.update({ error: null, connectFailed: false, statusText: null });
  }

  /** In debug mode the status line shows `text`. */
  readonly debugStatus = (text: string): void => {
    if (this.env.settings().debug) this.update({ statusText: text });
  };

  /** "Voice verbinden". */
  async connect(): Promise<void> {
    const user = this.env.user();
    if (!user || this.connecting) return;
    this.connecting = true;
    this.update({ busy: true, statusText: null, error: null, connectFailed: false });
    let created: VoiceSessionApi | null = null;
    try {
      if (this.current) await this.current.disconnect();
      created = await this.createSession();
      const { token, settings } = await this.join(created, user);
      if (this.current !== created) {
        // "Abmelden" during the connect already let go of this session: do not bring it back.
        await created.disconnect().catch(() => undefined);
        return;
      }
      this.goLive(created);
      this.env.onConnected();
      if (settings.debug) {
        const details = connectDetails(token, settings, isDesktopHost());
        this.update({ statusText: (this.view.statusText ?? '') + details });
      }
    } catch (failure) {
      await this.connectFailed(created, failure);
    } finally {
      this.connecting = false;
      this.update({ busy: false });
    }
  }

  /** Push-to-talk pressed or released. */
  readonly holdToTalk = async (held: boolean): Promise<void> => {
    this.update({ keyHeld: held });
    const session = this.current;
    if (!session) return;
    try {
      await session.setPttHeld(held);
    } catch (failure) {
      this.update({ error: failureText(failure, 'talk') });
      this.debugStatus(messageOf(failure, 'MIC_ERROR'));
    }
  };

  /**
   * True when voice is down afterwards; a failing session stays current and connected. Stops
   * any rejoining at once, whatever else happens.
   */
  async disconnect(): Promise<boolean> {
    this.stopRetrying();
    this.endGrace();
    this.live = null;
    this.connecting = true;
    this.update({ linkLost: false, mediaLost: false, busy: true });
    try {
      await this.holdToTalk(false);
      if (this.current) await this.current.disconnect();
      this.setSession(null);
      this.update({ voiceConnected: false, error: null, connectFailed: false, statusText: null });
      return true;
    } catch {
      return false;
    } finally {
      this.connecting = false;
      this.update({ busy: false });
    }
  }

  /** Lets go of the session whatever its state (a refused token, the shell going away). */
  async drop(): Promise<void> {
    const session = this.current;
    this.setSession(null);
    await session?.disconnect().catch(() => undefined);
  }

  /** The shell goes away: no retry or grace timer may outlive it. */
  dispose(): void {
    this.stopRetrying();
    this.endGrace();
  }

  private update(change: Partial<VoiceView>): void {
    const view = this.view as unknown as Record<string, unknown>;
    if (Object.entries(change).every(([key, value]) => view[key] === value)) return;
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private setSession(session: VoiceSessionApi | null): void {
    if (this.current === session) return;
    this.unwatch?.();
    this.unwatch = null;
    this.current = session;
    if (session) {
      const state = session.state;
      this.unwatch = state.subscribe(() => this.update({ session: state.getSnapshot() }));
    }
    this.update({ session: session?.state.getSnapshot() ?? IDLE_VOICE });
  }

  private async createSession(): Promise<VoiceSessionApi> {
    const created = await this.env.deps.createVoiceSession(this.debugStatus);
    this.setSession(created);
    created.watchLink((event) => this.onLink(created, event));
    return created;
  }

  /** Fresh voice token, the current settings, connect; resolves with both for read-outs. */
  private async join(session: VoiceSessionApi, user: BackendUser) {
    const token = await this.env.deps.fetchVoiceToken();
    const settings = this.env.settings();
    const fallback = this.env.fallback();
    session.setLevelReadout(settings.debug);
    session.setLevelWatched(this.levelWatched);
    await session.connect(token.url, token.token, user.steam_id, {
      spatial3d: settings.spatial3d,
      // A device that went away during an earlier call stays replaced by the default.
      microphoneId: fallback.microphone ? '' : settings.microphoneId,
      outputDeviceId: fallback.output ? '' : settings.outputDeviceId,
      talkMode: settings.talkMode,
      vadThreshold: settings.vadThreshold,
      masterVolume: settings.masterVolume,
      playerVolumes: settings.playerVolumes,
      ...micProcessingOf(settings),
      ...this.env.talkRange(),
    });
    return { token, settings };
  }

  private async connectFailed(created: VoiceSessionApi | null, failure: unknown): Promise<void> {
    this.update({ voiceConnected: false });
    if (created) await created.disconnect().catch(() => undefined);
    this.setSession(null);
    const error = connectFailureLine(failure);
    this.update({ error, connectFailed: true, connectNotice: connectNoticeOf(failure) });
    this.debugStatus(messageOf(failure, 'VOICE_CONNECT_FAILED'));
    if (isUnauthorized(failure)) this.env.onUnauthorized();
  }

  private goLive(session: VoiceSessionApi): void {
    if (this.live !== session) this.mediaLost = false;
    this.live = session;
    session.updateWorld(this.env.players());
    // A room the SDK got back may still carry no sound: the session says when it flows again.
    this.update({ linkLost: false, mediaLost: this.mediaLost, voiceConnected: !this.mediaLost });
  }

  /** One try of getting a dropped room back; true when done (joined, or no longer wanted). */
  private readonly rejoin = async (wanted: () => boolean): Promise<boolean> => {
    const user = this.env.user();
    if (!user || !wanted()) return true;
    let created: VoiceSessionApi | null = null;
    try {
      created = await this.env.deps.createVoiceSession(this.debugStatus);
      if (!wanted()) return true;
      this.setSession(created);
      const session = created;
      session.watchLink((event) => this.onLink(session, event));
      await this.join(session, user);
      // Whoever holds the current session releases it: "Voice trennen" took it over.
      if (this.current !== session) {
        await session.disconnect().catch(() => undefined);
        return true;
      }
      if (!wanted()) return true;
      this.retrier = null;
      this.goLive(session);
      return true;
    } catch (failure) {
      return this.rejoinFailed(created, failure, wanted);
    }
  };

  private async rejoinFailed(
    created: VoiceSessionApi | null,
    failure: unknown,
    wanted: () => boolean,
  ): Promise<boolean> {
    if (!wanted()) return true;
    if (created) await created.disconnect().catch(() => undefined);
    if (this.current === created) this.setSession(null);
    this.debugStatus(messageOf(failure, 'VOICE_CONNECT_FAILED'));
    if (!isUnauthorized(failure)) return false;
    this.env.onUnauthorized();
    return true;
  }

  private onLink(session: VoiceSessionApi, event: VoiceLinkEvent): void {
    if (this.live !== session) return;
    if (event.kind === 'reconnected') {
      this.endGrace();
      this.goLive(session);
      return;
    }
    if (event.kind === 'media-lost' || event.kind === 'media-back') {
      // The room is up but sound stopped, or flows again: not "connected" while nothing arrives.
      this.mediaLost = event.kind === 'media-lost';
      const { mediaLost } = this;
      if (!this.view.linkLost) this.update({ voiceConnected: !mediaLost, mediaLost });
      return;
    }
    this.update({ voiceConnected: false, linkLost: true, mediaLost: false });
    if (event.kind === 'reconnecting') {
      // The SDK's own tries can run on for a minute (longer after a suspended process); past
      // the grace the room counts as dropped and a fresh join takes over.
      this.grace ??= setTimeout(() => {
        this.grace = undefined;
        this.onLink(session, { kind: 'dropped', reason: 'RECONNECT_TIMEOUT' });
      }, RECONNECT_GRACE_MS);
      return;
    }
    this.endGrace();
    this.debugStatus(`Voice dropped (${event.reason}); rejoining`);
    this.live = null;
    if (this.current === session) this.setSession(null);
    void session.disconnect().catch(() => undefined);
    this.stopRetrying();
    this.retrier = retryWithBackoff(this.rejoin);
  }

  private stopRetrying(): void {
    this.retrier?.cancel();
    this.retrier = null;
  }

  private endGrace(): void {
    clearTimeout(this.grace);
    this.grace = undefined;
  }
}
