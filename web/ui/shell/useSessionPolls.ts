import { useEffect, useState } from 'react';
import type { RemoteLevel } from '../voice/sessionApi';
import type { ShellRef } from './refs';
import type { VoiceControl } from './useVoice';

export const SCREEN_POLL_MS = 80;
export const REMOTE_LEVEL_POLL_MS = 100;

/**
 * While voice is connected: every 80 ms the local level, the nearby list and, in voice
 * activation, the talking state; in debug mode also every 100 ms the remote levels.
 */
export function useSessionPolls(shellRef: ShellRef, voice: VoiceControl, debug: boolean) {
  const { voiceConnected, setLocalLevel, setNearby, setTalking, setLevelStalled } = voice;
  const [remoteLevels, setRemoteLevels] = useState<RemoteLevel[]>([]);

  useEffect(() => {
    if (!voiceConnected) return;
    const timer = setInterval(() => {
      const session = shellRef.current.session;
      if (!session) return;
      setLocalLevel(session.getLocalLevel());
      setNearby(session.getNearbyPlayers());
      const vad = shellRef.current.settings.talkMode === 'vad';
      if (vad) setTalking(session.isTalking());
      setLevelStalled(vad && session.isLevelStalled());
    }, SCREEN_POLL_MS);
    return () => {
      clearInterval(timer);
      setLocalLevel(0);
      setNearby([]);
      setLevelStalled(false);
    };
  }, [shellRef, voiceConnected, setLocalLevel, setNearby, setTalking, setLevelStalled]);

  useEffect(() => {
    if (!voiceConnected || !debug) return;
    const timer = setInterval(() => {
      const session = shellRef.current.session;
      if (session) setRemoteLevels(session.getRemoteLevels());
    }, REMOTE_LEVEL_POLL_MS);
    return () => {
      clearInterval(timer);
      setRemoteLevels([]);
    };
  }, [shellRef, voiceConnected, debug]);

  return remoteLevels;
}
