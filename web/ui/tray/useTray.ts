import { useEffect, useMemo, useState } from 'react';
import { isDesktopHost } from '../../host/detect';
import type { ShellDeps } from '../shell';
import { MicMute } from './micMute';
import { trayPresence } from './trayPresence';

/**
 * The tray's microphone mute: the shell's voice sessions and push-to-talk binding obey it, and
 * inside the desktop host the tray menu's "Mikrofon stumm" switches it.
 */
export function useMicMute(deps: ShellDeps): { deps: ShellDeps; muted: boolean } {
  const [mute] = useState(() => new MicMute());
  const [muted, setMuted] = useState(false);
  // Reads go through to `deps` at the time of use, so a dependency replaced later still counts.
  const muteDeps = useMemo(
    () =>
      Object.create(deps, {
        createVoiceSession: {
          value: mute.wrapSessions((onStatus) => deps.createVoiceSession(onStatus)),
        },
        bindPushToTalk: {
          value: mute.gateBinding((shortcut, handlers) => deps.bindPushToTalk(shortcut, handlers)),
        },
      }) as ShellDeps,
    [deps, mute],
  );

  useEffect(() => {
    if (!isDesktopHost()) return;
    let gone = false;
    let stop: (() => void) | null = null;
    void import('../../host/tray')
      .then(({ onTrayMute }) =>
        onTrayMute((next) => {
          mute.set(next);
          setMuted(next);
        }),
      )
      .then(
        (unlisten) => {
          if (gone) unlisten();
          else stop = unlisten;
        },
        () => undefined,
      );
    return () => {
      gone = true;
      stop?.();
    };
  }, [mute]);

  return { deps: muteDeps, muted };
}

/** Keeps the host's tray icon and close behaviour in step with the page (desktop host only). */
export function useTrayReport(report: {
  connected: boolean;
  talking: boolean;
  muted: boolean;
  closeToTray: boolean;
}): void {
  const { connected, talking, muted, closeToTray } = report;
  const state = trayPresence({ connected, talking, muted });
  useEffect(() => {
    if (!isDesktopHost()) return;
    void import('../../host/tray')
      .then(({ setTrayState }) => setTrayState({ state, muted, closeToTray }))
      .catch(() => undefined);
  }, [state, muted, closeToTray]);
}
