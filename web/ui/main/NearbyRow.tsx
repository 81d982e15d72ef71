import { formatFixed, nearbyLabel } from '../format';
import type { NearbyPlayer } from '../voice';
import { PercentSlider } from '../PercentSlider';
import { heardText } from './presence';
import { SpeakerIcon } from './SpeakerIcon';
import { TalkingBadge } from './TalkingBadge';

export interface NearbyRowProps {
  player: NearbyPlayer;
  muted: boolean;
  masterVolume: number;
  onVolume: (steamId: string, value: number) => void;
  onToggleMute: (steamId: string) => void;
}

/**
 * One nearby player: name with the talking badge, distance and how loud they are heard, the
 * speaker button and the volume slider with its own value.
 */
export function NearbyRow(props: NearbyRowProps) {
  const { player, muted } = props;
  const label = nearbyLabel(player);
  const position = Math.round(player.volume * 100);
  return (
    <div className="nearby-row" data-steam-id={player.steamId}>
      <div className="nearby-head">
        <span className="nearby-name" title={player.steamId}>
          <TalkingBadge talking={player.talking} />
          <strong>
            <bdi>{label}</bdi>
          </strong>
          {!player.hasAudio && <span className="muted"> · still</span>}
        </span>
        <span className="nearby-figures">
          {player.distM != null && `${formatFixed(player.distM)} m · `}
          {heardText(player.gain, props.masterVolume)}
        </span>
      </div>
      <div className="nearby-controls">
        <button
          type="button"
          className={muted ? 'ghost mute-toggle muted-on' : 'ghost mute-toggle'}
          aria-label={`${muted ? 'Ton an' : 'Stumm schalten'} ${label}`}
          title={muted ? 'Ton an' : 'Stumm schalten'}
          onClick={() => props.onToggleMute(player.steamId)}
        >
          <SpeakerIcon muted={muted} />
        </button>
        <PercentSlider
          fraction={player.volume}
          min={0}
          max={150}
          label={`Lautstärke ${label}`}
          onChange={(volume) => props.onVolume(player.steamId, volume)}
        />
        <span className="nearby-volume">{position}%</span>
      </div>
    </div>
  );
}
