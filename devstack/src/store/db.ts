import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';

export type Db = Database.Database;

const schema = `
CREATE TABLE IF NOT EXISTS accounts (
  steam_id TEXT PRIMARY KEY,
  persona_name TEXT NOT NULL,
  persona_key TEXT NOT NULL UNIQUE,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS client_tokens (
  token_hash TEXT PRIMARY KEY,
  steam_id TEXT NOT NULL REFERENCES accounts(steam_id),
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS client_tokens_by_account ON client_tokens(steam_id);
CREATE TABLE IF NOT EXISTS device_codes (
  device_code_hash TEXT PRIMARY KEY,
  user_code TEXT NOT NULL UNIQUE,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  approved_steam_id TEXT REFERENCES accounts(steam_id)
);
`;

export interface DbOptions {
  /** Lifetime given to client tokens that were stored before tokens expired. */
  clientTokenLifetimeMs: number;
  nowMs: number;
}

function hasColumn(db: Db, table: string, column: string): boolean {
  const columns = db.prepare(`PRAGMA table_info(${table})`).all() as { name: string }[];
  return columns.some((c) => c.name === column);
}

/**
 * Databases written before client tokens expired lack expires_ms: their tokens get a full
 * lifetime from now, so nobody is signed out by the upgrade.
 */
function migrate(db: Db, options: DbOptions): void {
  db.transaction(() => {
    if (!hasColumn(db, 'client_tokens', 'expires_ms')) {
      db.exec('ALTER TABLE client_tokens ADD COLUMN expires_ms INTEGER');
      db.prepare('UPDATE client_tokens SET expires_ms = ? WHERE expires_ms IS NULL').run(
        options.nowMs + options.clientTokenLifetimeMs,
      );
    }
    db.exec('CREATE INDEX IF NOT EXISTS client_tokens_by_expiry ON client_tokens(expires_ms)');
  })();
}

/** Opens (and if needed creates or upgrades) the stack's database inside dataDir. */
export function openDatabase(dataDir: string, options: DbOptions): Db {
  fs.mkdirSync(dataDir, { recursive: true });
  const db = new Database(path.join(dataDir, 'devstack.sqlite'));
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.exec(schema);
  migrate(db, options);
  return db;
}
