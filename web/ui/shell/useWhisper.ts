import { useCallback, useEffect, useRef, useSyncExternalStore } from 'react';
import type { ClientSettings } from '../../services/settings';
import { failureText } from '../../services/failures';
import { playPttCue } from '../../voice/pttCues';
import { PttModeGate } from '../../voice/pttMode';
import { bindInWindow } from '../ptt';
import type { VoiceSessionApi } from '../voice';

/**
 * The whisper toggle of the main screen. It is not stored: it holds while the program runs, also
 * across a room joined anew, whose session starts whispering before it publishes anything.
 */
export class WhisperToggle {
  private on = false;
  private readonly listeners = new Set<() => void>();

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  readonly getSnapshot = (): boolean => this.on;

  set(on: boolean): void {
    if (on === this.on) return;
    this.on = on;
    for (const listener of [...this.listeners]) listener();
  }
}

export type WhisperChoices = Pick<
  ClientSettings,
  'whisperShortcut' | 'pttReleaseDelayMs' | 'pttSoundCues'
>;

/**
 * The toggle and the whisper key. The key is held like the push-to-talk key (with its release
 * delay and tones); it is watched in this window only, as the host watches one key, the
 * push-to-talk key. Letting the binding go lets the whisper key go.
 */
export function useWhisper(
  toggle: WhisperToggle,
  session: () => VoiceSessionApi | null,
  voiceConnected: boolean,
  choices: WhisperChoices,
  onError: (message: string) => void,
) {
  const whisperOn = useSyncExternalStore(toggle.subscribe, toggle.getSnapshot);
  const sessionRef = useRef(session);
  const errorRef = useRef(onError);
  useEffect(() => {
    sessionRef.current = session;
    errorRef.current = onError;
  }, [session, onError]);
  const failed = useCallback((e: unknown) => errorRef.current(failureText(e, 'talk')), []);

  const setWhisperOn = useCallback(
    (on: boolean) => {
      toggle.set(on);
      sessionRef.current()?.whisper.setWhisperOn(on).catch(failed);
    },
    [toggle, failed],
  );

  const { whisperShortcut: shortcut, pttReleaseDelayMs, pttSoundCues: cues } = choices;
  useEffect(() => {
    if (!voiceConnected || shortcut === '') return;
    const hold = (open: boolean) => sessionRef.current()?.whisper.setWhisperKey(open).catch(failed);
    const gate = new PttModeGate(
      { mode: 'hold', releaseDelayMs: pttReleaseDelayMs },
      {
        setOpen: (open) => {
          if (cues) playPttCue(open);
          void hold(open);
        },
        schedule: (run, ms) => setTimeout(run, ms),
        cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
      },
    );
    const unbind = bindInWindow(shortcut, {
      onDown: () => gate.press(),
      onUp: () => gate.release(),
    });
    return () => {
      unbind();
      gate.dispose();
      void hold(false);
    };
  }, [voiceConnected, shortcut, pttReleaseDelayMs, cues, failed]);

  return { whisperOn, setWhisperOn };
}
