import { useCallback, useEffect, useRef, useState } from 'react';
import { isDesktopHost } from '../../host/detect';
import { isUnauthorized, type BackendUser } from '../../services/api';
import { retryWithBackoff, type Retrier } from '../../services/backoff';
import { messageOf } from '../../services/errors';
import { loadSettings, type ClientSettings } from '../../services/settings';
import { connectDetails } from '../debug/texts';
import type { NearbyPlayer, VoiceLinkEvent, VoiceSessionApi } from '../voice/sessionApi';
import type { ShellDeps } from './deps';
import type { ShellRef } from './refs';

export const VOICE_CONNECT_FAILED = 'voice connect failed';
export const MIC_ERROR = 'mic error';
export const LINK_LOST = 'Verbindung verloren – verbinde neu …';
/** How long the SDK may try to resume a room by itself before it is released and joined anew. */
export const RECONNECT_GRACE_MS = 15_000;

export interface VoiceHooks {
  replaceSettings: (next: ClientSettings) => void;
  onConnected: () => void;
  /** The backend refused the client token while voice was being (re)joined. */
  onUnauthorized: () => void;
}

/**
 * Voice connection, talking and the user card's error line. Once connected, voice is wanted
 * until "Voice trennen", "Abmelden" or a refused token: a room that drops on its own is released
 * and joined again with a fresh voice token, after 1, 2, 4 and then every 8 s.
 */
