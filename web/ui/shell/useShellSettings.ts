import { useCallback } from 'react';
import { failureText } from '../../services/failures';
import { micProcessingOf, sameMicProcessing } from '../../services/micProcessing';
import { toggleMute, volumeChanged } from '../../services/playerMute';
import { clampVolume, type ClientSettings } from '../../services/settings';
import type { TestSpeakerApi, VoiceSessionApi } from '../voice';
import type { DeviceRole } from './useDeviceFallback';
import type { SettingsStore } from './settingsStore';

/** What a settings change reaches besides the store. */
export interface SettingsTargets {
  session(): VoiceSessionApi | null;
  speaker(): TestSpeakerApi | null;
  stopSpeaker(): void;
  /** The user chose a device anew: an earlier fallback for it no longer applies. */
  forgetFallback(role: DeviceRole): void;
  onError(message: string): void;
}

/** A changed settings record goes to the store, then to the session and the test tone. */
export function useShellSettings(store: SettingsStore, targets: SettingsTargets) {
  const applySettings = useCallback(
    (next: ClientSettings) => {
      const previous = store.getSnapshot();
      store.replace(next);
      const session = targets.session();
      session?.setSpatial3d(next.spatial3d);
      session?.setLevelReadout(next.debug);
      targets.speaker()?.setSpatial3d(next.spatial3d);
      if (session) applyToSession(session, previous, next, targets);
      if (!next.debug && targets.speaker()?.active) targets.stopSpeaker();
    },
    [store, targets],
  );

  const changePlayerVolume = useCallback(
    (steamId: string, value: number) => {
      const volume = clampVolume(value, 1);
      targets.session()?.setPlayerVolume(steamId, volume);
      const current = store.getSnapshot();
      store.replace({ ...current, ...volumeChanged(current, steamId, volume) });
    },
    [store, targets],
  );

  /** The row's speaker button: muted at once, or back at the volume it had before. */
  const togglePlayerMute = useCallback(
    (steamId: string) => {
      const current = store.getSnapshot();
      const { volume, ...fields } = toggleMute(current, steamId);
      targets.session()?.setPlayerVolume(steamId, volume);
      store.replace({ ...current, ...fields });
    },
    [store, targets],
  );

  const finishOnboarding = useCallback(
    (finished: ClientSettings) => store.replace(finished),
    [store],
  );

  return { applySettings, changePlayerVolume, togglePlayerMute, finishOnboarding };
}

function applyToSession(
  session: VoiceSessionApi,
  previous: ClientSettings,
  next: ClientSettings,
  targets: SettingsTargets,
): void {
  session.setTalkMode(next.talkMode);
  session.setVadThreshold(next.vadThreshold);
  session.setMasterVolume(next.masterVolume);
  session.whisper.setWhisperRange(next.whisperRangeM);
  if (next.microphoneId !== previous.microphoneId) {
    targets.forgetFallback('microphone');
    session
      .setMicrophone(next.microphoneId)
      .catch((e: unknown) => targets.onError(failureText(e, 'mic-switch')));
  }
  const processing = micProcessingOf(next);
  if (!sameMicProcessing(micProcessingOf(previous), processing)) {
    session
      .setMicProcessing(processing)
      .catch((e: unknown) => targets.onError(failureText(e, 'mic-switch')));
  }
  if (next.outputDeviceId !== previous.outputDeviceId) {
    targets.forgetFallback('output');
    session
      .setOutputDevice(next.outputDeviceId)
      .catch((e: unknown) => targets.onError(failureText(e, 'output-switch')));
  }
}
