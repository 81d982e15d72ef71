import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { baseUrl, call, signIn } from './helpers/http.js';
import { readStream, type SseEvent } from './helpers/sse.js';

interface Frame {
  players: { steam_id: string; name?: string; position: { x: number; y: number; z: number } }[];
}

const streamUrl = `${baseUrl}/world/stream`;

function frames(events: SseEvent[]): Frame[] {
  return events.map((e) => JSON.parse(e.data) as Frame);
}

function assertValidFrame(frame: Frame): void {
  assert.ok(Array.isArray(frame.players));
  for (const p of frame.players) {
    assert.equal(typeof p.steam_id, 'string');
    for (const axis of ['x', 'y', 'z'] as const) assert.ok(Number.isFinite(p.position[axis]));
  }
}

async function simIds(): Promise<string[]> {
  const state = await call('GET', '/control/state');
  return (state.body.players as { steam_id: string; kind: string }[])
    .filter((p) => p.kind === 'sim')
    .map((p) => p.steam_id);
}

describe('world stream', () => {
  let token = '';
  let me = '';
  before(async () => {
    const session = await signIn('Stream Stina');
    token = session.token;
    me = session.user.steam_id;
    await call('POST', '/control/reset');
  });
  after(() => call('POST', '/control/resume'));

  it('refuses a missing or wrong token with 401 and a JSON error', async () => {
    const cases: Record<string, string>[] = [{}, { Authorization: 'Bearer nope' }];
    for (const headers of cases) {
      const res = await call('GET', '/world/stream', { headers });
      assert.equal(res.status, 401);
      assert.equal(typeof res.body.error, 'string');
    }
  });

  it('sends a snapshot, then pos frames, each a complete frame with the signed-in player', async () => {
    const got = await readStream(streamUrl, token, (events) => events.length >= 6);
    assert.match(got.contentType ?? '', /^text\/event-stream/);
    assert.deepEqual(
      got.events.map((e) => e.event),
      ['snapshot', 'pos', 'pos', 'pos', 'pos', 'pos'],
    );
    for (const frame of frames(got.events)) {
      assertValidFrame(frame);
      const self = frame.players.find((p) => p.steam_id === me);
      assert.equal(self?.name, 'Stream Stina');
      assert.ok(frame.players.length >= 2, 'simulated players are present');
    }
  });

  it('sends ":" keep-alive comments', async () => {
    const got = await readStream(streamUrl, token, (_events, comments) => comments.length >= 1);
    assert.match(got.comments[0], /^:/);
  });

  it('moves players where the control API puts them, and holds them while paused', async () => {
    const [sim] = await simIds();
    await call('POST', '/control/pause');
    const spot = { x: 12_345, y: 50, z: -6_789 };
    for (const id of [sim, me]) {
      const placed = await call('POST', '/control/place', {
        json: { steam_id: id, position: spot },
      });
      assert.equal(placed.status, 200);
    }
    const got = await readStream(streamUrl, token, (events) => events.length >= 5);
    for (const frame of frames(got.events)) {
      for (const id of [sim, me]) {
        assert.deepEqual(frame.players.find((p) => p.steam_id === id)?.position, spot);
      }
    }
  });

  it('lets simulated players wander again after resume', async () => {
    await call('POST', '/control/resume');
    const start = new Map<string, string>();
    const got = await readStream(streamUrl, token, (events) => {
      const latest = events.at(-1);
      if (!latest) return false;
      const frame = JSON.parse(latest.data) as Frame;
      let moved = false;
      for (const p of frame.players) {
        const key = JSON.stringify(p.position);
        if (!start.has(p.steam_id)) start.set(p.steam_id, key);
        else if (start.get(p.steam_id) !== key) moved = true;
      }
      return moved || events.length > 150;
    });
    assert.ok(got.events.length <= 150, 'some simulated player moved');
  });

  it('adds and removes simulated players', async () => {
    const added = await call('POST', '/control/players', {
      json: { name: 'Extra Egil', position: { x: 500, z: 500 } },
    });
    assert.equal(added.status, 201);
    const id = added.body.steam_id as string;
    assert.ok(!(await simIds()).slice(0, -1).includes(id));
    let got = await readStream(streamUrl, token, (events) => events.length >= 1);
    assert.equal(frames(got.events)[0].players.find((p) => p.steam_id === id)?.name, 'Extra Egil');

    assert.equal((await call('DELETE', `/control/players/${id}`)).status, 204);
    assert.equal((await call('DELETE', `/control/players/${id}`)).status, 404);
    got = await readStream(streamUrl, token, (events) => events.length >= 1);
    assert.equal(
      frames(got.events)[0].players.find((p) => p.steam_id === id),
      undefined,
    );

    // A silent one (its bot never speaks) is marked so in the control state only.
    const bad = await call('POST', '/control/players', { json: { silent: 'yes' } });
    assert.equal(bad.status, 400);
    const quiet = await call('POST', '/control/players', { json: { silent: true } });
    assert.equal(quiet.body.silent, true);
    got = await readStream(streamUrl, token, (events) => events.length >= 1);
    const listed = frames(got.events)[0].players.find((p) => p.steam_id === quiet.body.steam_id);
    assert.deepEqual(Object.keys(listed ?? {}).sort(), ['name', 'position', 'steam_id']);
    assert.equal(
      (await call('DELETE', `/control/players/${String(quiet.body.steam_id)}`)).status,
      204,
    );
  });

  it('shows another signed-in player only while their stream is open', async () => {
    const other = await signIn('Other Oda');
    const has = async () => {
      const got = await readStream(streamUrl, token, (events) => events.length >= 1);
      return frames(got.events)[0].players.some((p) => p.steam_id === other.user.steam_id);
    };
    const controller = new AbortController();
    const res = await fetch(streamUrl, {
      headers: { Authorization: `Bearer ${other.token}` },
      signal: controller.signal,
    });
    await res.body!.getReader().read();
    assert.equal(await has(), true);
    controller.abort();
    let gone = false;
    for (let i = 0; i < 50 && !gone; i++) gone = !(await has());
    assert.ok(gone, 'player left the world after closing the stream');
  });

  it('refuses bad control requests with JSON errors', async () => {
    const [sim] = await simIds();
    const cases: [string, unknown, number][] = [
      ['/control/place', { steam_id: '1', position: { x: 0, z: 0 } }, 404],
      ['/control/place', { steam_id: sim, position: { x: 'far', z: 0 } }, 400],
      ['/control/place', { steam_id: sim, position: { x: 1e12, y: 0, z: 0 } }, 400],
      ['/control/place', { steam_id: sim }, 400],
      ['/control/clock/advance', { seconds: -5 }, 400],
    ];
    for (const [path, json, status] of cases) {
      const res = await call('POST', path, { json });
      assert.equal(res.status, status, `${path} ${JSON.stringify(json)}`);
      assert.equal(typeof res.body.error, 'string');
    }
  });
});
