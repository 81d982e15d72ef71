/** The push-to-talk key: its shortcut, capturing a new one, and binding it. */
export {
  bindInWindow,
  bindPushToTalk,
  type PushToTalkHandlers,
  type Unbind,
} from './bindPushToTalk';
export { bindWhisperKey, type WhisperKeyBinding } from './bindWhisperKey';
export { formatShortcut, matchesShortcut, shortcutFromKeyEvent } from './shortcut';
export { useCaptureEndsWhenClosed, useShortcutCapture } from './useShortcutCapture';
export { PttNotice } from './PttNotice';
export { PTT_OK, takenByOtherKey, type PttBindingStatus } from './pttTexts';
export { RecordButton, type Capture } from './RecordButton';
