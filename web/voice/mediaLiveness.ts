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

/** Nothing at all received for this long: the link is dead. */
export const LINK_SILENT_MS = 3000;
/** A player the voice server hears talking, and nothing of their voice arrives for this long. */
export const TALKER_SILENT_MS = 2000;

const DEAD_ICE = new Set(['disconnected', 'failed']);

/**
 * Feeds on readings and answers whether media is dead. A dead link comes back to life only when
 * bytes arrive again, ICE is not down, and every talker's voice arrives.
 */
export class MediaLiveness {
  private bytes = -1;
  private bytesAt = 0;
  /** Per received voice: packets at the last reading, and when they last grew or it was quiet. */
  private readonly voices = new Map<string, { packets: number; at: number; speaking: boolean }>();

  /** True when media is dead at this reading. */
  sample(s: MediaSample): boolean {
    if (s.bytesReceived !== this.bytes) {
      this.bytes = s.bytesReceived;
      this.bytesAt = s.at;
    }
    const linkSilent = s.at - this.bytesAt >= LINK_SILENT_MS;
    const iceDown = s.iceStates.some((state) => DEAD_ICE.has(state));
    return linkSilent || iceDown || this.talkerUnheard(s);
  }

  /** Starts afresh, as after a new connection. */
  reset(): void {
    this.bytes = -1;
    this.voices.clear();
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
