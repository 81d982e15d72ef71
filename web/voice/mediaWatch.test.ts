import { describe, expect, it, vi } from 'vitest';
import { MediaWatch } from './mediaWatch';
import type { VoiceLinkEvent } from './voiceTypes';

/** A watch fed by hand once a second: `alive` readings receive bytes, dead ones do not. */
function watched() {
  const events: string[] = [];
  const restarts: number[] = [];
  let bytes = 0;
  let second = 0;
  const watch = new MediaWatch({
    startTimer: () => () => undefined,
    now: () => second * 1000,
    read: async () => null,
    restartIce: vi.fn(async () => void restarts.push(second)),
    link: (event: VoiceLinkEvent) =>
      events.push(event.kind === 'dropped' ? `dropped ${event.reason}` : event.kind),
  });
  watch.start();
  /** Feeds `pattern`: '+' a second with bytes, '-' one without, '.' not connected. */
  const feed = (pattern: string) => {
    for (const c of pattern) {
      if (c === '+') bytes += 34;
      watch.judge(
        c === '.'
          ? null
          : { at: second * 1000, bytesReceived: bytes, iceStates: ['connected'], voices: [] },
      );
      second++;
    }
  };
  return { events, restarts, feed };
}

describe('MediaWatch', () => {
  it('tells media lost at once, restarts ICE every 4 s, and hands the room back after 30 s', () => {
    const t = watched();
    t.feed('++' + '-'.repeat(34));
    // bytes last grew at second 1; dead from second 4 (2.5 s), given up at 34
    expect(t.events).toEqual(['media-lost', 'dropped MEDIA_DEAD']);
    expect(t.restarts).toEqual([4, 8, 12, 16, 20, 24, 28, 32]);
    t.feed('++');
    expect(t.events).toHaveLength(2);
  });

  it('says media is back when bytes flow again, and counts a new loss afresh', () => {
    const t = watched();
    t.feed('+----++');
    expect(t.events).toEqual(['media-lost', 'media-back']);
    t.feed('----');
    expect(t.events).toEqual(['media-lost', 'media-back', 'media-lost']);
    expect(t.restarts).toEqual([3, 9]);
  });

  it('stands aside while the room itself reconnects, and says media is back only once it flows', () => {
    const t = watched();
    t.feed('+----' + '.'.repeat(20));
    expect(t.events).toEqual(['media-lost']);
    t.feed('+');
    expect(t.events).toEqual(['media-lost']);
    t.feed('+');
    expect(t.events).toEqual(['media-lost', 'media-back']);
    expect(t.restarts).toEqual([3]);
  });

  it('keeps counting a loss across the room’s own reconnect that brought no media back', () => {
    const t = watched();
    t.feed('+----' + '.'.repeat(20) + '-'.repeat(10));
    expect(t.events).toEqual(['media-lost', 'dropped MEDIA_DEAD']);
  });
});
