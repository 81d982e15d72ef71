import { useState } from 'react';
import type { ClientSettings } from '../../services/settings';
import { useMicLevel } from '../../services/micLevel';
import { micProcessingOf } from '../../services/micProcessing';
import { LevelMeter } from './LevelMeter';
import { WideRow } from './rows';
import { useHeldLevel } from './useHeldLevel';

/** Whole percent of a level, capped at 100. */
export function levelPercentOf(level: number): number {
  return Math.min(100, Math.max(0, Math.round(level * 100)));
}

/**
 * "Mikrofontest": the live level of the chosen microphone on demand, across the sheet's width,
 * with the voice-activation threshold marked on it. While voice is connected the session already
 * measures it; otherwise the test opens the microphone itself (after the same processing as a
 * call) until stopped or the sheet closes (closing unmounts the row).
 */
export function MicTestRow(props: {
  settings: ClientSettings;
  voiceConnected?: boolean;
  localLevel?: number;
}) {
  const [testing, setTesting] = useState(false);
  const connected = props.voiceConnected ?? false;
  const { settings } = props;
  const preview = useMicLevel(
    testing && !connected,
    settings.microphoneId,
    micProcessingOf(settings),
  );
  const level = connected ? (props.localLevel ?? 0) : preview.level;
  const shown = levelPercentOf(useHeldLevel(level, testing));
  return (
    <WideRow
      label="Mikrofontest"
      hint="Sprich – der Balken zeigt, was das Mikrofon hört. Strich = Schwelle der Sprachaktivierung."
    >
      <button type="button" className="ghost mic-test-toggle" onClick={() => setTesting(!testing)}>
        {testing ? 'Test beenden' : 'Mikrofon testen'}
      </button>
      {testing && (
        <div className="mic-test-meter">
          <LevelMeter
            className="mic-test-bar"
            levelPercent={levelPercentOf(level)}
            thresholdPercent={levelPercentOf(settings.vadThreshold)}
            hold
          />
          <span
            className="mic-test-level"
            role="meter"
            aria-label="Mikrofonpegel"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={shown}
          >
            {shown}%
          </span>
        </div>
      )}
      {testing && preview.error && !connected && <p className="error small">{preview.error}</p>}
    </WideRow>
  );
}
