import type { Db } from './db.js';
import { hashSecret, newSecret } from './secrets.js';

export class ClientTokens {
  constructor(private readonly db: Db) {}

  /** Returns the token once; only its hash is kept. */
  issue(steamId: string, nowMs: number): string {
    const token = newSecret();
    this.db
      .prepare('INSERT INTO client_tokens (token_hash, steam_id, created_ms) VALUES (?, ?, ?)')
      .run(hashSecret(token), steamId, nowMs);
    return token;
  }

  /** The account id the token belongs to, if it is valid. */
  resolve(token: string): string | undefined {
    const row = this.db
      .prepare('SELECT steam_id FROM client_tokens WHERE token_hash = ?')
      .get(hashSecret(token)) as { steam_id: string } | undefined;
    return row?.steam_id;
  }

  revokeAll(steamId: string): number {
    return this.db.prepare('DELETE FROM client_tokens WHERE steam_id = ?').run(steamId).changes;
  }
}
