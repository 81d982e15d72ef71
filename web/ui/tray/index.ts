/** The tray: the microphone mute it switches, what it shows, and the notice of a muted microphone. */
export { MutedNotice } from './MutedNotice';
export { useMicMute, useTrayReport } from './useTray';
