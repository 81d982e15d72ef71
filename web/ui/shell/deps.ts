import { fetchCurrentUser, fetchVoiceToken } from '../../services/api';
import { openWorldStream } from '../../services/worldStream';
import { bindPushToTalk } from '../ptt/bindPushToTalk';
import { createTestSpeaker, createVoiceSession } from '../voice/loadVoice';

/** The outside world of the shell: the backend, the world stream, the voice engine, the keys. */
export interface ShellDeps {
  fetchCurrentUser: typeof fetchCurrentUser;
  fetchVoiceToken: typeof fetchVoiceToken;
  openWorldStream: typeof openWorldStream;
  createVoiceSession: typeof createVoiceSession;
  createTestSpeaker: typeof createTestSpeaker;
  bindPushToTalk: typeof bindPushToTalk;
}

export const defaultShellDeps: ShellDeps = {
  fetchCurrentUser,
  fetchVoiceToken,
  openWorldStream,
  createVoiceSession,
  createTestSpeaker,
  bindPushToTalk,
};
