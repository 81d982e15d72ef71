import { describe, expect, it, vi } from 'vitest';
import { IDLE_VOICE, VoiceState, shownLevel } from './voiceState';

describe('VoiceState', () => {
  it('tells its listeners of real changes only, with a new snapshot each time', () => {
    const state = new VoiceState();
    const listener = vi.fn();
    const stop = state.subscribe(listener);
    expect(state.getSnapshot()).toBe(IDLE_VOICE);
    state.set({ talking: false, nearby: [] });
    expect(listener).not.toHaveBeenCalled();
    const row = { steamId: 'b', name: null, distM: 3, volume: 1, hasAudio: true };
    state.set({ talking: true, nearby: [row] });
    expect(listener).toHaveBeenCalledTimes(1);
    const first = state.getSnapshot();
    expect(first).toMatchObject({ talking: true, nearby: [row] });
    // The same rows in a fresh list are no change.
    state.set({ nearby: [{ ...row }] });
    expect(state.getSnapshot()).toBe(first);
    state.set({ nearby: [{ ...row, volume: 1.5 }] });
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    state.set({ talking: false });
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it.each([
    [0.123, 0.12],
    [0.005, 0.01],
    [1, 1],
  ])('shows level %s as %s', (level, shown) => {
    expect(shownLevel(level)).toBe(shown);
  });
});
