import { useCallback, useEffect, useRef, useState } from 'react';
import type { WorldPosition } from '../../services/world';
import { NO_SPEAKER_POSITION, speakerStartedText } from '../debug';
import type { TestSpeakerApi } from '../voice';
import type { ShellDeps } from './deps';

/** What the test tone reads of the shell when it is switched on. */
export interface SpeakerInputs {
  /** The local player's position in the latest frame, if there is one. */
  ownPosition(): WorldPosition | undefined;
  spatial3d(): boolean;
}

/** The solo test tone of debug mode: the on-flag, its read-out text and the button's action. */
export function useTestSpeaker(deps: ShellDeps, inputs: SpeakerInputs) {
  const [speakerOn, setSpeakerOn] = useState(false);
  const [speakerText, setSpeakerText] = useState<string | null>(null);
  const speakerRef = useRef<TestSpeakerApi | null>(null);

  const toggleSpeaker = useCallback(async () => {
    if (speakerOn) {
      await speakerRef.current?.stop();
      setSpeakerOn(false);
      setSpeakerText(null);
      return;
    }
    const own = inputs.ownPosition();
    if (!own) {
      setSpeakerText(NO_SPEAKER_POSITION);
      return;
    }
    speakerRef.current ??= await deps.createTestSpeaker();
    const spatial3d = inputs.spatial3d();
    await speakerRef.current.start(own, { spatial3d });
    setSpeakerOn(true);
    setSpeakerText(speakerStartedText(own, spatial3d));
  }, [deps, inputs, speakerOn]);

  const stopSpeaker = useCallback(() => {
    void speakerRef.current?.stop();
    setSpeakerOn(false);
    setSpeakerText(null);
  }, []);

  /** The current test speaker, once one was made. */
  const current = useCallback(() => speakerRef.current, []);

  useEffect(() => () => void speakerRef.current?.stop(), []);

  return {
    speakerOn,
    setSpeakerOn,
    speakerText,
    setSpeakerText,
    toggleSpeaker,
    stopSpeaker,
    current,
  };
}
