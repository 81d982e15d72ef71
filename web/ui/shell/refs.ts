import { useLayoutEffect, useRef, type RefObject } from 'react';
import type { BackendUser } from '../../services/api';
import type { ClientSettings } from '../../services/settings';
import type { WorldPlayer } from '../../services/world';
import type { TestSpeakerApi, VoiceSessionApi } from '../voice/sessionApi';

/**
 * What the shell keeps without redrawing. Timers and callbacks read settings, debug flag and user
 * through these mirrors, never through values captured when they were set up.
 */
export interface ShellMemory {
  /** The settings as of the last redraw (or the last record made current). */
  settings: ClientSettings;
  user: BackendUser | null;
  session: VoiceSessionApi | null;
  latestPlayers: WorldPlayer[];
  speaker: TestSpeakerApi | null;
  /** Chosen devices that went away during a call: voice uses the system default instead. */
  deviceFallback: { microphone: boolean; output: boolean };
}

export type ShellRef = RefObject<ShellMemory>;

export function useShellMemory(settings: ClientSettings, user: BackendUser | null): ShellRef {
  const shellRef = useRef<ShellMemory>({
    settings,
    user,
    session: null,
    latestPlayers: [],
    speaker: null,
    deviceFallback: { microphone: false, output: false },
  });
  useLayoutEffect(() => {
    shellRef.current.settings = settings;
    shellRef.current.user = user;
  }, [settings, user]);
  return shellRef;
}
