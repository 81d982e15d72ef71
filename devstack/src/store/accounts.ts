import crypto from 'node:crypto';
import type { Db } from './db.js';
import { nameKey, normaliseName } from './playerName.js';

export interface Account {
  steam_id: string;
  persona_name: string;
}

// SteamID64 of an individual account in the public universe is this base plus the account number.
const steamIdBase = 76561197960265728n;

export class Accounts {
  constructor(private readonly db: Db) {}

  get(steamId: string): Account | undefined {
    return this.db
      .prepare('SELECT steam_id, persona_name FROM accounts WHERE steam_id = ?')
      .get(steamId) as Account | undefined;
  }

  list(): Account[] {
    return this.db
      .prepare('SELECT steam_id, persona_name FROM accounts ORDER BY created_ms')
      .all() as Account[];
  }

  /**
   * The approval page signs a name in: a name that reads the same (any case, any invisible
   * characters, any compatibility spelling) is the same account again. Names are kept normalised.
   */
  findOrCreate(personaName: string, nowMs: number): Account {
    const name = normaliseName(personaName);
    const existing = this.db
      .prepare('SELECT steam_id, persona_name FROM accounts WHERE persona_key = ?')
      .get(nameKey(name)) as Account | undefined;
    if (existing) return existing;
    const account = { steam_id: this.unusedSteamId(), persona_name: name };
    this.db
      .prepare(
        'INSERT INTO accounts (steam_id, persona_name, persona_key, created_ms) VALUES (?, ?, ?, ?)',
      )
      .run(account.steam_id, name, nameKey(name), nowMs);
    return account;
  }

  private unusedSteamId(): string {
    for (;;) {
      const accountNumber = BigInt(crypto.randomInt(100_000_000, 1_000_000_000));
      const id = (steamIdBase + accountNumber).toString();
      if (!this.get(id)) return id;
    }
  }
}
