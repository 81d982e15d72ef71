import { useEffect, useState, type RefObject } from 'react';
import type { ClientSettings } from '../../services/settings';
import { playPttCue } from '../../voice/pttCues';
import { PttModeGate } from '../../voice/pttMode';
import { bindWhisperKey } from '../ptt';
import type { VoiceSessionApi } from '../voice';

export type WhisperChoices = Pick<
  ClientSettings,
  'whisperShortcut' | 'pttReleaseDelayMs' | 'pttSoundCues'
>;

/**
 * The whisper key, bound while voice is connected and held like the push-to-talk key (with its
 * release delay and tones). Inside the desktop host the host watches it system-wide beside the
 * push-to-talk key; elsewhere, or when the host refuses it, this window does. Letting the binding
 * go lets the whisper key go. Returns whether the host refused it, leaving it to this window.
 */
export function useWhisperKey(
  sessionRef: RefObject<() => VoiceSessionApi | null>,
  voiceConnected: boolean,
  choices: WhisperChoices,
  failed: (e: unknown) => void,
): boolean {
  const [keyInWindowOnly, setKeyInWindowOnly] = useState(false);
  const { whisperShortcut: shortcut, pttReleaseDelayMs, pttSoundCues: cues } = choices;
  useEffect(() => {
    if (!voiceConnected || shortcut === '') return;
    let released = false;
    let unbind: (() => void) | null = null;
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
    void bindWhisperKey(shortcut, {
      onDown: () => gate.press(),
      onUp: () => gate.release(),
    }).then((binding) => {
      // A binding still being set up when it is let go is released as soon as it is ready.
      if (released) return binding.unbind();
      unbind = binding.unbind;
      setKeyInWindowOnly(!binding.watchedByHost);
    });
    return () => {
      released = true;
      unbind?.();
      gate.dispose();
      void hold(false);
    };
  }, [sessionRef, voiceConnected, shortcut, pttReleaseDelayMs, cues, failed]);
  return keyInWindowOnly;
}
