import type { BackendUser } from '../../services/api';
import type { ConnectNotice } from '../../services/connectFailure';
import type { ClientSettings } from '../../services/settings';
import type { WorldPlayer } from '../../services/world';
import { IDLE_VOICE, type VoiceSnapshot } from '../../voice/voiceState';
import type { ShellDeps } from './deps';

/** What the voice connection reads of the rest of the shell; it never writes there. */
export interface VoiceEnvironment {
  deps: Pick<ShellDeps, 'fetchVoiceToken' | 'createVoiceSession'>;
  settings(): ClientSettings;
  user(): BackendUser | null;
  players(): readonly WorldPlayer[];
  /** Chosen devices that went away during a call: voice uses the system default instead. */
  fallback(): { microphone: boolean; output: boolean };
  onConnected(): void;
  /** Whether a new connection starts whispering (the toggle), and how far a whisper reaches. */
  talkRange(): { whisper: boolean; whisperRangeM: number };
  /** The backend refused the client token while voice was being (re)joined. */
  onUnauthorized(): void;
}

/** Everything the screen shows of voice, as one snapshot. */
export interface VoiceView {
  readonly voiceConnected: boolean;
  readonly linkLost: boolean;
  /** The room is up but no sound flows; the session mends it or gives the room up. */
  readonly mediaLost: boolean;
  readonly busy: boolean;
  /** The push-to-talk key as last pressed or released. */
  readonly keyHeld: boolean;
  readonly error: string | null;
  /** The last "Voice verbinden" failed: the card offers to try again. */
  readonly connectFailed: boolean;
  /** What the failed connect says failed: the voice server, or the media path to it. */
  readonly connectNotice: ConnectNotice;
  readonly statusText: string | null;
  /** The current session's own state. */
  readonly session: VoiceSnapshot;
}

export const START: VoiceView = {
  voiceConnected: false,
  linkLost: false,
  mediaLost: false,
  busy: false,
  keyHeld: false,
  error: null,
  connectFailed: false,
  connectNotice: 'VOICE_CONNECT_NOTICE',
  statusText: null,
  session: IDLE_VOICE,
};
