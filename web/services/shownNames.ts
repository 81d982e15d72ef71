import { nameKey } from './playerName';

/**
 * The label of a player without a usable name: for an id longer than 10 characters "…" and its
 * last 6 characters; else the whole id.
 */
export function idLabel(id: string): string {
  return id.length > 10 ? `…${id.slice(-6)}` : id;
}

/** The short distinguishing mark of a clashing name: "…" and the last four characters of the id. */
function shortMark(id: string): string {
  return id.length > 4 ? `…${id.slice(-4)}` : id;
}

/**
 * The names to show for the players on screen (`names`: id → normalised name), so that no two of
 * them read alike. A name that reads like another player's name or id label, ignoring case, gets
 * the end of its own id: "Aldric (…1234)". Where even that still clashes (ids with the same ending,
 * or a name made to look like another's marked name), the whole id is used. Players without a
 * name are left out: they are shown by their id label.
 */
export function distinctNames(
  ids: Iterable<string>,
  names: ReadonlyMap<string, string>,
): Map<string, string> {
  const shown = new Map<string, string>();
  const named: string[] = [];
  for (const id of ids) {
    const name = names.get(id);
    if (name) named.push(id);
    shown.set(id, name || idLabel(id));
  }
  for (const mark of [shortMark, (id: string) => id]) {
    for (const id of clashing(shown, named)) shown.set(id, `${names.get(id)} (${mark(id)})`);
  }
  return new Map(named.map((id) => [id, shown.get(id)!]));
}

/** The named players whose shown text reads like someone else's. */
function clashing(shown: ReadonlyMap<string, string>, named: readonly string[]): string[] {
  const keys = new Map([...shown].map(([id, text]) => [id, nameKey(text)]));
  const count = new Map<string, number>();
  for (const key of keys.values()) count.set(key, (count.get(key) ?? 0) + 1);
  return named.filter((id) => count.get(keys.get(id)!)! > 1);
}
