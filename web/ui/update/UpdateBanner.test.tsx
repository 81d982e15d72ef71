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
import { downloadPageUrl } from '../../deployment';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import { UPDATE_LATER_STORAGE_KEY } from './laterStore';
import { NOT_INSTALLABLE, UpdateBanner } from './UpdateBanner';
import { QUIET_RETRY_MS } from './updateFlow';
import { useUpdater } from './useUpdater';

let host: FakeHost | null = null;
afterEach(() => {
  cleanup();
  host?.remove();
  host = null;
  localStorage.clear();
  vi.useRealTimers();
});

/** Waits on real timers (the interval timers may be fake) until `done` holds. */
async function until(done: () => boolean): Promise<void> {
  for (let i = 0; i < 500 && !done(); i++) {
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
  }
  expect(done()).toBe(true);
}

/** A host whose check answers with each of `answers` in turn (the last one repeats). */
function hostAnswering(answers: (string | null | Error)[]): { checks: () => number } {
  let checks = 0;
  host = installFakeHost({
    'plugin:app|version': () => ({ ok: true, value: '0.1.7' }),
    'plugin:updater|check': () => {
      const answer = answers[Math.min(checks++, answers.length - 1)];
      if (answer instanceof Error) return { ok: false, error: answer.message };
      return {
        ok: true,
        value: answer && { rid: 1, currentVersion: '0.1.7', version: answer, rawJson: {} },
      };
    },
  });
  return { checks: () => checks };
}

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

  it('puts the offer off with "Später" and hides when told so', () => {
    const onLater = vi.fn();
    const status = { kind: 'available', version: '0.1.8', current: '0.1.7' } as const;
    const { container, rerender } = render(
      <UpdateBanner status={status} busy={false} onUpdate={() => {}} onLater={onLater} />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Später' }));
    expect(onLater).toHaveBeenCalled();
    rerender(<UpdateBanner status={status} shown={false} busy={false} onUpdate={() => {}} />);
    expect(container.innerHTML).toBe('');
  });

  /** The one-line notice of an offer this system cannot install. */
  function renderManual(onLater = vi.fn()) {
    render(
      <UpdateBanner
        status={{ kind: 'available', version: '0.1.8', current: '0.1.7', installable: false }}
        busy={false}
        onUpdate={() => {}}
        onLater={onLater}
      />,
    );
    return screen.getByRole('link', { name: 'Download-Seite öffnen' });
  }

  it('offers an update this system cannot install as one line with the download link', () => {
    const onLater = vi.fn();
    const link = renderManual(onLater);
    const notice = screen.getByRole('status');
    expect(notice.textContent).toBe('Update 0.1.8 verfügbar:Download-Seite öffnenSpäter');
    expect(notice.querySelector('strong')!.textContent).toBe('0.1.8');
    expect(notice.querySelector('p')!.title).toBe(NOT_INSTALLABLE);
    expect(link.getAttribute('href')).toBe(downloadPageUrl);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(screen.queryByRole('button', { name: 'Update installieren & neu starten' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Später' }));
    expect(onLater).toHaveBeenCalled();
  });

  it('opens the download page through the host inside it, as a plain link in a browser', async () => {
    const browserClick = new MouseEvent('click', { bubbles: true, cancelable: true });
    renderManual().dispatchEvent(browserClick);
    expect(browserClick.defaultPrevented).toBe(false);
    cleanup();

    host = installFakeHost();
    const hostClick = new MouseEvent('click', { bubbles: true, cancelable: true });
    renderManual().dispatchEvent(hostClick);
    expect(hostClick.defaultPrevented).toBe(true);
    await waitFor(() => expect(host!.commands()).toContain('plugin:opener|open_url'));
    const opened = host.calls.find((c) => c.cmd === 'plugin:opener|open_url');
    expect(opened?.args.url).toBe(downloadPageUrl);
  });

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
    expect(result.current.updateStatus).toMatchObject({ kind: 'error', detail: 'offline' });
    act(() => result.current.triggerUpdate());
    await waitFor(() => expect(checks).toBe(3));
  });
});

