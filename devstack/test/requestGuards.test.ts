import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { HttpError } from '../src/http/errors.js';
import { RateLimiter } from '../src/http/rateLimit.js';
import { parseRequestTarget } from '../src/http/requestUrl.js';

describe('token bucket', () => {
  it('lets a burst through, then one request per refill period, per key', () => {
    let now = 0;
    const limiter = new RateLimiter({ burst: 3, perSeconds: 30 }, () => now);
    assert.deepEqual(
      [1, 2, 3, 4].map(() => limiter.take('a')),
      [0, 0, 0, 10],
    );
    assert.equal(limiter.take('b'), 0, 'another key has its own bucket');
    now += 4_000;
    assert.equal(limiter.take('a'), 6, 'the wait shrinks as the bucket refills');
    now += 6_000;
    assert.deepEqual([limiter.take('a'), limiter.take('a')], [0, 10]);
    now += 3_600_000;
    assert.deepEqual(
      [1, 2, 3, 4].map(() => limiter.take('a')),
      [0, 0, 0, 10],
      'a long pause refills no more than the burst',
    );
  });

  it('never refuses without a limit', () => {
    const limiter = new RateLimiter(undefined);
    for (let i = 0; i < 1000; i++) assert.equal(limiter.take('a'), 0);
  });
});

describe('request target', () => {
  it('takes paths with valid escapes and refuses everything else with 400', () => {
    const good: [string, string][] = [
      ['/link?code=K7TQ%2DMX2P', '/link'],
      ['/control/players/%37%36', '/control/players/%37%36'],
      ['/a+b?q=%C3%A4+x&r', '/a+b'],
      ['//elsewhere/state', '//elsewhere/state'],
    ];
    for (const [target, pathname] of good) {
      assert.equal(parseRequestTarget(target).pathname, pathname, target);
    }
    for (const target of [
      undefined,
      '',
      '*',
      'http://other/x',
      '/%',
      '/%zz',
      '/x?a=%E0%A4%A',
      '/%ff',
    ]) {
      assert.throws(
        () => parseRequestTarget(target),
        (err) => err instanceof HttpError && err.status === 400,
        String(target),
      );
    }
  });
});
