import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { OwnBackend } from './helpers/backend.js';
import { baseUrl, call } from './helpers/http.js';
import { rawRequest, type RawAnswer } from './helpers/raw.js';

const ownHost = new URL(baseUrl).host;

function assertPlainJsonError(res: RawAnswer, what: string): void {
  assert.match(String(res.headers['content-type']), /^application\/json/, what);
  assert.equal(typeof JSON.parse(res.text).error, 'string', what);
  assert.doesNotMatch(res.text, /\bat .*:\d+|\.ts\b|URIError/, `${what}: no stack trace`);
}

describe('rate limits per caller address', () => {
  // A few requests empty each bucket, and a day to refill keeps them empty for the test.
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-limits-'));
  const backend = new OwnBackend(dataDir, {
    BRAKMOOR_RATE_DEVICE_CODE: '3/86400',
    BRAKMOOR_RATE_DEVICE_POLL: '3/86400',
    BRAKMOOR_RATE_TOKEN_USE: '3/86400',
    BRAKMOOR_RATE_LINK: '3/86400',
  });
  before(() => backend.start());
  after(async () => {
    await backend.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  });

  const send = (method: string, target: string, headers: Record<string, string>, from?: string) =>
    rawRequest(
      backend.base,
      method,
      target,
      headers,
      method === 'POST' ? '{"device_code":"unknown"}' : undefined,
      from,
    );

  it('answers 429 with Retry-After and a JSON error once the bucket is empty', async () => {
    const json = { 'Content-Type': 'application/json' };
    const cases: [string, string, string, Record<string, string>][] = [
      ['device codes', 'POST', '/auth/device/code', json],
      ['device polls', 'POST', '/auth/device/poll', json],
      ['token use', 'GET', '/auth/me', { Authorization: 'Bearer wrong' }],
      ['approval page', 'GET', '/link?code=ABCD-EFGH', {}],
    ];
    for (const [what, method, target, headers] of cases) {
      const answers: RawAnswer[] = [];
      for (let i = 0; i < 4; i++) answers.push(await send(method, target, headers));
      const statuses = answers.map((a) => a.status);
      assert.ok(!statuses.slice(0, 3).includes(429), `${what}: ${statuses.join(' ')}`);
      const refused = answers[3];
      assert.equal(refused.status, 429, what);
      const retryAfter = Number(refused.headers['retry-after']);
      assert.ok(Number.isInteger(retryAfter) && retryAfter >= 1, `${what}: ${retryAfter}`);
      assertPlainJsonError(refused, what);
      assert.match(JSON.parse(refused.text).error, /too many requests/, what);
      // Another address has a bucket of its own.
      assert.notEqual((await send(method, target, headers, '127.0.0.2')).status, 429, what);
    }
  });

  it('counts every call that presents a token, and the approval form post, too', async () => {
    const calls: [string, string, Record<string, string>][] = [
      ['POST', '/voice/token', { Authorization: 'Bearer wrong' }],
      ['GET', '/world/stream', { Authorization: 'Bearer wrong' }],
      ['POST', '/auth/logout', { Authorization: 'Bearer wrong' }],
      ['POST', '/link', { 'Content-Type': 'application/x-www-form-urlencoded' }],
    ];
    for (const [method, target, headers] of calls) {
      assert.equal((await send(method, target, headers)).status, 429, `${method} ${target}`);
    }
  });
});

describe('host names and origins', () => {
  it('refuses requests addressed to a foreign host name, the control API included', async () => {
    const targets: [string, string][] = [
      ['GET', '/control/state'],
      ['POST', '/control/pause'],
      ['GET', '/auth/me'],
      ['GET', '/link'],
      ['OPTIONS', '/auth/me'],
    ];
    for (const host of ['rebound.example', `rebound.example:${new URL(baseUrl).port}`, '']) {
      for (const [method, target] of targets) {
        const res = await rawRequest(baseUrl, method, target, { Host: host });
        const what = `${method} ${target} with Host "${host}"`;
        assert.ok([400, 421].includes(res.status), `${what}: ${res.status}`);
        assertPlainJsonError(res, what);
      }
    }
    assert.equal((await call('GET', '/control/state')).body.paused, false);
    for (const host of [
      ownHost,
      ownHost.replace('127.0.0.1', 'localhost'),
      ownHost.toUpperCase(),
    ]) {
      const res = await rawRequest(baseUrl, 'GET', '/control/state', { Host: host });
      assert.equal(res.status, 200, host);
    }
  });

  it('takes the approval form only from its own site', async () => {
    const post = async (headers: Record<string, string>) => {
      const code = await call('POST', '/auth/device/code');
      const form = new URLSearchParams({ code: String(code.body.user_code), name: 'Origin Olaf' });
      return rawRequest(
        baseUrl,
        'POST',
        '/link',
        { Host: ownHost, 'Content-Type': 'application/x-www-form-urlencoded', ...headers },
        form.toString(),
      );
    };
    const otherPort = `http://${new URL(baseUrl).hostname}:1`;
    for (const origin of ['https://elsewhere.example', 'null', otherPort]) {
      const res = await post({ Origin: origin });
      assert.equal(res.status, 403, origin);
      assertPlainJsonError(res, origin);
    }
    const accepted: Record<string, string>[] = [{ Origin: baseUrl }, {}];
    for (const headers of accepted) {
      const res = await post(headers);
      assert.equal(res.status, 200, JSON.stringify(headers));
      assert.match(res.text, /Freigegeben/);
    }
  });
});

describe('malformed requests', () => {
  it('answers malformed percent escapes with 400 and a plain JSON error', async () => {
    const targets = [
      ['DELETE', '/control/players/%zz'],
      ['DELETE', '/control/players/%E0%A4%A'],
      ['GET', '/static/%ff.css'],
      ['GET', '/link?code=%zz'],
      ['GET', '/auth/me?x=%'],
      ['GET', '/app/%c3%28'],
    ];
    for (const [method, target] of targets) {
      const res = await rawRequest(baseUrl, method, target, { Host: ownHost });
      assert.equal(res.status, 400, target);
      assertPlainJsonError(res, target);
    }
  });

  it('reads "//name/path" as a path, never as another host', async () => {
    const target = '//elsewhere.example/control/state';
    const res = await rawRequest(baseUrl, 'GET', target, { Host: ownHost });
    assert.equal(res.status, 404);
    assertPlainJsonError(res, target);
  });
});
