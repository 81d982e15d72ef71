// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternalUrl } from './opener';

afterEach(() => {
  delete window.__BRAKMOOR_HOST__;
  vi.restoreAllMocks();
});

describe('openExternalUrl', () => {
  it('does nothing for an empty url', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('');
    expect(open).not.toHaveBeenCalled();
  });

  it('outside the host opens a new tab with "noopener,noreferrer"', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://brakmoor.example/link?code=AB12');
    expect(open).toHaveBeenCalledWith(
      'https://brakmoor.example/link?code=AB12',
      '_blank',
      'noopener,noreferrer',
    );
  });

  it("inside the host asks the host's opener and waits for its answer", async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const posted: { id: number; cmd: string; args: Record<string, unknown> }[] = [];
    let listener: ((text: string) => void) | undefined;
    window.__BRAKMOOR_HOST__ = {
      post: (text) => void posted.push(JSON.parse(text)),
      subscribe: (l) => {
        listener = l;
      },
    };
    let settled = false;
    const done = openExternalUrl('https://brakmoor.example/link').then(() => {
      settled = true;
    });
    await vi.waitFor(() => expect(posted).toHaveLength(1));
    expect(posted[0]!.cmd).toBe('plugin:opener|open_url');
    expect(posted[0]!.args.url).toBe('https://brakmoor.example/link');
    await Promise.resolve();
    expect(settled).toBe(false);
    listener?.(JSON.stringify({ kind: 'result', id: posted[0]!.id, ok: true, value: null }));
    await done;
    expect(settled).toBe(true);
    expect(open).not.toHaveBeenCalled();
  });

  it("inside the host passes the host's refusal on", async () => {
    let listener: ((text: string) => void) | undefined;
    window.__BRAKMOOR_HOST__ = {
      post: (text) => {
        const { id } = JSON.parse(text) as { id: number };
        queueMicrotask(() =>
          listener?.(JSON.stringify({ kind: 'result', id, ok: false, error: 'not allowed' })),
        );
      },
      subscribe: (l) => {
        listener = l;
      },
    };
    await expect(openExternalUrl('file:///etc/passwd')).rejects.toBe('not allowed');
  });
});
