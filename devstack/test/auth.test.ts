import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { baseUrl, call, signIn } from './helpers/http.js';

const userCodePattern = /^[A-Z2-9]{4}-[A-Z2-9]{4}$/;

async function newCode() {
  const res = await call('POST', '/auth/device/code');
  assert.equal(res.status, 200);
  return res.body as { device_code: string; user_code: string };
}

describe('device-code login', () => {
  it('issues a code with the members the client reads', async () => {
    const res = await call('POST', '/auth/device/code');
    assert.equal(res.status, 200);
    const body = res.body;
    assert.equal(typeof body.device_code, 'string');
    assert.match(String(body.user_code), userCodePattern);
    assert.equal(body.verification_uri_complete, `${baseUrl}/link?code=${body.user_code}`);
    assert.equal(typeof body.interval, 'number');
    assert.ok((body.interval as number) >= 1);
    const other = await newCode();
    assert.notEqual(other.device_code, body.device_code);
    assert.notEqual(other.user_code, body.user_code);
  });

  it('answers pending, then approved once with token and user, then refuses the code', async () => {
    const code = await newCode();
    const pending = await call('POST', '/auth/device/poll', {
      json: { device_code: code.device_code },
    });
    assert.deepEqual([pending.status, pending.body], [200, { status: 'pending' }]);

    const approve = await call('POST', '/control/approve', {
      json: { name: 'Contract Carla', user_code: code.user_code.toLowerCase() },
    });
    assert.equal(approve.status, 200);

    const approved = await call('POST', '/auth/device/poll', {
      json: { device_code: code.device_code },
    });
    assert.equal(approved.status, 200);
    assert.equal(approved.body.status, 'approved');
    assert.equal(typeof approved.body.token, 'string');
    const user = approved.body.user as { steam_id: string; persona_name: string };
    assert.match(user.steam_id, /^7656119\d{10}$/);
    assert.equal(user.persona_name, 'Contract Carla');

    const again = await call('POST', '/auth/device/poll', {
      json: { device_code: code.device_code },
    });
    assert.equal(again.status, 400);
    assert.equal(typeof again.body.error, 'string');

    const me = await call('GET', '/auth/me', { token: approved.body.token as string });
    assert.deepEqual([me.status, me.body], [200, user]);
  });

  it('signs the same name in as the same account, with a new token each time', async () => {
    const first = await signIn('Same Sigrun');
    const second = await signIn('same sigrun');
    assert.equal(second.user.steam_id, first.user.steam_id);
    assert.notEqual(second.token, first.token);
    for (const token of [first.token, second.token]) {
      assert.equal((await call('GET', '/auth/me', { token })).status, 200);
    }
  });

  it('expires codes: polling and approving an expired code fail', async () => {
    const code = await newCode();
    await call('POST', '/control/clock/advance', { json: { seconds: 601 } });
    const poll = await call('POST', '/auth/device/poll', {
      json: { device_code: code.device_code },
    });
    assert.equal(poll.status, 410);
    assert.match(String(poll.body.error), /expired/);
    const approve = await call('POST', '/control/approve', {
      json: { name: 'Late Lars', user_code: code.user_code },
    });
    assert.equal(approve.status, 410);
  });

  it('approves through the /link form, once', async () => {
    const code = await newCode();
    const page = await fetch(`${baseUrl}/link?code=${code.user_code}`);
    assert.equal(page.status, 200);
    assert.ok((await page.text()).includes(`value="${code.user_code}"`));

    const form = new URLSearchParams({ code: code.user_code, name: 'Form <Frida>' }).toString();
    const post = (body: string) =>
      fetch(`${baseUrl}/link`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body,
      });
    const done = await post(form);
    assert.equal(done.status, 200);
    const html = await done.text();
    assert.ok(html.includes('Form &lt;Frida&gt;'), 'the name is shown, escaped');
    assert.ok(!html.includes('<Frida>'));
    const poll = await call('POST', '/auth/device/poll', {
      json: { device_code: code.device_code },
    });
    assert.equal(poll.body.status, 'approved');

    assert.equal((await post(form)).status, 404, 'a used code is gone');
    assert.equal(
      (await post(new URLSearchParams({ code: code.user_code }).toString())).status,
      400,
    );
  });

  it('refuses bad poll requests with a JSON error and leaves the code pending', async () => {
    const code = await newCode();
    const cases: [string, { json?: unknown; raw?: string }, number][] = [
      ['malformed JSON', { raw: '{"device_code": ' }, 400],
      ['an array body', { json: [code.device_code] }, 400],
      ['no device_code', { json: {} }, 400],
      ['a numeric device_code', { json: { device_code: 42 } }, 400],
      ['an unknown device_code', { json: { device_code: 'not-a-code' } }, 400],
      ['an oversized body', { json: { device_code: 'x'.repeat(20_000) } }, 413],
    ];
    for (const [what, options, status] of cases) {
      const res = await call('POST', '/auth/device/poll', options);
      assert.equal(res.status, status, what);
      assert.equal(typeof res.body.error, 'string', what);
    }
    const still = await call('POST', '/auth/device/poll', {
      json: { device_code: code.device_code },
    });
    assert.deepEqual(still.body, { status: 'pending' });
  });

  it('refuses approvals that make no sense, creating no account', async () => {
    const before = (await call('GET', '/control/state')).body.accounts as unknown[];
    const cases: [unknown, number][] = [
      [{ name: 'Nobody', user_code: 'ZZZZ-ZZZZ' }, 404],
      [{ name: '   ', user_code: 'ZZZZ-ZZZZ' }, 400],
      [{ user_code: 'ZZZZ-ZZZZ' }, 400],
    ];
    for (const [json, status] of cases) {
      assert.equal((await call('POST', '/control/approve', { json })).status, status);
    }
    const after = (await call('GET', '/control/state')).body.accounts as unknown[];
    assert.equal(after.length, before.length);
  });
});

