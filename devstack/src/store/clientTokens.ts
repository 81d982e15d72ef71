import type { Db } from './db.js';
import { hashSecret, newSecret } from './secrets.js';

export type TokenLookup =
  { kind: 'valid'; steamId: string } | { kind: 'expired' } | { kind: 'unknown' };

// Expired rows stay this long, so a client that returns late learns "expired", not "unknown".
const keepExpiredMs = 30 * 86_400_000;

/**
 * Client tokens live `lifetimeMs` after their last use (sliding), so a player who keeps
 * playing stays signed in and a token left on a forgotten machine runs out.
 */
export class ClientTokens {
  constructor(
    private readonly db: Db,
    private readonly lifetimeMs: number,
  ) {}

  /** Returns the token once; only its hash is kept. */
  issue(steamId: string, nowMs: number): string {
    this.db.prepare('DELETE FROM client_tokens WHERE expires_ms < ?').run(nowMs - keepExpiredMs);
    const token = newSecret();
    this.db
      .prepare(
        'INSERT INTO client_tokens (token_hash, steam_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)',
      )
      .run(hashSecret(token), steamId, nowMs, nowMs + this.lifetimeMs);
    return token;
  }

  /** The account the token belongs to; a valid token's lifetime starts again. */
  use(token: string, nowMs: number): TokenLookup {
    const hash = hashSecret(token);
    const row = this.db
      .prepare('SELECT steam_id, expires_ms FROM client_tokens WHERE token_hash = ?')
      .get(hash) as { steam_id: string; expires_ms: number } | undefined;
    if (!row) return { kind: 'unknown' };
    if (row.expires_ms <= nowMs) return { kind: 'expired' };
    this.db
      .prepare('UPDATE client_tokens SET expires_ms = ? WHERE token_hash = ?')
      .run(nowMs + this.lifetimeMs, hash);
    return { kind: 'valid', steamId: row.steam_id };
  }

  /** Revokes one token; true when it existed. */
  revoke(token: string): boolean {
    const hash = hashSecret(token);
    return this.db.prepare('DELETE FROM client_tokens WHERE token_hash = ?').run(hash).changes > 0;
  }

  revokeAll(steamId: string): number {
    return this.db.prepare('DELETE FROM client_tokens WHERE steam_id = ?').run(steamId).changes;
  }
}
