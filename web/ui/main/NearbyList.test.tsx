// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { NearbyPlayer } from '../voice';
import { NearbyList } from './NearbyList';

const settings = { masterVolume: 1, mutedPlayers: {}, playerVolumes: {} };

/** One frame's nearby players from id → distance (m). */
const frame = (distances: Record<string, number>): NearbyPlayer[] =>
  Object.entries(distances).map(([steamId, distM]) => ({
    steamId,
    name: steamId,
    distM,
    volume: 1,
    hasAudio: true,
    talking: false,
    gain: 0.5,
  }));

function renderList(first: NearbyPlayer[]) {
  const list = (players: NearbyPlayer[]) => (
    <>
      <button type="button">draußen</button>
      <NearbyList
        players={players}
        settings={settings}
        onVolume={() => undefined}
        onToggleMute={() => undefined}
      />
    </>
  );
  const view = render(list(first));
  return {
    show: (players: NearbyPlayer[]) => view.rerender(list(players)),
    order: () => [...document.querySelectorAll('.nearby-row')].map((r) => r.textContent![0]),
    row: (id: string) => document.querySelector(`.nearby-row[data-steam-id="${id}"]`)!,
    list: () => document.querySelector('.nearby-list')!,
  };
}

afterEach(cleanup);

describe('NearbyList order', () => {
  it('holds the rows under the pointer, drops who left, and sorts again once it leaves', () => {
    const view = renderList(frame({ a: 10, b: 20, c: 30 }));
    expect(view.order()).toEqual(['a', 'b', 'c']);
    const aimed = view.row('b');
    fireEvent.pointerEnter(aimed);
    view.show(frame({ a: 40, b: 20, c: 5 }));
    expect(view.order()).toEqual(['a', 'b', 'c']);
    expect(view.list().querySelectorAll('.nearby-row')[1]).toBe(aimed);
    expect(view.row('a').querySelector('.nearby-figures')?.textContent).toMatch(/^40 m/);

    view.show(frame({ a: 40, c: 5, d: 1 }));
    expect(view.order()).toEqual(['d', 'a', 'c']);
    fireEvent.pointerLeave(view.list());
    expect(view.order()).toEqual(['d', 'c', 'a']);
  });

  it('re-sorts between nearly equal distances only past the 3 m margin', () => {
    const view = renderList(frame({ a: 10, b: 12 }));
    view.show(frame({ a: 12, b: 10 }));
    view.show(frame({ a: 11, b: 10.5 }));
    view.show(frame({ a: 13, b: 10 }));
    expect(view.order()).toEqual(['a', 'b']);
    view.show(frame({ a: 13.5, b: 10 }));
    expect(view.order()).toEqual(['b', 'a']);
  });

  it('holds while a key works a control in it, until the focus moves out', () => {
    const view = renderList(frame({ a: 10, b: 20 }));
    const slider = view.row('b').querySelector('input')!;
    slider.focus();
    fireEvent.keyDown(slider, { key: 'ArrowRight' });
    view.show(frame({ a: 20, b: 5 }));
    expect(view.order()).toEqual(['a', 'b']);
    fireEvent.blur(slider, { relatedTarget: view.row('a').querySelector('input') });
    view.show(frame({ a: 21, b: 5 }));
    expect(view.order()).toEqual(['a', 'b']);
    fireEvent.blur(slider, { relatedTarget: document.querySelector('button') });
    expect(view.order()).toEqual(['b', 'a']);
  });
});