describe('bearer-protected calls', () => {
  it('/auth/me refuses missing, malformed, unknown and revoked tokens with 401', async () => {
    const { token, user } = await signIn('Revoked Rune');
    const cases: [string, Record<string, string>][] = [
      ['no header', {}],
      ['not a bearer header', { Authorization: `Basic ${token}` }],
      ['empty bearer', { Authorization: 'Bearer ' }],
      ['unknown token', { Authorization: 'Bearer abc123' }],
    ];
    for (const [what, headers] of cases) {
      const res = await call('GET', '/auth/me', { headers });
      assert.equal(res.status, 401, what);
      assert.equal(typeof res.body.error, 'string', what);
      assert.equal(res.headers.get('www-authenticate'), 'Bearer', what);
    }
    assert.equal((await call('GET', '/auth/me', { token })).status, 200);
    await call('POST', '/control/revoke', { json: { steam_id: user.steam_id } });
    assert.equal((await call('GET', '/auth/me', { token })).status, 401);
  });

  it('/voice/token mints a least-privilege room token for the Steam id', async () => {
    assert.equal((await call('POST', '/voice/token')).status, 401);
    const { token, user } = await signIn('Voice Vigdis');
    const res = await call('POST', '/voice/token', { token });
    assert.equal(res.status, 200);
    assert.match(String(res.body.url), /^wss?:\/\//);
    assert.equal(typeof res.body.room, 'string');
    const payload = JSON.parse(
      Buffer.from(String(res.body.token).split('.')[1], 'base64url').toString('utf8'),
    ) as {
      sub: string;
      name: string;
      nbf: number;
      exp: number;
      video: Record<string, unknown>;
    };
    assert.equal(payload.sub, user.steam_id);
    assert.equal(payload.name, 'Voice Vigdis');
    // Least privilege, every grant stated: the server then refuses anything but the microphone.
    assert.deepEqual(payload.video, {
      roomJoin: true,
      room: res.body.room,
      canPublish: true,
      canPublishSources: ['microphone'],
      canPublishData: false,
      canSubscribe: true,
      canUpdateOwnMetadata: false,
    });
    assert.equal(payload.exp - payload.nbf, 600, 'a voice token only admits for ten minutes');
  });
});

describe('HTTP basics', () => {
  it('answers unknown paths and wrong methods with JSON errors', async () => {
    const missing = await call('GET', '/no/such/thing');
    assert.deepEqual([missing.status, typeof missing.body.error], [404, 'string']);
    const wrong = await call('GET', '/auth/device/code');
    assert.equal(wrong.status, 405);
    assert.equal(wrong.headers.get('allow'), 'POST');
  });

  it('allows the desktop host and the browser client cross-origin, with Authorization', async () => {
    for (const origin of ['brakmoor://localhost', baseUrl.replace('127.0.0.1', 'localhost')]) {
      const preflight = await fetch(`${baseUrl}/auth/me`, {
        method: 'OPTIONS',
        headers: {
          Origin: origin,
          'Access-Control-Request-Method': 'GET',
          'Access-Control-Request-Headers': 'authorization,content-type',
        },
      });
      assert.equal(preflight.status, 204, origin);
      assert.equal(preflight.headers.get('access-control-allow-origin'), origin);
      assert.match(preflight.headers.get('access-control-allow-headers') ?? '', /Authorization/);
      const res = await call('GET', '/auth/me', { headers: { Origin: origin } });
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
    }
    const foreign = await fetch(`${baseUrl}/auth/me`, {
      method: 'OPTIONS',
      headers: { Origin: 'https://elsewhere.example', 'Access-Control-Request-Method': 'GET' },
    });
    assert.equal(foreign.status, 403);
    assert.equal(foreign.headers.get('access-control-allow-origin'), null);
  });

  it('serves the built web client under /app/ with its assets, and nothing outside', async () => {
    const bare = await fetch(`${baseUrl}/app`, { redirect: 'manual' });
    assert.deepEqual([bare.status, bare.headers.get('location')], [301, '/app/']);
    const index = await fetch(`${baseUrl}/app/some/client/route`);
    if (index.status === 503) {
      assert.match(String(((await index.json()) as { error: string }).error), /not built/);
    } else {
      assert.equal(index.status, 200);
      const html = await index.text();
      const assets = [...html.matchAll(/(?:src|href)="(\/assets\/[^"]+)"/g)].map((m) => m[1]);
      assert.ok(assets.length > 0, 'the page links its bundle');
      for (const asset of assets) assert.equal((await fetch(baseUrl + asset)).status, 200, asset);
    }
    for (const path of ['/assets/%2e%2e/%2e%2e/package.json', '/static/..%2f..%2fpackage.json']) {
      assert.equal((await fetch(baseUrl + path)).status, 404, path);
    }
  });

  it('keeps the control API to local, same-site callers', async () => {
    const res = await call('POST', '/control/pause', {
      headers: { Origin: 'https://elsewhere.example' },
    });
    assert.equal(res.status, 403);
    assert.equal((await call('GET', '/control/state')).body.paused, false);
  });
});
