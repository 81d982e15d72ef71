import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { forgetToken, SESSION_EXPIRED, type BackendUser } from '../../services/api';
import { messageOf } from '../../services/errors';
import {
  clampVolume,
  loadSettings,
  saveSettings,
  type ClientSettings,
} from '../../services/settings';
import { useLogin } from '../../services/useLogin';
import type { WorldFrame } from '../../services/world';
import { buildSpeakerText, buildWorldText, WORLD_RECONNECTING } from '../debug/texts';
import { useUpdater } from '../update/useUpdater';
import type { ShellDeps } from './deps';
import { useShellMemory } from './refs';
import { useDeviceFallback } from './useDeviceFallback';
import { useSessionPolls } from './useSessionPolls';
import { useSignIn } from './useSignIn';
import { useWorldFeed } from './useWorldFeed';
import { usePushToTalkBinding } from './usePushToTalkBinding';
import { useTestSpeaker } from './useTestSpeaker';
import { useVoice } from './useVoice';

export const MIC_SWITCH_FAILED = 'mic switch failed';
export const OUTPUT_SWITCH_FAILED = 'Ausgabe konnte nicht gewechselt werden';

function store(settings: ClientSettings): void {
  try {
    saveSettings(settings);
  } catch (error) {
    // Storage refused the write: the change still holds for this run.
    console.warn('settings not saved:', error);
  }
}

