import { useMemo, useState, type RefObject } from 'react';
import type { BackendUser } from '../../services/api';
import type { ClientSettings } from '../../services/settings';
import type { WorldPlayer } from '../../services/world';
import type { ShellDeps } from './deps';
import type { SettingsStore } from './settingsStore';
import { useDeviceFallback } from './useDeviceFallback';
import { usePushToTalkBinding } from './usePushToTalkBinding';
import { useSignIn } from './useSignIn';
import type { useTestSpeaker } from './useTestSpeaker';
import { useVoice, voiceScreen } from './useVoice';
import { useWhisper, WhisperToggle } from './useWhisper';

/** The shell's own records, each with one writer. */
export interface ShellParts {
  store: SettingsStore;
  settings: ClientSettings;
  user: BackendUser | null;
  setUser: (user: BackendUser | null) => void;
  userRef: Readonly<RefObject<BackendUser | null>>;
  playersRef: RefObject<readonly WorldPlayer[]>;
  /** Reached only through this, since they are made after voice. */
  lateRef: RefObject<{
    fallback: () => { microphone: boolean; output: boolean };
    expire: () => void;
  }>;
  /** The backend refused the token somewhere: sign out. */
  onUnauthorized: () => void;
}

/** Voice with what keeps it running: the sign-in check, the key binding, device fallback. */
export function useShellVoice(
  deps: ShellDeps,
  parts: ShellParts,
  speaker: ReturnType<typeof useTestSpeaker>,
) {
  const { store, settings, userRef, playersRef, lateRef, setUser, onUnauthorized } = parts;
  const { setSpeakerOn } = speaker;
  const [whisperToggle] = useState(() => new WhisperToggle());
  const voice = useVoice({
    deps,
    settings: store.getSnapshot,
    user: () => userRef.current,
    players: () => playersRef.current,
    fallback: () => lateRef.current.fallback(),
    onConnected: () => setSpeakerOn(false),
    onUnauthorized: () => lateRef.current.expire(),
    talkRange: () => ({
      whisper: whisperToggle.getSnapshot(),
      whisperRangeM: store.getSnapshot().whisperRangeM,
    }),
  });
  const { connection } = voice;
  const screen = voiceScreen(voice, settings.talkMode);
  const pttStatus = usePushToTalkBinding(
    deps,
    screen.voiceConnected,
    settings,
    connection.holdToTalk,
  );
  const whisper = useWhisper(
    whisperToggle,
    () => connection.session,
    screen.voiceConnected,
    settings,
    (message) => connection.setError(message),
  );
  const { offline } = useSignIn(deps, setUser, onUnauthorized);
  const devices = useDeviceFallback(
    deps,
    useMemo(
      () => ({
        settings: store.getSnapshot,
        replaceSettings: (next: ClientSettings) => store.replace(next),
        session: () => connection.session,
        onError: (message: string) => connection.setError(message),
      }),
      [store, connection],
    ),
    screen.voiceConnected,
  );
  return { voice, screen, devices, offline, pttStatus, whisper };
}
