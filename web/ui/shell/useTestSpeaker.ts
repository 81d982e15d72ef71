import { useCallback, useEffect, useState } from 'react';
import { NO_SPEAKER_POSITION, speakerStartedText } from '../debug/texts';
import type { ShellDeps } from './deps';
import type { ShellRef } from './refs';

/** The solo test tone of debug mode: the on-flag, its read-out text and the button's action. */
export function useTestSpeaker(deps: ShellDeps, shellRef: ShellRef) {
  const [speakerOn, setSpeakerOn] = useState(false);
  const [speakerText, setSpeakerText] = useState<string | null>(null);

  const toggleSpeaker = useCallback(async () => {
    if (speakerOn) {
      await shellRef.current.speaker?.stop();
      setSpeakerOn(false);
      setSpeakerText(null);
      return;
    }
    const ownId = shellRef.current.user?.steam_id;
    const own = shellRef.current.latestPlayers.find((p) => p.steam_id === ownId);
    if (!own) {
      setSpeakerText(NO_SPEAKER_POSITION);
      return;
    }
    shellRef.current.speaker ??= await deps.createTestSpeaker();
    const spatial3d = shellRef.current.settings.spatial3d;
    await shellRef.current.speaker.start(own.position, { spatial3d });
    setSpeakerOn(true);
    setSpeakerText(speakerStartedText(own.position, spatial3d));
  }, [deps, shellRef, speakerOn]);

  const stopSpeaker = useCallback(() => {
    void shellRef.current.speaker?.stop();
    setSpeakerOn(false);
    setSpeakerText(null);
  }, [shellRef]);

  useEffect(() => {
    const memory = shellRef.current;
    return () => void memory.speaker?.stop();
  }, [shellRef]);

  return { speakerOn, setSpeakerOn, speakerText, setSpeakerText, toggleSpeaker, stopSpeaker };
}