/** All state and operations of the application shell. */
export function useShell(deps: ShellDeps) {
  const [settings, setSettings] = useState<ClientSettings>(loadSettings);
  const [user, setUser] = useState<BackendUser | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [worldText, setWorldText] = useState('—');
  const [playersInFrame, setPlayersInFrame] = useState<number | null>(null);
  const shellRef = useShellMemory(settings, user);
  const login = useLogin(useCallback((approved) => setUser(approved ?? null), []));
  const updater = useUpdater();
  const speaker = useTestSpeaker(deps, shellRef);
  const { setSpeakerOn, setSpeakerText } = speaker;

  /** Makes a record current, also for timers and callbacks before the next redraw. */
  const replaceSettings = useCallback(
    (next: ClientSettings) => {
      shellRef.current.settings = next;
      setSettings(next);
    },
    [shellRef],
  );
  // Set below, once voice exists; the hooks call it through this ref.
  const expireRef = useRef<() => void>(() => undefined);
  const onUnauthorized = useCallback(() => expireRef.current(), []);
  const voice = useVoice(
    deps,
    shellRef,
    useMemo(
      () => ({
        replaceSettings,
        onConnected: () => setSpeakerOn(false),
        onUnauthorized,
      }),
      [replaceSettings, setSpeakerOn, onUnauthorized],
    ),
  );
  const remoteLevels = useSessionPolls(shellRef, voice, settings.debug);
  const pttStatus = usePushToTalkBinding(deps, voice.voiceConnected, settings, voice.holdToTalk);
  const { offline } = useSignIn(deps, setUser, onUnauthorized);
  const devices = useDeviceFallback(deps, shellRef, voice.voiceConnected, voice.setError);

  const handleWorldFrame = useCallback(
    (frame: WorldFrame) => {
      const players = frame.players;
      shellRef.current.latestPlayers = players;
      const ownId = shellRef.current.user?.steam_id;
      const own = players.find((p) => p.steam_id === ownId);
      const session = shellRef.current.session;
      session?.updateWorld(players);
      const debug = shellRef.current.settings.debug;
      if (debug) {
        setPlayersInFrame(players.length);
        setWorldText(
          buildWorldText(players, ownId, session?.connected ? session.subscribedCount() : null),
        );
      }
      const testSpeaker = shellRef.current.speaker;
      if (own && testSpeaker?.active) {
        testSpeaker.updateListener(own.position);
        if (debug) setSpeakerText(buildSpeakerText(testSpeaker));
      }
    },
    [shellRef, setSpeakerText],
  );

  const world = useWorldFeed(
    deps,
    shellRef,
    user,
    useMemo(
      () => ({
        onFrame: handleWorldFrame,
        onError: () => {
          if (shellRef.current.settings.debug) setWorldText(WORLD_RECONNECTING);
        },
        onUnauthorized,
      }),
      [shellRef, handleWorldFrame, onUnauthorized],
    ),
  );

  useEffect(() => {
    const memory = shellRef.current;
    return () => {
      void memory.session?.disconnect().catch(() => undefined);
      memory.session = null;
    };
  }, [shellRef]);

  const { setError } = voice;
  const applySettings = useCallback(
    (next: ClientSettings) => {
      const previous = shellRef.current.settings;
      replaceSettings(next);
      store(next);
      const session = shellRef.current.session;
      session?.setSpatial3d(next.spatial3d);
      shellRef.current.speaker?.setSpatial3d(next.spatial3d);
      if (session) {
        session.setTalkMode(next.talkMode);
        session.setVadThreshold(next.vadThreshold);
        session.setMasterVolume(next.masterVolume);
        if (next.microphoneId !== previous.microphoneId) {
          devices.forget('microphone');
          session
            .setMicrophone(next.microphoneId)
            .catch((e: unknown) => setError(messageOf(e, MIC_SWITCH_FAILED)));
        }
        if (next.outputDeviceId !== previous.outputDeviceId) {
          devices.forget('output');
          session
            .setOutputDevice(next.outputDeviceId)
            .catch((e: unknown) => setError(messageOf(e, OUTPUT_SWITCH_FAILED)));
        }
      }
      if (!next.debug && shellRef.current.speaker?.active) speaker.stopSpeaker();
    },
    [shellRef, replaceSettings, setError, speaker, devices],
  );

  const { setNearby } = voice;
  const changePlayerVolume = useCallback(
    (steamId: string, value: number) => {
      const volume = clampVolume(value, 1);
      const session = shellRef.current.session;
      session?.setPlayerVolume(steamId, volume);
      const current = shellRef.current.settings;
      const next = { ...current, playerVolumes: { ...current.playerVolumes, [steamId]: volume } };
      replaceSettings(next);
      store(next);
      setNearby(session?.getNearbyPlayers() ?? []);
    },
    [shellRef, replaceSettings, setNearby],
  );

  const finishOnboarding = useCallback(
    (finished: ClientSettings) => {
      store(finished);
      replaceSettings(finished);
    },
    [replaceSettings],
  );

  const { disconnectVoice, setStatusText } = voice;
  const { showError: showLoginError } = login;
  const signOut = useCallback(() => {
    forgetToken();
    setUser(null);
    setStatusText(null);
    setError(null);
  }, [setStatusText, setError]);

  /** "Abmelden": voice down, the token revoked on the backend (whatever it answers), forgotten. */
  const logout = useCallback(async () => {
    if (!(await disconnectVoice())) return;
    await deps.logout().catch(() => undefined);
    signOut();
  }, [deps, disconnectVoice, signOut]);

  /** The backend refused the token: voice down whatever happens, login card with the reason. */
  const expire = useCallback(async () => {
    const disconnecting = disconnectVoice();
    signOut();
    showLoginError(SESSION_EXPIRED);
    if (!(await disconnecting)) {
      await shellRef.current.session?.disconnect().catch(() => undefined);
      shellRef.current.session = null;
    }
  }, [shellRef, disconnectVoice, signOut, showLoginError]);
  useEffect(() => {
    expireRef.current = () => void expire();
  }, [expire]);

  return {
    settings,
    pttStatus,
    user,
    login,
    updater,
    voice,
    speaker,
    remoteLevels,
    worldText,
    playersInFrame,
    offline,
    worldStale: world.stale,
    devices,
    settingsOpen,
    setSettingsOpen,
    applySettings,
    changePlayerVolume,
    finishOnboarding,
    logout,
  };
}

export type Shell = ReturnType<typeof useShell>;
