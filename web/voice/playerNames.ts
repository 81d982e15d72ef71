import { normaliseName } from '../services/playerName';
import { distinctNames } from '../services/shownNames';

/**
 * The names of the players this session has met, normalised and never forgotten. The world
 * stream's name is the backend's and is shown. The room's comes with the player's room token,
 * which a modified client or a wrongly issued token may fill with someone else's name: it only
 * stands in until the world stream has named the player.
 */
export class PlayerNames {
  private readonly known = new Map<string, string>();
  /** Players whose name came from the world stream: the room can no longer rename them. */
  private readonly namedByWorld = new Set<string>();

  get all(): ReadonlyMap<string, string> {
    return this.known;
  }

  remember(id: string, raw: string | undefined, from: 'world' | 'room'): void {
    const name = normaliseName(raw);
    if (!name || (from === 'room' && this.namedByWorld.has(id))) return;
    this.known.set(id, name);
    if (from === 'world') this.namedByWorld.add(id);
  }

  /** Names as the lists show them: the players on screen told apart where names read alike. */
  shown(onScreen: Iterable<string>, localId: string): Map<string, string> {
    const ids = new Set(onScreen);
    ids.delete(localId);
    return distinctNames(ids, this.known);
  }
}
