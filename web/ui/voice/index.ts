/** The voice engine as the screen sees it; the engine itself loads on first use. */
export { createTestSpeaker, createVoiceSession } from './loadVoice';
export type {
  CreateTestSpeaker,
  CreateVoiceSession,
  NearbyPlayer,
  RemoteLevel,
  TestSpeakerApi,
  VoiceConnectOptions,
  VoiceLinkEvent,
  VoiceSessionApi,
} from './sessionApi';
