import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { forwardedStreams, heardBy, layCrowd } from '../src/measure/crowd.js';

describe('capacity crowd', () => {
  it('lays groups of 5 to 20 that hear only themselves', () => {
    const crowd = layCrowd(200, 4);
    assert.equal(crowd.length, 200);
    const sizes = new Map<number, number>();
    for (const m of crowd) sizes.set(m.group, (sizes.get(m.group) ?? 0) + 1);
    const whole = [...sizes.values()].slice(0, -1);
    assert.ok(whole.every((size) => size >= 5 && size <= 20));
    for (const m of crowd) {
      const talkersInGroup = crowd.filter(
        (o) => o.group === m.group && o.talking && o.identity !== m.identity,
      );
      assert.deepEqual(
        heardBy(m, crowd),
        talkersInGroup.map((o) => o.identity),
      );
    }
  });

  it('counts one forwarded stream per talker and listener in range', () => {
    const crowd = layCrowd(30, 3);
    const expected = crowd.reduce(
      (sum, m) => sum + crowd.filter((o) => o.group === m.group && o.talking && o !== m).length,
      0,
    );
    assert.equal(forwardedStreams(crowd), expected);
    assert.ok(expected > 0);
  });
});
