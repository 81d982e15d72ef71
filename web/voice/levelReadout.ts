import type { VoiceState } from './voiceState';
import type { RemoteLevel } from './voiceTypes';

/**
 * The debug read-out of remote levels. While it is off the levels are neither measured nor
 * renewed, so the store does not change ten times a second for a read-out nobody sees; while it
 * is on, the voice meter's posts renew it (at most ten a second, only when a level changed).
 */
export class LevelReadout {
  private on = false;

  constructor(
    private readonly state: VoiceState,
    private readonly levels: () => RemoteLevel[],
    private readonly measure: (on: boolean) => void,
  ) {}

  get shown(): boolean {
    return this.on;
  }

  setShown(on: boolean): void {
    this.on = on;
    this.measure(on);
    if (!on) this.state.set({ remoteLevels: [] });
  }

  /** New levels were posted, or a voice went (its row goes at once). */
  renew(): void {
    if (this.on) this.state.set({ remoteLevels: this.levels() });
  }
}
