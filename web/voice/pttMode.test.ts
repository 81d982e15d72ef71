import { describe, expect, it } from 'vitest';
import { PttModeGate, type PttModeOptions } from './pttMode';

/** A gate with a hand-driven clock; `log` records every open and close. */
function gate(options: PttModeOptions) {
  const log: string[] = [];
  const timers = new Map<number, { at: number; run: () => void }>();
  let now = 0;
  let next = 1;
  const g = new PttModeGate(options, {
    setOpen: (open) => log.push(open ? 'open' : 'close'),
    schedule: (run, ms) => {
      timers.set(next, { at: now + ms, run });
      return next++;
    },
    cancel: (handle) => timers.delete(handle as number),
  });
  const advance = (ms: number) => {
    now += ms;
    for (const [id, timer] of [...timers]) {
      if (timer.at <= now) {
        timers.delete(id);
        timer.run();
      }
    }
  };
  return { g, log, advance, pending: () => timers.size };
}

describe('PttModeGate', () => {
  it('hold: open while held, closed only after the release delay', () => {
    const { g, log, advance } = gate({ mode: 'hold', releaseDelayMs: 150 });
    g.press();
    g.release();
    expect(log).toEqual(['open']);
    advance(149);
    expect(log).toEqual(['open']);
    advance(1);
    expect(log).toEqual(['open', 'close']);
  });

  it('hold: a press within the delay keeps it open without a second opening', () => {
    const { g, log, advance, pending } = gate({ mode: 'hold', releaseDelayMs: 150 });
    g.press();
    g.release();
    advance(100);
    g.press();
    expect(pending()).toBe(0);
    advance(500);
    g.release();
    advance(150);
    expect(log).toEqual(['open', 'close']);
  });

  it.each([0, -5])('hold with delay %s closes at the release', (releaseDelayMs) => {
    const { g, log, pending } = gate({ mode: 'hold', releaseDelayMs });
    g.press();
    g.release();
    expect(log).toEqual(['open', 'close']);
    expect(pending()).toBe(0);
  });

  it('hold: repeated presses and a stray release change nothing', () => {
    const { g, log, advance } = gate({ mode: 'hold', releaseDelayMs: 0 });
    g.release();
    g.press();
    g.press();
    advance(1000);
    expect(log).toEqual(['open']);
  });

  it('toggle: each press flips, releases and time do nothing', () => {
    const { g, log, advance } = gate({ mode: 'toggle', releaseDelayMs: 150 });
    g.press();
    g.release();
    advance(1000);
    expect(log).toEqual(['open']);
    g.press();
    g.release();
    g.press();
    expect(log).toEqual(['open', 'close', 'open']);
    expect(g.isOpen()).toBe(true);
  });

  it('dispose drops a pending close and calls nothing', () => {
    const { g, log, advance, pending } = gate({ mode: 'hold', releaseDelayMs: 150 });
    g.press();
    g.release();
    g.dispose();
    advance(1000);
    expect(log).toEqual(['open']);
    expect(pending()).toBe(0);
    expect(g.isOpen()).toBe(false);
  });
});
