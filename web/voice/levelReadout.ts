import type { VoiceState } from './voiceState';
import type { RemoteLevel } from './voiceTypes';

/** How often the debug read-out of remote levels is renewed, on the audio clock (ms). */
const REMOTE_LEVELS_MS = 100;

/**
 * The debug read-out of remote levels. While it is off nothing renews it, so the store does not
 * change ten times a second for a read-out nobody sees.
 */
export class LevelReadout {
  private lastAt = Number.NEGATIVE_INFINITY;
  private shown = false;

  constructor(
    private readonly state: VoiceState,
    private readonly levels: () => RemoteLevel[],
  ) {}

  setShown(on: boolean): void {
    this.shown = on;
    if (!on) this.state.set({ remoteLevels: [] });
  }

  /** A voice went: the read-out loses its row at once. */
  renew(): void {
    if (this.shown) this.state.set({ remoteLevels: this.levels() });
  }

  /** A level reading at `at` ms; the read-out is renewed at most every 100 ms. */
  sampled(at: number): void {
    if (!this.shown || at - this.lastAt < REMOTE_LEVELS_MS) return;
    this.lastAt = at;
    this.state.set({ remoteLevels: this.levels() });
  }
}