export function useVoice(deps: ShellDeps, shellRef: ShellRef, hooks: VoiceHooks) {
  const [voiceConnected, setVoiceConnected] = useState(false);
  const [linkLost, setLinkLost] = useState(false);
  const [busy, setBusy] = useState(false);
  const [talking, setTalking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [nearby, setNearby] = useState<NearbyPlayer[]>([]);
  const [localLevel, setLocalLevel] = useState(0);
  const [levelStalled, setLevelStalled] = useState(false);
  // The guard is a ref: two presses within one redraw must still start one connection.
  const busyRef = useRef(false);
  /** The session whose connect completed; only its room events count. */
  const liveRef = useRef<VoiceSessionApi | null>(null);
  const retrierRef = useRef<Retrier | null>(null);
  /** Room events reach the newest `onLink` through this (it is defined further down). */
  const linkHandlerRef = useRef<(session: VoiceSessionApi, event: VoiceLinkEvent) => void>(
    () => undefined,
  );
  const hooksRef = useRef(hooks);
  useEffect(() => {
    hooksRef.current = hooks;
  }, [hooks]);

  const debugStatus = useCallback(
    (text: string) => {
      if (shellRef.current.settings.debug) setStatusText(text);
    },
    [shellRef],
  );

  /** Fresh voice token, freshly read settings, connect; resolves with the token for read-outs. */
  const join = useCallback(
    async (session: VoiceSessionApi, user: BackendUser) => {
      const token = await deps.fetchVoiceToken();
      const loaded = loadSettings();
      hooksRef.current.replaceSettings(loaded);
      const fallback = shellRef.current.deviceFallback;
      await session.connect(token.url, token.token, user.steam_id, {
        spatial3d: loaded.spatial3d,
        // A device that went away during an earlier call stays replaced by the default.
        microphoneId: fallback.microphone ? '' : loaded.microphoneId,
        outputDeviceId: fallback.output ? '' : loaded.outputDeviceId,
        talkMode: loaded.talkMode,
        vadThreshold: loaded.vadThreshold,
        masterVolume: loaded.masterVolume,
        playerVolumes: loaded.playerVolumes,
      });
      return { token, loaded };
    },
    [deps, shellRef],
  );

  const goLive = useCallback(
    (session: VoiceSessionApi) => {
      liveRef.current = session;
      session.updateWorld(shellRef.current.latestPlayers);
      setLinkLost(false);
      setVoiceConnected(true);
    },
    [shellRef],
  );

  /** One try of getting a dropped room back; true when done (joined, or no longer wanted). */
  const rejoin = useCallback(
    async (wanted: () => boolean): Promise<boolean> => {
      const user = shellRef.current.user;
      if (!user || !wanted()) return true;
      let created: VoiceSessionApi | null = null;
      try {
        created = await deps.createVoiceSession(debugStatus);
        if (!wanted()) return true;
        shellRef.current.session = created;
        created.watchLink((event) => linkHandlerRef.current(created!, event));
        await join(created, user);
        // Whoever holds the current session releases it: "Voice trennen" took it over.
        if (shellRef.current.session !== created) {
          await created.disconnect().catch(() => undefined);
          return true;
        }
        if (!wanted()) return true;
        retrierRef.current = null;
        goLive(created);
        return true;
      } catch (failure) {
        if (!wanted()) return true;
        if (created) await created.disconnect().catch(() => undefined);
        if (shellRef.current.session === created) shellRef.current.session = null;
        debugStatus(messageOf(failure, VOICE_CONNECT_FAILED));
        if (!isUnauthorized(failure)) return false;
        hooksRef.current.onUnauthorized();
        return true;
      }
    },
    [deps, shellRef, debugStatus, join, goLive],
  );

  const stopRetrying = useCallback(() => {
    retrierRef.current?.cancel();
    retrierRef.current = null;
  }, []);

  const graceRef = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const endGrace = useCallback(() => {
    clearTimeout(graceRef.current);
    graceRef.current = undefined;
  }, []);

  const onLink = useCallback(
    (session: VoiceSessionApi, event: VoiceLinkEvent) => {
      if (liveRef.current !== session) return;
      if (event.kind === 'reconnected') {
        endGrace();
        goLive(session);
        return;
      }
      setVoiceConnected(false);
      setLinkLost(true);
      if (event.kind === 'reconnecting') {
        // The SDK's own tries can run on for a minute (longer after a suspended process); past
        // the grace the room counts as dropped and a fresh join takes over.
        graceRef.current ??= setTimeout(() => {
          graceRef.current = undefined;
          linkHandlerRef.current(session, { kind: 'dropped', reason: 'RECONNECT_TIMEOUT' });
        }, RECONNECT_GRACE_MS);
        return;
      }
      endGrace();
      debugStatus(`Voice dropped (${event.reason}); rejoining`);
      liveRef.current = null;
      if (shellRef.current.session === session) shellRef.current.session = null;
      void session.disconnect().catch(() => undefined);
      stopRetrying();
      retrierRef.current = retryWithBackoff(rejoin);
    },
    [shellRef, debugStatus, goLive, rejoin, stopRetrying, endGrace],
  );
  useEffect(() => {
    linkHandlerRef.current = onLink;
  }, [onLink]);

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
      created.watchLink((event) => linkHandlerRef.current(created!, event));
      const { token, loaded } = await join(created, user);
      if (shellRef.current.session !== created) {
        // "Abmelden" during the connect already let go of this session: do not bring it back.
        await created.disconnect().catch(() => undefined);
        return;
      }
      goLive(created);
      hooksRef.current.onConnected();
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
      if (isUnauthorized(failure)) hooksRef.current.onUnauthorized();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, [deps, shellRef, debugStatus, join, goLive]);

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

  /**
   * True when voice is down afterwards; a failing session stays current and connected. Stops
   * any rejoining at once, whatever else happens.
   */
  const disconnectVoice = useCallback(async (): Promise<boolean> => {
    stopRetrying();
    endGrace();
    liveRef.current = null;
    setLinkLost(false);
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
  }, [shellRef, holdToTalk, stopRetrying, endGrace]);

  useEffect(
    () => () => {
      stopRetrying();
      endGrace();
    },
    [stopRetrying, endGrace],
  );

  return {
    voiceConnected,
    linkLost,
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
    levelStalled,
    setLevelStalled,
    connectVoice,
    disconnectVoice,
    holdToTalk,
  };
}

export type VoiceControl = ReturnType<typeof useVoice>;
