import { useCallback, useRef, useState } from 'react';
import { isDesktopHost } from '../../host/detect';
import { messageOf } from '../../services/errors';
import { loadSettings, type ClientSettings } from '../../services/settings';
import { connectDetails } from '../debug/texts';
import type { NearbyPlayer, VoiceSessionApi } from '../voice/sessionApi';
import type { ShellDeps } from './deps';
import type { ShellRef } from './refs';

export const VOICE_CONNECT_FAILED = 'voice connect failed';
export const MIC_ERROR = 'mic error';

/** Voice connection, talking and the user card's error line. */
export function useVoice(
  deps: ShellDeps,
  shellRef: ShellRef,
  replaceSettings: (next: ClientSettings) => void,
  onConnected: () => void,
) {
  const [voiceConnected, setVoiceConnected] = useState(false);
  const [busy, setBusy] = useState(false);
  const [talking, setTalking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [nearby, setNearby] = useState<NearbyPlayer[]>([]);
  const [localLevel, setLocalLevel] = useState(0);
  // The guard is a ref: two presses within one redraw must still start one connection.
  const busyRef = useRef(false);

  const debugStatus = useCallback(
    (text: string) => {
      if (shellRef.current.settings.debug) setStatusText(text);
    },
    [shellRef],
  );

  const connectVoice = useCallback(async () => {
    const user = shellRef.current.user;
    if (!user || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setStatusText(null);
    setError(null);
    let created: VoiceSessionApi | null = null;
    try {
      if (shellRef.current.session) await shellRef.current.session.disconnect();
      created = await deps.createVoiceSession(debugStatus);
      shellRef.current.session = created;
      const token = await deps.fetchVoiceToken();
      const loaded = loadSettings();
      replaceSettings(loaded);
      await created.connect(token.url, token.token, user.steam_id, {
        spatial3d: loaded.spatial3d,
        microphoneId: loaded.microphoneId,
        outputDeviceId: loaded.outputDeviceId,
        talkMode: loaded.talkMode,
        vadThreshold: loaded.vadThreshold,
        masterVolume: loaded.masterVolume,
        playerVolumes: loaded.playerVolumes,
      });
      if (shellRef.current.session !== created) {
        // "Abmelden" during the connect already let go of this session: do not bring it back.
        await created.disconnect().catch(() => undefined);
        return;
      }
      created.updateWorld(shellRef.current.latestPlayers);
      setVoiceConnected(true);
      onConnected();
      if (loaded.debug) {
        const details = connectDetails(token, loaded, isDesktopHost());
        setStatusText((text) => (text ?? '') + details);
      }
    } catch (failure) {
      setVoiceConnected(false);
      if (created) await created.disconnect().catch(() => undefined);
      shellRef.current.session = null;
      const message = messageOf(failure, VOICE_CONNECT_FAILED);
      setError(message);
      debugStatus(message);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, [deps, shellRef, replaceSettings, onConnected, debugStatus]);

  const holdToTalk = useCallback(
    async (held: boolean) => {
      setTalking(held);
      const session = shellRef.current.session;
      if (!session) return;
      try {
        await session.setPttHeld(held);
      } catch (failure) {
        const message = messageOf(failure, MIC_ERROR);
        setError(message);
        debugStatus(message);
      }
    },
    [shellRef, debugStatus],
  );

  /** True when voice is down afterwards; a failing session stays current and connected. */
  const disconnectVoice = useCallback(async (): Promise<boolean> => {
    busyRef.current = true;
    setBusy(true);
    try {
      await holdToTalk(false);
      const session = shellRef.current.session;
      if (session) await session.disconnect();
      shellRef.current.session = null;
      setVoiceConnected(false);
      setError(null);
      setStatusText(null);
      setNearby([]);
      setLocalLevel(0);
      return true;
    } catch {
      return false;
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, [shellRef, holdToTalk]);

  return {
    voiceConnected,
    busy,
    talking,
    setTalking,
    error,
    setError,
    statusText,
    setStatusText,
    debugStatus,
    nearby,
    setNearby,
    localLevel,
    setLocalLevel,
    connectVoice,
    disconnectVoice,
    holdToTalk,
  };
}

export type VoiceControl = ReturnType<typeof useVoice>;
