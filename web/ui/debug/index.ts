/** Debug mode's read-outs and their texts. */
export { DebugDetails, SpeakerButton } from './DebugDetails';
export { DebugWorld } from './DebugWorld';
export {
  NO_SPEAKER_POSITION,
  WORLD_RECONNECTING,
  buildSpeakerText,
  buildWorldText,
  connectDetails,
  speakerStartedText,
} from './texts';
