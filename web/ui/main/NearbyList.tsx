import { isPlayerMuted } from '../../services/playerMute';
import type { ClientSettings } from '../../services/settings';
import type { NearbyPlayer } from '../voice';
import { NearbyRow } from './NearbyRow';
import { sortedByDistance } from './presence';

/** Players in hearing range, nearest first, each with a local volume slider (0–150 %). */
export function NearbyList(props: {
  players: readonly NearbyPlayer[];
  settings: Pick<ClientSettings, 'masterVolume' | 'mutedPlayers' | 'playerVolumes'>;
  onVolume: (steamId: string, value: number) => void;
  onToggleMute: (steamId: string) => void;
}) {
  return (
    <div className="nearby-list">
      <p className="muted caption">Spieler in der Nähe — Lautstärke (lokal)</p>
      {props.players.length === 0 ? (
        <p className="muted">Niemand im Hörradius — erscheint automatisch bei Nähe.</p>
      ) : (
        sortedByDistance(props.players).map((player) => (
          <NearbyRow
            key={player.steamId}
            player={player}
            muted={isPlayerMuted(props.settings, player.steamId)}
            masterVolume={props.settings.masterVolume}
            onVolume={props.onVolume}
            onToggleMute={props.onToggleMute}
          />
        ))
      )}
    </div>
  );
}
