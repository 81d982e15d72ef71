import type { PttMode } from '../services/settings';

export interface PttModeOptions {
  mode: PttMode;
  /** Hold mode: how long the microphone stays open after the key's release (ms). */
  releaseDelayMs: number;
}

export interface PttModeDeps {
  /** Opens or closes the microphone; called only when that changes. */
  setOpen(open: boolean): void;
  schedule(run: () => void, ms: number): unknown;
  cancel(handle: unknown): void;
}

/**
 * Turns the push-to-talk key's presses and releases into the microphone opening and closing.
 * Hold: open while the key is down, closed `releaseDelayMs` after its release (a press in that
 * time keeps it open), so the last syllable is not cut. Toggle: each press opens or closes it;
 * releases do nothing.
 */
export class PttModeGate {
  private open = false;
  private pendingClose: unknown = null;

  constructor(
    private readonly options: PttModeOptions,
    private readonly deps: PttModeDeps,
  ) {}

  press(): void {
    this.cancelClose();
    if (this.options.mode === 'toggle') this.set(!this.open);
    else this.set(true);
  }

  release(): void {
    if (this.options.mode === 'toggle' || !this.open) return;
    const delay = Math.max(0, this.options.releaseDelayMs);
    if (delay === 0) {
      this.set(false);
      return;
    }
    this.cancelClose();
    this.pendingClose = this.deps.schedule(() => {
      this.pendingClose = null;
      this.set(false);
    }, delay);
  }

  /** Forgets everything without calling back: the owner closes the microphone itself. */
  dispose(): void {
    this.cancelClose();
    this.open = false;
  }

  isOpen(): boolean {
    return this.open;
  }

  private set(open: boolean): void {
    if (open === this.open) return;
    this.open = open;
    this.deps.setOpen(open);
  }

  private cancelClose(): void {
    if (this.pendingClose === null) return;
    this.deps.cancel(this.pendingClose);
    this.pendingClose = null;
  }
}
