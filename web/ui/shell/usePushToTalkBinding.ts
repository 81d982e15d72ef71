import { useEffect, useRef, useState } from 'react';
import type { ClientSettings } from '../../services/settings';
import { playPttCue } from '../../voice/pttCues';
import { PttModeGate } from '../../voice/pttMode';
import { PTT_OK, type PttBindingStatus } from '../ptt';
import type { ShellDeps } from './deps';

export type PttChoices = Pick<
  ClientSettings,
  'pttShortcut' | 'pttMode' | 'pttReleaseDelayMs' | 'pttSoundCues'
>;

/**
 * While voice is connected the push-to-talk shortcut is bound; a changed shortcut or mode is
 * bound anew at once. The key's presses and releases go through the hold/toggle gate, which
 * opens and closes talking. Releasing a binding also releases talking, since neither the host
 * nor the binding sends a release when a binding ends. A binding still being set up when it is
 * let go is released as soon as it is ready. Returns how the binding stands.
 */
export function usePushToTalkBinding(
  deps: ShellDeps,
  voiceConnected: boolean,
  choices: PttChoices,
  holdToTalk: (held: boolean) => Promise<void>,
): PttBindingStatus {
  const holdRef = useRef(holdToTalk);
  useEffect(() => {
    holdRef.current = holdToTalk;
  }, [holdToTalk]);
  const [status, setStatus] = useState<PttBindingStatus>(PTT_OK);
  const { pttShortcut: shortcut, pttMode: mode, pttReleaseDelayMs, pttSoundCues: cues } = choices;

  useEffect(() => {
    if (!voiceConnected) return;
    let released = false;
    let unbind: (() => void) | null = null;
    const gate = new PttModeGate(
      { mode, releaseDelayMs: pttReleaseDelayMs },
      {
        setOpen: (open) => {
          if (cues) playPttCue(open);
          void holdRef.current(open);
        },
        schedule: (run, ms) => setTimeout(run, ms),
        cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
      },
    );
    void deps
      .bindPushToTalk(shortcut, {
        onDown: () => gate.press(),
        onUp: () => gate.release(),
        onStatus: (next) => {
          if (!released) setStatus(next);
        },
      })
      .then((u) => {
        if (released) u();
        else unbind = u;
      });
    return () => {
      released = true;
      gate.dispose();
      unbind?.();
      void holdRef.current(false);
    };
  }, [deps, voiceConnected, shortcut, mode, pttReleaseDelayMs, cues]);

  // Unbound, nothing is refused or lost: the page's own check of the stored key speaks then.
  return voiceConnected ? status : PTT_OK;
}
