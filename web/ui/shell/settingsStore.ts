import { loadSettings, saveSettings, type ClientSettings } from '../../services/settings';

/**
 * The client settings while the client runs. Read from storage once, at start; from then on this
 * record is the truth, every change is saved at once and flows from here to the screen and the
 * voice session. Nothing reads storage behind it.
 */
export class SettingsStore {
  private record: ClientSettings;
  private readonly listeners = new Set<() => void>();

  constructor(initial: ClientSettings = loadSettings()) {
    this.record = initial;
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): ClientSettings => this.record;

  /** Makes `next` current and saves it. */
  replace(next: ClientSettings): void {
    this.record = next;
    try {
      saveSettings(next);
    } catch (error) {
      // Storage refused the write: the change still holds for this run.
      console.warn('settings not saved:', error);
    }
    for (const listener of [...this.listeners]) listener();
  }
}
