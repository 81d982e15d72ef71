import { useState, type FocusEvent, type KeyboardEvent } from 'react';
import { isPlayerMuted } from '../../services/playerMute';
import type { ClientSettings } from '../../services/settings';
import type { NearbyPlayer } from '../voice';
import { nearbyOrder } from './nearbyOrder';
import { NearbyRow } from './NearbyRow';

/**
 * Players in hearing range, nearest first, each with a local volume slider (0–150 %). While the
 * pointer or the keyboard focus is in the list its rows keep their places, so the row being
 * aimed at is still the same player when the click lands.
 */
export function NearbyList(props: {
  players: readonly NearbyPlayer[];
  settings: Pick<ClientSettings, 'masterVolume' | 'mutedPlayers' | 'playerVolumes'>;
  onVolume: (steamId: string, value: number) => void;
  onToggleMute: (steamId: string) => void;
}) {
  const { hold, handlers } = useHold();
  const rows = useNearbyOrder(props.players, hold);
  return (
    <div className="nearby-list" {...handlers}>
      <p className="muted caption">Spieler in der Nähe — Lautstärke (lokal)</p>
      {rows.length === 0 ? (
        <p className="muted">Niemand im Hörradius — erscheint automatisch bei Nähe.</p>
      ) : (
        rows.map((player) => (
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

/** The players in the order shown, worked out from the order shown last. */
function useNearbyOrder(players: readonly NearbyPlayer[], hold: boolean): NearbyPlayer[] {
  const [shown, setShown] = useState(() => ({
    players,
    hold,
    order: nearbyOrder([], players, hold),
  }));
  let current = shown;
  if (shown.players !== players || shown.hold !== hold) {
    current = { players, hold, order: nearbyOrder(shown.order, players, hold) };
    setShown(current);
  }
  const byId = new Map(players.map((p) => [p.steamId, p]));
  return current.order.map((id) => byId.get(id)!);
}

/**
 * Whether the list is being worked with: the pointer over it, or the keyboard focus in it. A
 * click leaves the focus on the clicked button without showing it; that does not hold the list,
 * or it would stay frozen after the pointer has gone. A key that works the list's controls does
 * (not any key: the push-to-talk key pressed in this window must not freeze it).
 */
function useHold() {
  const [pointer, setPointer] = useState(false);
  const [keyboard, setKeyboard] = useState(false);
  const handlers = {
    onPointerEnter: () => setPointer(true),
    onPointerLeave: () => setPointer(false),
    onFocus: (event: FocusEvent<HTMLElement>) => setKeyboard(focusShown(event.target)),
    onKeyDown: (event: KeyboardEvent) => {
      if (LIST_KEYS.has(event.key)) setKeyboard(true);
    },
    onBlur: (event: FocusEvent<HTMLElement>) => {
      const next = event.relatedTarget;
      if (!(next instanceof Node) || !event.currentTarget.contains(next)) setKeyboard(false);
    },
  };
  return { hold: pointer || keyboard, handlers };
}

/** Keys that work the list's buttons and sliders. */
const LIST_KEYS = new Set([
  'Tab',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  ' ',
  'Enter',
]);

/** Whether the browser shows the focus ring on `element`, i.e. the focus came from the keyboard. */
function focusShown(element: Element): boolean {
  try {
    return element.matches(':focus-visible');
  } catch {
    return true;
  }
}
