import { useEffect, useState, useSyncExternalStore } from 'react';
import { VoiceConnection } from './voiceConnection';
import type { VoiceEnvironment } from './voiceView';

/**
 * The voice connection of the shell, made once, and its view: redrawn whenever the connection
 * or its session pushes a change. Ends its timers when the shell goes away.
 */
export function useVoice(env: VoiceEnvironment) {
  const [connection] = useState(() => new VoiceConnection(env));
  useEffect(() => () => connection.dispose(), [connection]);
  const view = useSyncExternalStore(connection.subscribe, connection.getSnapshot);
  return { connection, view };
}

/** What the screen shows of voice, derived from the view and the current settings. */
export function voiceScreen(
  { connection, view }: ReturnType<typeof useVoice>,
  talkMode: 'ptt' | 'vad',
) {
  const connected = view.voiceConnected;
  const vad = talkMode === 'vad';
  return {
    voiceConnected: connected,
    linkLost: view.linkLost,
    mediaLost: view.mediaLost && !view.linkLost,
    busy: view.busy,
    error: view.error,
    connectFailed: view.connectFailed && !connected,
    connectNotice: view.connectNotice,
    statusText: view.statusText,
    // In voice activation the session decides; with push-to-talk the key does.
    talking: vad && connected ? view.session.talking : view.keyHeld,
    localLevel: connected ? view.session.localLevel : 0,
    levelStalled: connected && vad && view.session.levelStalled,
    nearby: connected ? view.session.nearby : [],
    /** The published microphone is open: the local player's own badge. */
    micOpen: connected && view.session.micOpen,
    hearers: connected ? view.session.hearers : 0,
    /** Nobody in reach: the microphone is not captured. */
    micResting: connected && view.session.micResting,
    /** Speech reaches only the whisper range, and how many players of the room are in it. */
    whispering: connected && view.session.whispering,
    whisperHearers: connected ? view.session.whisperHearers : 0,
    connectVoice: () => connection.connect(),
    disconnectVoice: () => connection.disconnect(),
    holdToTalk: connection.holdToTalk,
  };
}

export type VoiceScreen = ReturnType<typeof voiceScreen>;
