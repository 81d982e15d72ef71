import { useCallback, useEffect, useRef, useSyncExternalStore } from 'react';
import { failureText } from '../../services/failures';
import type { VoiceSessionApi } from '../voice';
import { useWhisperKey, type WhisperChoices } from './useWhisperKey';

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

export type { WhisperChoices } from './useWhisperKey';

/**
 * The toggle and the whisper key (see useWhisperKey). `keyInWindowOnly` tells whether the host
 * refused the key, so that only this window watches it.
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

  const keyInWindowOnly = useWhisperKey(sessionRef, voiceConnected, choices, failed);
  return { whisperOn, setWhisperOn, keyInWindowOnly };
}
