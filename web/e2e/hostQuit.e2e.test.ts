import { describe, expect, it } from 'vitest';
import { freshDataHome, startHost, stopHost } from './hostProcess';

// Chromium writes web storage to disk seconds after a change; only a clean end writes it at once.
describe('desktop host quits cleanly on a signal', () => {
  it.each(['SIGTERM', 'SIGINT', 'SIGHUP'] as const)(
    '%s right after a change: the page leaves, exit code 0, the change is there after a restart',
    async (signal) => {
      const home = freshDataHome();
      const first = await startHost(home);
      await first.page.evaluate(`localStorage.setItem('brakmoor-e2e', '${signal}');
        for (const type of ['beforeunload', 'pagehide'])
          addEventListener(type, () => localStorage.setItem('brakmoor-e2e-' + type, 'ran'));`);
      first.child.kill(signal);
      expect(await first.exited).toBe(0);
      first.page.close();

      const second = await startHost(home);
      try {
        expect(await second.page.evaluate(`localStorage.getItem('brakmoor-e2e')`)).toBe(signal);
        // The page had its chance to leave the voice room: its leave handlers ran.
        expect(
          await second.page.evaluate(
            `['beforeunload', 'pagehide'].map((type) => localStorage.getItem('brakmoor-e2e-' + type))`,
          ),
        ).toEqual(['ran', 'ran']);
      } finally {
        await stopHost(second);
      }
    },
  );
});
