import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { BackendUser } from '../../services/api';
import { useLogin } from '../../services/useLogin';
import type { WorldPlayer } from '../../services/world';
import { useUpdater } from '../update';
import type { ShellDeps } from './deps';
import { SettingsStore } from './settingsStore';
import { useLatest } from './useLatest';
import { useShellSettings } from './useShellSettings';
import { useShellVoice, type ShellParts } from './useShellVoice';
import { useSignOut } from './useSignOut';
import { useTestSpeaker } from './useTestSpeaker';
import { useWorldFrames } from './useWorldFrames';

/** All state and operations of the application shell. */
export function useShell(deps: ShellDeps) {
  const parts = useShellParts();
  const { store, settings, user, setUser, userRef, playersRef, lateRef } = parts;
  const [settingsOpen, setSettingsOpen] = useState(false);
  const login = useLogin(useCallback((approved) => setUser(approved ?? null), [setUser]));
  const updater = useUpdater();
  const speaker = useTestSpeaker(deps, useSpeakerInputs(parts));
  const { voice, screen, devices, offline, pttStatus, whisper } = useShellVoice(
    deps,
    parts,
    speaker,
  );
  const { onUnauthorized } = parts;
  const { current: currentSpeaker, setSpeakerText } = speaker;
  const { connection } = voice;
  const world = useWorldFrames(
    deps,
    user,
    useMemo(
      () => ({
        settings: store.getSnapshot,
        user: userRef,
        session: () => connection.session,
        speaker: currentSpeaker,
        setSpeakerText,
        onUnauthorized,
      }),
      [store, userRef, connection, currentSpeaker, setSpeakerText, onUnauthorized],
    ),
    playersRef,
  );
  const { stopSpeaker } = speaker;
  const actions = useShellSettings(
    store,
    useMemo(
      () => ({
        session: () => connection.session,
        speaker: currentSpeaker,
        stopSpeaker,
        forgetFallback: devices.forget,
        onError: (message: string) => connection.setError(message),
      }),
      [connection, currentSpeaker, stopSpeaker, devices.forget],
    ),
  );
  const { logout, expire } = useSignOut(deps, connection, setUser, login.showError);
  useLateParts(lateRef, devices.fallback, expire);
  useEffect(() => () => void connection.drop(), [connection]);
  useEffect(() => connection.watchLevel(settingsOpen), [connection, settingsOpen]);

  return {
    ...{ settings, pttStatus, user, login, updater, speaker, offline, devices },
    ...{ settingsOpen, setSettingsOpen, logout, voice: screen, whisper },
    remoteLevels: screen.voiceConnected && settings.debug ? voice.view.session.remoteLevels : [],
    ...world,
    ...actions,
  };
}

/** Hands the parts made after voice to the callbacks that reach them through `lateRef`. */
function useLateParts(
  lateRef: ShellParts['lateRef'],
  fallback: () => { microphone: boolean; output: boolean },
  expire: () => Promise<void>,
) {
  useEffect(() => {
    lateRef.current = { fallback, expire: () => void expire() };
  }, [lateRef, fallback, expire]);
}

/** The shell's own records: settings, the signed-in user and the latest players. */
function useShellParts(): ShellParts {
  const [store] = useState(() => new SettingsStore());
  const settings = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const [user, setUser] = useState<BackendUser | null>(null);
  const userRef = useLatest(user);
  const playersRef = useRef<readonly WorldPlayer[]>([]);
  // Filled in once the parts they lead to exist.
  const lateRef = useRef({
    fallback: () => ({ microphone: false, output: false }),
    expire: () => {},
  });
  const [onUnauthorized] = useState(() => () => lateRef.current.expire());
  return { store, settings, user, setUser, userRef, playersRef, lateRef, onUnauthorized };
}

/** The test tone reads the local player's position and the panning choice when switched on. */
function useSpeakerInputs({ store, userRef, playersRef }: ShellParts) {
  return useMemo(
    () => ({
      ownPosition: () => {
        const ownId = userRef.current?.steam_id;
        return playersRef.current.find((p) => p.steam_id === ownId)?.position;
      },
      spatial3d: () => store.getSnapshot().spatial3d,
    }),
    [store, userRef, playersRef],
  );
}

export type Shell = ReturnType<typeof useShell>;
