import type { Db } from './db.js';
import { hashSecret, newSecret, newUserCode } from './secrets.js';

export interface IssuedCode {
  deviceCode: string;
  userCode: string;
  expiresMs: number;
}

export type PollOutcome =
  | { kind: 'unknown' }
  | { kind: 'expired' }
  | { kind: 'pending' }
  | { kind: 'approved'; steamId: string };

export type CodeStatus = 'pending' | 'unknown' | 'expired' | 'already-approved';
export type ApproveOutcome = Exclude<CodeStatus, 'pending'> | 'approved';

interface CodeRow {
  device_code_hash: string;
  user_code: string;
  expires_ms: number;
  approved_steam_id: string | null;
}

export interface PendingCode {
  userCode: string;
  createdMs: number;
  expiresMs: number;
}

export class DeviceCodes {
  constructor(private readonly db: Db) {}

  issue(nowMs: number, ttlS: number): IssuedCode {
    this.purgeExpired(nowMs);
    const deviceCode = newSecret();
    const expiresMs = nowMs + ttlS * 1000;
    for (;;) {
      const userCode = newUserCode();
      const inserted = this.db
        .prepare(
          `INSERT INTO device_codes (device_code_hash, user_code, created_ms, expires_ms)
           VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING`,
        )
        .run(hashSecret(deviceCode), userCode, nowMs, expiresMs);
      if (inserted.changes === 1) return { deviceCode, userCode, expiresMs };
    }
  }

  /** An approved code answers once: the row is gone after that, so a replayed poll is unknown. */
  poll(deviceCode: string, nowMs: number): PollOutcome {
    const hash = hashSecret(deviceCode);
    const row = this.db
      .prepare('SELECT * FROM device_codes WHERE device_code_hash = ?')
      .get(hash) as CodeRow | undefined;
    if (!row) return { kind: 'unknown' };
    if (row.expires_ms <= nowMs) return { kind: 'expired' };
    if (row.approved_steam_id === null) return { kind: 'pending' };
    this.db.prepare('DELETE FROM device_codes WHERE device_code_hash = ?').run(hash);
    return { kind: 'approved', steamId: row.approved_steam_id };
  }

  /** Where a user code stands, as the approval page sees it. */
  status(userCode: string, nowMs: number): CodeStatus {
    const row = this.db.prepare('SELECT * FROM device_codes WHERE user_code = ?').get(userCode) as
      CodeRow | undefined;
    if (!row) return 'unknown';
    if (row.expires_ms <= nowMs) return 'expired';
    return row.approved_steam_id === null ? 'pending' : 'already-approved';
  }

  approve(userCode: string, steamId: string, nowMs: number): ApproveOutcome {
    const status = this.status(userCode, nowMs);
    if (status !== 'pending') return status;
    this.db
      .prepare('UPDATE device_codes SET approved_steam_id = ? WHERE user_code = ?')
      .run(steamId, userCode);
    return 'approved';
  }

  /** Codes still waiting for approval, newest first. */
  pending(nowMs: number): PendingCode[] {
    const rows = this.db
      .prepare(
        `SELECT user_code, created_ms, expires_ms FROM device_codes
         WHERE approved_steam_id IS NULL AND expires_ms > ? ORDER BY created_ms DESC, rowid DESC`,
      )
      .all(nowMs) as { user_code: string; created_ms: number; expires_ms: number }[];
    return rows.map((r) => ({
      userCode: r.user_code,
      createdMs: r.created_ms,
      expiresMs: r.expires_ms,
    }));
  }

  // Expired rows are kept for a day so a late poll still learns "expired" rather than "unknown".
  private purgeExpired(nowMs: number): void {
    this.db.prepare('DELETE FROM device_codes WHERE expires_ms < ?').run(nowMs - 86_400_000);
  }
}
