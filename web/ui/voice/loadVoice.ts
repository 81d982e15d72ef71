import type { CreateTestSpeaker, CreateVoiceSession } from './sessionApi';

/**
 * The voice engine and the LiveKit SDK are loaded only when "Voice verbinden" is pressed, so the
 * first screen appears without them.
 */
export const createVoiceSession: CreateVoiceSession = async (onStatus) => {
  const { VoiceSession } = await import('../../voice/session');
  return new VoiceSession(onStatus);
};

/** The solo test tone needs no SDK; it is still loaded only when first pinned (debug mode). */
export const createTestSpeaker: CreateTestSpeaker = async () => {
  const { SoloTestSpeaker } = await import('../../voice/soloTestSpeaker');
  return new SoloTestSpeaker();
};
