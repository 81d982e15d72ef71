import { formatFixed, nearbyLabel } from '../format';
import type { NearbyPlayer } from '../voice';
import { PercentSlider } from '../PercentSlider';

/** Players in hearing range, nearest first, each with a local volume slider (0–150 %). */
export function NearbyList(props: {
  players: readonly NearbyPlayer[];
  onVolume: (steamId: string, value: number) => void;
}) {
  return (
    <div className="nearby-list">
      <p className="muted caption">Spieler in der Nähe — Lautstärke (lokal)</p>
      {props.players.length === 0 ? (
        <p className="muted">Niemand im Hörradius — erscheint automatisch bei Nähe.</p>
      ) : (
        props.players.map((player) => (
          <NearbyRow key={player.steamId} player={player} onVolume={props.onVolume} />
        ))
      )}
    </div>
  );
}

function NearbyRow(props: {
  player: NearbyPlayer;
  onVolume: (steamId: string, value: number) => void;
}) {
  const { player } = props;
  const label = nearbyLabel(player);
  const position = Math.round(player.volume * 100);
  return (
    <div className="nearby-row">
      <div className="nearby-head">
        <span className="nearby-name" title={player.steamId}>
          <strong>
            <bdi>{label}</bdi>
          </strong>
          {!player.hasAudio && <span className="muted"> · still</span>}
        </span>
        <span className="nearby-figures">
          {player.distM != null && `${formatFixed(player.distM)} m · `}
          {position}%
        </span>
      </div>
      <PercentSlider
        fraction={player.volume}
        min={0}
        max={150}
        label={`Lautstärke ${label}`}
        onChange={(volume) => props.onVolume(player.steamId, volume)}
      />
    </div>
  );
}
