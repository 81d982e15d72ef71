import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { baseUrl, call, signIn } from './helpers/http.js';

async function newCode() {
  const res = await call('POST', '/auth/device/code');
  return res.body as { device_code: string; user_code: string };
}

async function accountCount(): Promise<number> {
  return ((await call('GET', '/control/state')).body.accounts as unknown[]).length;
}

async function pollStatus(deviceCode: string): Promise<unknown> {
  return (await call('POST', '/auth/device/poll', { json: { device_code: deviceCode } })).body
    .status;
}

describe('player names', () => {
  it('signs every spelling that reads like a known name in as that account', async () => {
    const first = await signIn('Spoof Sigbert');
    const spellings: [string, string][] = [
      ['a zero-width space', 'Spoof\u200B Sigbert'],
      ['an embedding around it', '\u202ASpoof Sigbert\u202C'],
      ['fullwidth letters', 'Ｓｐｏｏｆ Ｓｉｇｂｅｒｔ'],
      ['other case, a tab and a variation selector', 'SPOOF\t SIGBERT\uFE0F'],
      ['a Hangul filler and a word joiner', '\u3164Spoof Sig\u2060bert'],
    ];
    const before = await accountCount();
    for (const [what, spelling] of spellings) {
      const again = await signIn(spelling);
      assert.deepEqual(again.user, first.user, what);
    }
    assert.equal(await accountCount(), before);
  });

  it('keeps and hands out a new name in its shown form', async () => {
    const { token, user } = await signIn('\u2066Hidden\u200B  Hella\u2069');
    assert.equal(user.persona_name, 'Hidden Hella');
    assert.equal((await call('GET', '/auth/me', { token })).body.persona_name, 'Hidden Hella');
    const voice = await call('POST', '/voice/token', { token });
    const payload = JSON.parse(
      Buffer.from(String(voice.body.token).split('.')[1], 'base64url').toString('utf8'),
    ) as { name: string };
    assert.equal(payload.name, 'Hidden Hella');
  });

  it('refuses names with nothing visible in them, creating nothing', async () => {
    const code = await newCode();
    const before = await accountCount();
    const invisible = [
      '\u200B\u200D',
      '\u3164\u115F',
      '\u202E\u2066\u2069',
      '\uFEFF\u00AD\u{E0041}',
    ];
    for (const name of invisible) {
      const approve = await call('POST', '/control/approve', {
        json: { name, user_code: code.user_code },
      });
      assert.equal(approve.status, 400, JSON.stringify(name));
      assert.match(String(approve.body.error), /no visible characters/, JSON.stringify(name));
      const sim = await call('POST', '/control/players', { json: { name } });
      assert.equal(sim.status, 400, JSON.stringify(name));
      assert.match(String(sim.body.error), /no visible characters/, JSON.stringify(name));
    }
    assert.equal(await accountCount(), before);
    assert.equal(await pollStatus(code.device_code), 'pending');
  });

  it('refuses an invisible name on the approval page with a German reason', async () => {
    const code = await newCode();
    const res = await fetch(`${baseUrl}/link`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ code: code.user_code, name: '\u200B\u202E' }).toString(),
    });
    assert.equal(res.status, 400);
    assert.ok((await res.text()).includes('besteht nur aus unsichtbaren Zeichen'));
    assert.equal(await pollStatus(code.device_code), 'pending');
  });

  it('names a simulated player in the shown form', async () => {
    const added = await call('POST', '/control/players', {
      json: { name: 'Ｓｉｍ\u200B  Sune\u202E' },
    });
    assert.equal(added.status, 201);
    assert.equal(added.body.name, 'Sim Sune');
    assert.equal(
      (await call('DELETE', `/control/players/${String(added.body.steam_id)}`)).status,
      204,
    );
  });
});
