import { isDesktopHost } from '../../host/detect';
import { bindInWindow } from './bindPushToTalk';
import { whisperSlot, type HostKeyHandlers, type Unbind } from './hostKeyWatch';

export const WHISPER_PASSTHROUGH_FAILED =
  'pass-through whisper key failed, falling back to focused window:';

export interface WhisperKeyBinding {
  unbind: Unbind;
  /** True when the host's system-wide watch reports the key, false when only this window does. */
  watchedByHost: boolean;
}

/**
 * Binds the whisper key to press and release callbacks. Inside the desktop host its system-wide
 * watch reports the key beside the push-to-talk key, so it works while the game has the focus;
 * outside the host, or when the host refuses the key (the push-to-talk key, one it does not
 * know, a watch it cannot install), the client's own window is watched instead. Never rejects.
 */
export async function bindWhisperKey(
  shortcut: string,
  handlers: Pick<HostKeyHandlers, 'onDown' | 'onUp'>,
): Promise<WhisperKeyBinding> {
  if (isDesktopHost() && shortcut.trim() !== '') {
    try {
      return { unbind: await whisperSlot.bind(shortcut, handlers), watchedByHost: true };
    } catch (error) {
      console.warn(WHISPER_PASSTHROUGH_FAILED, error);
    }
  }
  return { unbind: bindInWindow(shortcut, handlers), watchedByHost: false };
}
