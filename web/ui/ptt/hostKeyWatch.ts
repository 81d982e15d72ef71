import { PTT_OK, type PttBindingStatus } from './pttTexts';

export interface HostKeyHandlers {
  onDown(): void;
  onUp(): void;
  /** How the binding stands: armed, or its watch lost for a while and back. */
  onStatus?(status: PttBindingStatus): void;
}

export type Unbind = () => void;

/**
 * One key slot of the host's system-wide watch: the commands that arm and disarm it and the
 * event that reports its presses. The host watches one shortcut per slot, so each slot counts
 * its own armings: a binding whose arming finished late must not disarm a newer binding's watch
 * of the same slot, and the other slot's binding is no business of it.
 */
export class HostKeySlot {
  private latestArmRequest = 0;

  constructor(
    readonly setCommand: 'set_ptt_passthrough' | 'set_whisper_passthrough',
    readonly clearCommand: 'clear_ptt_passthrough' | 'clear_whisper_passthrough',
    readonly stateEvent: 'ptt-state' | 'whisper-state',
  ) {}

  /** Arms the slot with `shortcut` and follows its events until unbound; rejects when refused. */
  async bind(shortcut: string, handlers: HostKeyHandlers): Promise<Unbind> {
    const [{ invoke }, { listen }] = await Promise.all([
      import('../../host/core'),
      import('../../host/event'),
    ]);
    const request = ++this.latestArmRequest;
    await invoke<null>(this.setCommand, { shortcut });
    let unbound = false;
    const stopListening = await listen<{ state?: unknown }>(this.stateEvent, (event) => {
      if (unbound) return;
      const state = event.payload?.state;
      if (state === 'Pressed') handlers.onDown();
      else if (state === 'Released') handlers.onUp();
    });
    // The watch is shared by both slots: its health concerns either binding.
    const stopWatching = await listen<{ status?: unknown }>('ptt-hook', (event) => {
      if (unbound) return;
      const status = event.payload?.status;
      if (status === 'lost') handlers.onStatus?.({ kind: 'lost', shortcut });
      else if (status === 'rearmed') handlers.onStatus?.(PTT_OK);
    }).catch(() => () => undefined);
    handlers.onStatus?.(PTT_OK);
    return () => {
      if (unbound) return;
      unbound = true;
      stopListening();
      stopWatching();
      if (request === this.latestArmRequest) {
        void invoke<null>(this.clearCommand).catch(() => undefined);
      }
    };
  }
}

export const pushToTalkSlot = new HostKeySlot(
  'set_ptt_passthrough',
  'clear_ptt_passthrough',
  'ptt-state',
);
export const whisperSlot = new HostKeySlot(
  'set_whisper_passthrough',
  'clear_whisper_passthrough',
  'whisper-state',
);
