import type { VoiceSnapshot, VoiceStateSource } from '../../voice/voiceState';

/**
 * A session's state as the screen sees it while the tray mute may be on: never "talking" while
 * muted. Snapshots stay the same object until something changes, as `useSyncExternalStore` needs.
 */
export class MutedVoiceState implements VoiceStateSource {
  readonly #listeners = new Set<() => void>();
  #seen: VoiceSnapshot | null = null;
  #seenMuted = false;
  #shown: VoiceSnapshot | null = null;

  constructor(
    private readonly inner: VoiceStateSource,
    private readonly muted: () => boolean,
  ) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    const stop = this.inner.subscribe(listener);
    return () => {
      this.#listeners.delete(listener);
      stop();
    };
  };

  readonly getSnapshot = (): VoiceSnapshot => {
    const snapshot = this.inner.getSnapshot();
    const muted = this.muted();
    if (this.#shown === null || snapshot !== this.#seen || muted !== this.#seenMuted) {
      this.#seen = snapshot;
      this.#seenMuted = muted;
      this.#shown = muted && snapshot.talking ? { ...snapshot, talking: false } : snapshot;
    }
    return this.#shown;
  };

  /** The mute was switched: what the screen shows may differ now. */
  changed(): void {
    for (const listener of [...this.#listeners]) listener();
  }
}