describe('useUpdater offers and retries', () => {
  it('"Später" hides the banner for that version, also after a restart; a newer one shows', async () => {
    hostAnswering(['0.1.8']);
    const first = renderHook(() => useUpdater());
    await waitFor(() => expect(first.result.current.bannerShown).toBe(true));
    act(() => first.result.current.later());
    expect(first.result.current.bannerShown).toBe(false);
    expect(first.result.current.updateStatus).toMatchObject({ kind: 'available' });
    expect(localStorage.getItem(UPDATE_LATER_STORAGE_KEY)).toBe('0.1.8');
    first.unmount();

    const again = renderHook(() => useUpdater());
    await waitFor(() => expect(again.result.current.updateStatus?.kind).toBe('available'));
    expect(again.result.current.bannerShown).toBe(false);
    again.unmount();

    host?.remove();
    hostAnswering(['0.1.9']);
    const newer = renderHook(() => useUpdater());
    await waitFor(() => expect(newer.result.current.bannerShown).toBe(true));
  });

  it('"Nach Updates suchen" checks and offers, also a version put off before, and never installs', async () => {
    localStorage.setItem(UPDATE_LATER_STORAGE_KEY, '0.1.8');
    const server = hostAnswering([null, '0.1.8']);
    const { result } = renderHook(() => useUpdater());
    await waitFor(() =>
      expect(result.current.updateStatus).toEqual({ kind: 'idle', version: '0.1.7' }),
    );
    act(() => result.current.checkUpdate());
    await waitFor(() => expect(result.current.updateBusy).toBe(false));
    expect(server.checks()).toBe(2);
    expect(result.current.updateStatus).toEqual({
      kind: 'available',
      version: '0.1.8',
      current: '0.1.7',
    });
    expect(result.current.bannerShown).toBe(true);
    expect(host?.commands()).not.toContain('plugin:updater|download_and_install');
  });

  it('keeps an offer this system cannot install put off across checks by hand; a newer one shows', async () => {
    let offered = '0.1.8';
    host = installFakeHost({
      'plugin:app|version': () => ({ ok: true, value: '0.1.7' }),
      'plugin:updater|check': () => ({
        ok: true,
        value: {
          rid: 1,
          currentVersion: '0.1.7',
          version: offered,
          rawJson: {},
          installable: false,
        },
      }),
    });
    const { result } = renderHook(() => useUpdater());
    await waitFor(() => expect(result.current.bannerShown).toBe(true));
    act(() => result.current.later());
    expect(result.current.bannerShown).toBe(false);
    for (let i = 0; i < 2; i++) {
      act(() => result.current.checkUpdate());
      await waitFor(() => expect(result.current.updateBusy).toBe(false));
      expect(result.current.updateStatus).toMatchObject({ kind: 'available', version: '0.1.8' });
      expect(result.current.bannerShown).toBe(false);
    }
    expect(localStorage.getItem(UPDATE_LATER_STORAGE_KEY)).toBe('0.1.8');
    offered = '0.1.9';
    act(() => result.current.checkUpdate());
    await waitFor(() => expect(result.current.bannerShown).toBe(true));
    expect(result.current.updateStatus).toMatchObject({ version: '0.1.9', installable: false });
  });

  it('tries a failed quiet check again every hour, when online and when asked, until it has an answer', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const server = hostAnswering([
      new Error('offline'),
      new Error('offline'),
      new Error('offline'),
      '0.1.8',
    ]);
    const { result } = renderHook(() => useUpdater());
    await until(() => server.checks() === 1);
    expect(result.current.updateStatus).toBeNull();
    act(() => vi.advanceTimersByTime(QUIET_RETRY_MS));
    await until(() => server.checks() === 2);
    act(() => void window.dispatchEvent(new Event('online')));
    await until(() => server.checks() === 3);
    act(() => result.current.retryQuietCheck());
    await until(() => result.current.bannerShown);
    expect(server.checks()).toBe(4);
    act(() => vi.advanceTimersByTime(QUIET_RETRY_MS));
    act(() => result.current.retryQuietCheck());
    expect(server.checks()).toBe(4);
  });
});
