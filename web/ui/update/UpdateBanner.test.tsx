// @vitest-environment jsdom
import {
  act,
  cleanup,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
} from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { UpdateBanner } from './UpdateBanner';
import { useUpdater } from './useUpdater';

let host: FakeHost | null = null;
afterEach(() => {
  cleanup();
  host?.remove();
  host = null;
});

describe('UpdateBanner', () => {
  it('names the offered version in bold and calls the update action', () => {
    const onUpdate = vi.fn();
    render(
      <UpdateBanner
        status={{ kind: 'available', version: '0.1.8', current: '0.1.7' }}
        busy={false}
        onUpdate={onUpdate}
      />,
    );
    expect(screen.getByRole('status').textContent).toContain(
      'Update 0.1.8 ist verfügbar (aktuell 0.1.7).',
    );
    expect(screen.getByText('0.1.8').tagName).toBe('STRONG');
    fireEvent.click(screen.getByRole('button', { name: 'Update installieren & neu starten' }));
    expect(onUpdate).toHaveBeenCalled();
  });

  it.each([null, { kind: 'idle', version: '0.1.7' } as const, { kind: 'checking' } as const])(
    'is absent for %j',
    (status) => {
      const { container } = render(
        <UpdateBanner status={status} busy={false} onUpdate={() => {}} />,
      );
      expect(container.innerHTML).toBe('');
    },
  );

  it('reads "Aktualisiere…" and is disabled while busy', () => {
    render(
      <UpdateBanner
        status={{ kind: 'available', version: '0.1.8', current: '0.1.7' }}
        busy
        onUpdate={() => {}}
      />,
    );
    expect(
      (screen.getByRole('button', { name: 'Aktualisiere…' }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });
});

describe('useUpdater', () => {
  it('starts one run for two presses, then allows another after a failure', async () => {
    let checks = 0;
    host = installFakeHost({
      'plugin:app|version': () => ({ ok: true, value: '0.1.7' }),
      'plugin:updater|check': () => {
        checks++;
        return { ok: false, error: 'offline' };
      },
    });
    const { result } = renderHook(() => useUpdater());
    await waitFor(() => expect(result.current.appVersion).toBe('0.1.7'));
    await waitFor(() => expect(checks).toBe(1)); // the quiet start-up check, which shows nothing
    expect(result.current.updateStatus).toBeNull();
    act(() => {
      result.current.triggerUpdate();
      result.current.triggerUpdate();
    });
    expect(result.current.updateBusy).toBe(true);
    await waitFor(() => expect(result.current.updateBusy).toBe(false));
    expect(checks).toBe(2);
    expect(result.current.updateStatus).toEqual({ kind: 'error', message: 'offline' });
    act(() => result.current.triggerUpdate());
    await waitFor(() => expect(checks).toBe(3));
  });
});
