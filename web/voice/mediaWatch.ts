import { MediaLiveness, type MediaSample } from './mediaLiveness';
import type { VoiceLinkEvent } from './voiceTypes';

/** How often the media connection is read: a timer, so a hidden window is watched the same. */
export const MEDIA_SAMPLE_MS = 500;
/**
 * While media is dead, fresh ICE is asked for this often. Each restart starts new checks on both
 * ends, so sound is back within about this long once the network lets packets through again; a
 * connection attempt that began while it was still blocked may not recover before it times out.
 */
export const ICE_RESTART_EVERY_MS = 4000;
/**
 * Media dead this long although ICE was restarted again and again: something the restarts cannot
 * mend (the voice server lost its side of the connection, the SDK is stuck), so the room is given
 * up and joined anew.
 */
export const MEDIA_REJOIN_MS = 30_000;

/** What the watch needs of the session. */
export interface MediaWatchContext {
  startTimer(callback: () => void, ms: number): () => void;
  now(): number;
  /** A reading, or null while there is nothing to judge (not connected, the SDK reconnecting). */
  read(at: number): Promise<MediaSample | null>;
  restartIce(): Promise<void>;
  link(event: VoiceLinkEvent): void;
}

/**
 * Watches that media flows while the room counts as connected. Dead media is told at once
 * ("media-lost"), mended by ICE restarts on the same connection, and after `MEDIA_REJOIN_MS`
 * handed to the owner as a dropped room, which it joins anew. "media-back" when it flows again.
 */
export class MediaWatch {
  private readonly liveness = new MediaLiveness();
  private deadSince: number | null = null;
  private lastRestart = Number.NEGATIVE_INFINITY;
  private reading = false;
  private stopTimer: (() => void) | null = null;

  constructor(private readonly context: MediaWatchContext) {}

  start(): void {
    this.stopTimer ??= this.context.startTimer(() => void this.tick(), MEDIA_SAMPLE_MS);
  }

  stop(): void {
    this.stopTimer?.();
    this.stopTimer = null;
  }

  /** Judges one reading; the timer calls it through `tick`. */
  judge(sample: MediaSample | null): void {
    if (!this.stopTimer) return;
    if (!sample) {
      // The SDK's own reconnect is under way and the screen says so. Whether media was dead
      // before is kept: the rebuilt connection has to show it flows before anything says so.
      this.liveness.reset();
      return;
    }
    const liveness = this.liveness.sample(sample);
    if (liveness === 'dead') this.dead(sample.at);
    else if (liveness === 'alive') this.alive();
  }

  private async tick(): Promise<void> {
    // A reading that takes longer than the period (a starved machine) is not stacked up.
    if (this.reading) return;
    this.reading = true;
    try {
      this.judge(await this.context.read(this.context.now()).catch(() => null));
    } finally {
      this.reading = false;
    }
  }

  private dead(at: number): void {
    if (this.deadSince === null) {
      this.deadSince = at;
      this.context.link({ kind: 'media-lost' });
    }
    if (at - this.deadSince >= MEDIA_REJOIN_MS) {
      this.stop();
      this.context.link({ kind: 'dropped', reason: 'MEDIA_DEAD' });
      return;
    }
    if (at - this.lastRestart >= ICE_RESTART_EVERY_MS) {
      this.lastRestart = at;
      void this.context.restartIce().catch(() => undefined);
    }
  }

  private alive(): void {
    if (this.deadSince === null) return;
    this.deadSince = null;
    this.lastRestart = Number.NEGATIVE_INFINITY;
    this.context.link({ kind: 'media-back' });
  }
}
