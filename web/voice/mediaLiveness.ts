/**
 * Whether media still flows on the voice connection. The signal connection (a WebSocket over
 * TCP) can stay up while every media packet is lost — a network that drops UDP, a router that
 * changed the address — and then the room looks connected while nothing is heard. These readings
 * tell the difference.
 */

/** One reading of the media connection. */
export interface MediaSample {
  /** Page clock, ms. */
  at: number;
  /** Bytes received on every transport so far. A healthy link receives the server's ICE checks about every second even when nobody talks. */
  bytesReceived: number;
  /** ICE connection state of every peer connection. */
  iceStates: readonly string[];
  /** Every received voice: packets so far, and whether the voice server hears that player talk. */
  voices: readonly { id: string; packets: number; speaking: boolean }[];
}

/** Nothing at all received for this long: the link is dead (a healthy one receives every ~1 s). */
export const LINK_SILENT_MS = 2500;
/** A player the voice server hears talking, and nothing of their voice arrives for this long. */
export const TALKER_SILENT_MS = 1500;

const DEAD_ICE = new Set(['disconnected', 'failed']);

/** What one reading says: dead, alive, or nothing yet either way (just after a fresh start). */
export type Liveness = 'dead' | 'alive' | 'unsure';

/**
 * Feeds on readings and answers whether media is dead. A dead link comes back to life only when
 * bytes arrive again, ICE is not down, and every talker's voice arrives.
 */
export class MediaLiveness {
  /** Bytes at the last reading, or null before the first one since a start. */
  private bytes: number | null = null;
  private bytesAt = 0;
  /** Bytes have grown since the start: the link was seen alive. */
  private seenFlowing = false;
  /** Per received voice: packets at the last reading, and when they last grew or it was quiet. */
  private readonly voices = new Map<string, { packets: number; at: number; speaking: boolean }>();

  sample(s: MediaSample): Liveness {
    this.readBytes(s);
    const linkSilent = s.at - this.bytesAt >= LINK_SILENT_MS;
    const iceDown = s.iceStates.some((state) => DEAD_ICE.has(state));
    const talkerUnheard = this.talkerUnheard(s);
    if (linkSilent || iceDown || talkerUnheard) return 'dead';
    return this.seenFlowing ? 'alive' : 'unsure';
  }

  /** Starts afresh, as after the connection was rebuilt; nothing is known until bytes grow. */
  reset(): void {
    this.bytes = null;
    this.seenFlowing = false;
    this.voices.clear();
  }

  /**
   * Only growth counts: a counter that went down belongs to a rebuilt connection and is the new
   * baseline, not a sign of life.
   */
  private readBytes(s: MediaSample): void {
    const grew = this.bytes !== null && s.bytesReceived > this.bytes;
    if (this.bytes === null) this.bytesAt = s.at;
    if (grew) {
      this.bytesAt = s.at;
      this.seenFlowing = true;
    }
    this.bytes = s.bytesReceived;
  }

  private talkerUnheard(s: MediaSample): boolean {
    const seen = new Set<string>();
    let unheard = false;
    for (const voice of s.voices) {
      seen.add(voice.id);
      const last = this.voices.get(voice.id);
      // A quiet player sends nothing, so only talking time counts against the link.
      if (!last || voice.packets !== last.packets || !voice.speaking || !last.speaking) {
        this.voices.set(voice.id, { packets: voice.packets, at: s.at, speaking: voice.speaking });
        continue;
      }
      if (s.at - last.at >= TALKER_SILENT_MS) unheard = true;
    }
    for (const id of this.voices.keys()) if (!seen.has(id)) this.voices.delete(id);
    return unheard;
  }
}
