import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import Database from 'better-sqlite3';
import { hashSecret } from '../src/store/secrets.js';
import { OwnBackend } from './helpers/backend.js';
import { call, signIn } from './helpers/http.js';

const day = 86_400;
const oldToken = 'token-from-an-older-backend';

/** A database as backends wrote it before client tokens expired, holding one token. */
function writeOldDatabase(dataDir: string): void {
  const db = new Database(path.join(dataDir, 'devstack.sqlite'));
  db.exec(`
    CREATE TABLE accounts (steam_id TEXT PRIMARY KEY, persona_name TEXT NOT NULL,
      persona_key TEXT NOT NULL UNIQUE, created_ms INTEGER NOT NULL);
    CREATE TABLE client_tokens (token_hash TEXT PRIMARY KEY,
      steam_id TEXT NOT NULL REFERENCES accounts(steam_id), created_ms INTEGER NOT NULL);
    CREATE TABLE device_codes (device_code_hash TEXT PRIMARY KEY, user_code TEXT NOT NULL UNIQUE,
      created_ms INTEGER NOT NULL, expires_ms INTEGER NOT NULL,
      approved_steam_id TEXT REFERENCES accounts(steam_id));`);
  const id = '76561198000000077';
  db.prepare('INSERT INTO accounts VALUES (?, ?, ?, ?)').run(id, 'Old Ola', 'old ola', 1);
  db.prepare('INSERT INTO client_tokens VALUES (?, ?, ?)').run(hashSecret(oldToken), id, 1);
  db.close();
}

// A backend of its own: moving its clock by months must not touch other tests.
describe('client token lifetime', () => {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-tokens-'));
  const backend = new OwnBackend(dataDir);
  before(async () => {
    writeOldDatabase(dataDir);
    await backend.start();
  });
  after(async () => {
    await backend.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  });

  it('keeps tokens of a database written before tokens expired, also after a restart', async () => {
    const me = async () => call('GET', '/auth/me', { token: oldToken }, backend.base);
    const first = await me();
    assert.deepEqual([first.status, first.body.persona_name], [200, 'Old Ola']);
    await backend.stop();
    await backend.start();
    assert.equal((await me()).status, 200);
  });

  it('lives 90 days after its last use, each use starting them again', async () => {
    const { token } = await signIn('Sliding Solveig', backend.base);
    const advance = (seconds: number) =>
      call('POST', '/control/clock/advance', { json: { seconds } }, backend.base);
    const me = () => call('GET', '/auth/me', { token }, backend.base);

    for (let i = 1; i <= 3; i++) {
      await advance(80 * day);
      assert.equal((await me()).status, 200, `after ${i * 80} days of steady use`);
    }
    await advance(90 * day + 1);
    const expired = await me();
    assert.equal(expired.status, 401);
    assert.match(String(expired.body.error), /expired.*sign in again/);
    assert.equal(expired.headers.get('www-authenticate'), 'Bearer');
    assert.equal((await call('POST', '/voice/token', { token }, backend.base)).status, 401);
    assert.equal((await call('POST', '/auth/logout', { token }, backend.base)).status, 401);
  });
});
