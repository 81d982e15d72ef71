import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { World } from '../src/world/world.js';

const distanceM = (a: { x: number; z: number }, b: { x: number; z: number }) =>
  Math.hypot(a.x - b.x, a.z - b.z) / 100;

describe('world simulation', () => {
  it('moves simulated players at believable speeds, some always within earshot of spawn', () => {
    const world = new World(6);
    let previous = world.frame();
    let fastest = 0;
    let moved = 0;
    for (let tick = 0; tick < 3000; tick++) {
      world.tick(0.1);
      const frame = world.frame();
      const near = frame.players.filter((p) => distanceM(p.position, { x: 0, z: 0 }) < 100);
      assert.ok(near.length >= 2, `tick ${tick}: only ${near.length} within 100 m`);
      for (const p of frame.players) {
        const before = previous.players.find((q) => q.steam_id === p.steam_id)!;
        const speed = distanceM(p.position, before.position) / 0.1;
        fastest = Math.max(fastest, speed);
        if (speed > 0) moved++;
      }
      previous = frame;
    }
    assert.ok(fastest <= 7.01, `fastest ${fastest} m/s`);
    assert.ok(moved > 1000, 'players spend much of the time moving');
  });

  it('keeps the odd-numbered ids and the second near spawn, the other even ones far out', () => {
    const world = new World(8);
    // Steam id suffix → whether that player must stay within earshot of spawn.
    const near = new Map([
      ['001', true],
      ['002', true],
      ['003', true],
      ['004', false],
      ['005', true],
      ['006', false],
      ['007', true],
      ['008', false],
    ]);
    for (let tick = 0; tick < 3000; tick++) {
      world.tick(0.1);
      for (const p of world.frame().players) {
        const d = distanceM(p.position, { x: 0, z: 0 });
        const wanted = near.get(p.steam_id.slice(-3));
        if (wanted) assert.ok(d <= 70, `${p.steam_id} at ${Math.round(d)} m`);
        else assert.ok(d >= 120 && d <= 480, `${p.steam_id} at ${Math.round(d)} m`);
      }
    }
  });

  it('lists a signed-in player only while a stream is open, and keeps their position', () => {
    const world = new World(1);
    world.ensureHuman('76561198000000042', 'Hanne');
    assert.equal(world.frame().players.length, 1);
    world.streamOpened('76561198000000042');
    world.streamOpened('76561198000000042');
    world.place('76561198000000042', { x: 1, y: 2, z: 3 });
    world.streamClosed('76561198000000042');
    const self = world.frame().players.find((p) => p.steam_id === '76561198000000042');
    assert.deepEqual(self?.position, { x: 1, y: 2, z: 3 });
    world.streamClosed('76561198000000042');
    assert.equal(world.frame().players.length, 1);
  });

  it('gives every simulated player its own id and name, also past the named roster', () => {
    const world = new World(14);
    const players = world.frame().players;
    assert.equal(new Set(players.map((p) => p.steam_id)).size, 14);
    assert.equal(new Set(players.map((p) => p.name)).size, 14);
    world.removeSim(players[3].steam_id);
    const added = world.addSim();
    assert.equal(added.steam_id, players[3].steam_id, 'a freed slot is reused');
  });
});
