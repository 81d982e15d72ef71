import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { OwnBackend } from './helpers/backend.js';
import { call, signIn } from './helpers/http.js';

describe('accounts and client tokens on disk', () => {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-devstack-'));
  const backend = new OwnBackend(dataDir);
  after(async () => {
    await backend.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  });

  it('keeps a signed-in client signed in across a restart, storing no plain token', async () => {
    await backend.start();
    const { token, user } = await signIn('Persistent Pia', backend.base);
    await backend.stop();

    const files = fs.readdirSync(dataDir).filter((f) => f.startsWith('devstack.sqlite'));
    const stored = Buffer.concat(files.map((f) => fs.readFileSync(path.join(dataDir, f))));
    assert.ok(stored.length > 0);
    assert.equal(stored.includes(token), false, 'the token is not in the database as such');

    await backend.start();
    const me = await call('GET', '/auth/me', { token }, backend.base);
    assert.deepEqual([me.status, me.body], [200, user]);
    assert.ok(!backend.output.includes(token), 'the token is never logged');
  });
});
