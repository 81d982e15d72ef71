import { useState } from 'react';
import type { ClientSettings } from '../../services/settings';
import { useMicLevel } from '../../services/micLevel';
import { LevelMeter } from './LevelMeter';
import { SettingsRow } from './rows';

/**
 * "Mikrofontest": the live level of the chosen microphone on demand. While voice is connected the
 * session already measures it; otherwise the test opens the microphone itself until stopped or
 * the sheet closes (closing unmounts the row).
 */
export function MicTestRow(props: {
  settings: ClientSettings;
  voiceConnected?: boolean;
  localLevel?: number;
}) {
  const [testing, setTesting] = useState(false);
  const connected = props.voiceConnected ?? false;
  const preview = useMicLevel(testing && !connected, props.settings.microphoneId);
  const level = connected ? (props.localLevel ?? 0) : preview.level;
  const percent = Math.min(100, Math.round(level * 100));
  return (
    <SettingsRow label="Mikrofontest" hint="Sprich – der Balken zeigt, was das Mikrofon hört.">
      <div className="mic-test">
        <button type="button" className="ghost" onClick={() => setTesting(!testing)}>
          {testing ? 'Test beenden' : 'Mikrofon testen'}
        </button>
        {testing && (
          <>
            <span
              className="mic-test-level"
              role="meter"
              aria-label="Mikrofonpegel"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={percent}
            >
              {percent}%
            </span>
            <LevelMeter levelPercent={percent} thresholdPercent={0} />
          </>
        )}
        {testing && preview.error && !connected && (
          <p className="error small-text">{preview.error}</p>
        )}
      </div>
    </SettingsRow>
  );
}
