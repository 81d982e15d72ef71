import { checkSession, fetchVoiceToken, logout } from '../../services/api';
import { listAudioDevices, watchDeviceChanges } from '../../services/devices';
import { openWorldStream } from '../../services/worldStream';
import { bindPushToTalk } from '../ptt';
import { createTestSpeaker, createVoiceSession } from '../voice';

/** The outside world of the shell: the backend, the world stream, the voice engine, the keys. */
export interface ShellDeps {
  checkSession: typeof checkSession;
  fetchVoiceToken: typeof fetchVoiceToken;
  logout: typeof logout;
  openWorldStream: typeof openWorldStream;
  createVoiceSession: typeof createVoiceSession;
  createTestSpeaker: typeof createTestSpeaker;
  bindPushToTalk: typeof bindPushToTalk;
  listAudioDevices: typeof listAudioDevices;
  watchDeviceChanges: typeof watchDeviceChanges;
}

export const defaultShellDeps: ShellDeps = {
  checkSession,
  fetchVoiceToken,
  logout,
  openWorldStream,
  createVoiceSession,
  createTestSpeaker,
  bindPushToTalk,
  listAudioDevices,
  watchDeviceChanges,
};
