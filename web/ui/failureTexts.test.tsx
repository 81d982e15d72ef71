// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings, saveSettings } from '../services/settings';
import { AppShell } from './AppShell';
import { fakeShellDeps } from './test-support/fakeShellDeps';

/** What a backend says in its error bodies; English, and never meant for the player's eyes. */
const SERVER_WORDS = 'device code expired: please sign in again';

/** The real login flow against a backend that issues a code and answers its poll with `poll`. */
function backendAnsweringPoll(poll: { status: number; body: string }) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) =>
      url.endsWith('/auth/device/code')
        ? new Response(
            '{"device_code":"dc","user_code":"AB12-CD34","verification_uri_complete":"https://site/link","interval":2}',
          )
        : new Response(poll.body, { status: poll.status, statusText: 'Gone' }),
    ),
  );
}

beforeEach(() => {
  localStorage.clear();
  saveSettings({ ...defaultSettings(), onboardingComplete: true });
  vi.spyOn(window, 'open').mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the login card after a failed sign-in', () => {
  it.each([
    [
      410,
      JSON.stringify({ error: SERVER_WORDS }),
      'Der Code ist abgelaufen – bitte erneut anmelden.',
    ],
    [
      429,
      JSON.stringify({ error: 'too many requests: try again in 3 s' }),
      'Zu viele Anfragen – bitte kurz warten und erneut versuchen.',
    ],
    [
      502,
      '<html><body>502 Bad Gateway</body></html>',
      'Serverfehler – bitte später erneut versuchen.',
    ],
  ])(
    'shows our German text for a poll answered %i, not the server message',
    async (status, body, text) => {
      backendAnsweringPoll({ status, body });
      render(<AppShell deps={fakeShellDeps(null).deps} />);
      fireEvent.click(await screen.findByRole('button', { name: 'Anmelden' }));
      await screen.findByText('AB12-CD34');
      // The first poll goes out one period (2 s) after the code.
      const line = await screen.findByText(text, {}, { timeout: 6000 });
      expect(line.className).toBe('error');
      const card = line.closest('section')!;
      expect(card.textContent).not.toMatch(/expired|please|too many|Bad Gateway|Gone/i);
      expect(screen.getByRole('button', { name: 'Anmelden' })).toBeTruthy();
    },
  );
});
