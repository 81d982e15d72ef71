// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../test-support/fakeHost';
import {
  checkForUpdate,
  getAppVersion,
  QUIET_RETRY_MS,
  QUIET_RETRY_STORAGE_KEY,
  quietRetryMs,
  runUpdate,
  startupUpdateCheck,
} from './updateFlow';
import { updateStatusText, type UpdateStatus } from './updateStatus';

const offer = (version: string, installable?: boolean) => ({
  ok: true as const,
  value: { rid: 7, currentVersion: '0.1.7', version, rawJson: {}, installable },
});

/** A host offering `version` (or nothing) whose download sends the given progress messages. */
function hostOffering(
  version: string | null,
  messages: unknown[] = [],
  installable?: boolean,
): FakeHost {
  const host: FakeHost = installFakeHost({
    'plugin:app|version': () => ({ ok: true, value: '0.1.7' }),
    'plugin:updater|check': () =>
      version ? offer(version, installable) : { ok: true, value: null },
    'plugin:updater|download_and_install': (args) => {
      messages.forEach((message, index) => host.channel(args, index, message));
      return { ok: true, value: null };
    },
  });
  return host;
}

async function run(): Promise<UpdateStatus[]> {
  const reports: UpdateStatus[] = [];
  await runUpdate((s) => reports.push(s));
  return reports;
}

let host: FakeHost | null = null;
afterEach(() => {
  host?.remove();
  host = null;
});

describe('update flow outside the desktop host', () => {
  it('reads "web", reports "unsupported" and checks nothing at start-up', async () => {
    expect(await getAppVersion()).toBe('web');
    expect(await run()).toEqual([{ kind: 'unsupported' }]);
    const reports: UpdateStatus[] = [];
    await startupUpdateCheck((s) => reports.push(s));
    expect(reports).toEqual([]);
  });
});

describe('runUpdate inside the desktop host', () => {
  it('reports 0 %, 10 %, 100 % and "installing" for chunks of 995 and 9,005 bytes, then restarts', async () => {
    host = hostOffering('0.1.8', [
      { event: 'Started', data: { contentLength: 10000 } },
      { event: 'Progress', data: { chunkLength: 995 } },
      { event: 'Progress', data: { chunkLength: 9005 } },
      { event: 'Finished' },
    ]);
    expect(await run()).toEqual([
      { kind: 'checking' },
      { kind: 'available', version: '0.1.8', current: '0.1.7' },
      { kind: 'downloading', version: '0.1.8', progress: 0 },
      { kind: 'downloading', version: '0.1.8', progress: 10 },
      { kind: 'downloading', version: '0.1.8', progress: 100 },
      { kind: 'installing', version: '0.1.8' },
    ]);
    expect(host.commands()).toEqual([
      'plugin:app|version',
      'plugin:updater|check',
      'plugin:updater|download_and_install',
      'plugin:process|restart',
    ]);
  });

  it('shows 0 % throughout a download of unknown length', async () => {
    host = hostOffering('0.1.8', [
      { event: 'Started', data: { contentLength: null } },
      { event: 'Progress', data: { chunkLength: 500 } },
      { event: 'Finished' },
    ]);
    const progress = (await run()).flatMap((s) => (s.kind === 'downloading' ? [s.progress] : []));
    expect(progress).toEqual([0, 0]);
  });

  it('ends as "upToDate" when nothing newer is offered', async () => {
    host = hostOffering(null);
    expect(await run()).toEqual([{ kind: 'checking' }, { kind: 'upToDate', version: '0.1.7' }]);
  });

  it.each<[string, string]>([
    ['Signature verification failed', 'Signatur ungültig, nichts installiert.'],
    [
      'The update is signed for version 0.1.9, not for the offered 0.1.8',
      'Signatur ungültig, nichts installiert.',
    ],
    [
      "error sending request for url (https://brakmoor.example/updates/latest.json): Couldn't connect to server",
      'Update-Server nicht erreichbar.',
    ],
    ['Could not fetch a valid release JSON from the remote', 'Update-Server nicht erreichbar.'],
    ['Download request failed with status: 404', 'Download fehlgeschlagen.'],
    ['invalid updater binary format', 'Update fehlgeschlagen – bitte später erneut versuchen.'],
  ])(
    'shows the German text for the host failure %j, its words only as detail',
    async (error, text) => {
      host = installFakeHost({
        'plugin:app|version': () => ({ ok: true, value: '0.1.7' }),
        'plugin:updater|check': () => ({ ok: false, error }),
      });
      const reports = await run();
      expect(reports).toEqual([
        { kind: 'checking' },
        { kind: 'error', message: text, detail: error },
      ]);
      expect(updateStatusText(reports[1])).toBe(`Update-Fehler: ${text}`);
    },
  );
});

describe('an offer this system cannot install', () => {
  it('ends a run at "available" without downloading', async () => {
    host = hostOffering('0.1.8', [], false);
    expect(await run()).toEqual([
      { kind: 'checking' },
      { kind: 'available', version: '0.1.8', current: '0.1.7', installable: false },
    ]);
    expect(host.commands()).toEqual(['plugin:app|version', 'plugin:updater|check']);
  });
});

describe('startupUpdateCheck', () => {
  it.each([
    ['an offer', '0.1.8', true, { kind: 'available', version: '0.1.8', current: '0.1.7' }],
    [
      'an offer it cannot install',
      '0.1.8',
      false,
      { kind: 'available', version: '0.1.8', current: '0.1.7', installable: false },
    ],
    ['no offer', null, true, { kind: 'idle', version: '0.1.7' }],
  ])(
    'sets one status for %s and counts as answered',
    async (_name, version, installable, expected) => {
      host = hostOffering(version, [], installable);
      const reports: UpdateStatus[] = [];
      expect(await startupUpdateCheck((s) => reports.push(s))).toBe(true);
      expect(reports).toEqual([expected]);
    },
  );

  it('stays silent when the check fails, and says it needs another try', async () => {
    host = installFakeHost({ 'plugin:updater|check': () => ({ ok: false, error: 'offline' }) });
    const reports: UpdateStatus[] = [];
    expect(await startupUpdateCheck((s) => reports.push(s))).toBe(false);
    expect(reports).toEqual([]);
  });
});

describe('checkForUpdate ("Nach Updates suchen")', () => {
  it.each<[string, string | null, UpdateStatus]>([
    ['an offer', '0.1.8', { kind: 'available', version: '0.1.8', current: '0.1.7' }],
    ['no offer', null, { kind: 'upToDate', version: '0.1.7' }],
  ])('offers %s and never downloads or installs', async (_name, version, last) => {
    host = hostOffering(version, [{ event: 'Finished' }]);
    const reports: UpdateStatus[] = [];
    await checkForUpdate((s) => reports.push(s));
    expect(reports).toEqual([{ kind: 'checking' }, last]);
    expect(host.commands()).toEqual(['plugin:app|version', 'plugin:updater|check']);
  });

  it('reports a failure and "unsupported" outside the host', async () => {
    host = installFakeHost({ 'plugin:updater|check': () => ({ ok: false, error: 'offline' }) });
    const reports: UpdateStatus[] = [];
    await checkForUpdate((s) => reports.push(s));
    expect(reports.at(-1)).toEqual({
      kind: 'error',
      message: 'Update fehlgeschlagen – bitte später erneut versuchen.',
      detail: 'offline',
    });
    host.remove();
    host = null;
    await checkForUpdate((s) => reports.push(s));
    expect(reports.at(-1)).toEqual({ kind: 'unsupported' });
  });
});

describe('quietRetryMs', () => {
  it.each([
    [null, QUIET_RETRY_MS],
    ['2500', 2500],
    ['999', QUIET_RETRY_MS],
    ['soon', QUIET_RETRY_MS],
  ])('%s → %d', (stored, expected) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem(QUIET_RETRY_STORAGE_KEY, stored);
    expect(quietRetryMs()).toBe(expected);
    localStorage.clear();
  });
});

describe('updateStatusText', () => {
  it.each<[UpdateStatus | null, string | null]>([
    [{ kind: 'unsupported' }, 'Updates nur in der Desktop-App.'],
    [{ kind: 'checking' }, 'Suche nach Updates…'],
    [{ kind: 'upToDate', version: '0.1.7' }, 'Du hast die neueste Version (0.1.7).'],
    [
      { kind: 'available', version: '0.1.8', current: '0.1.7' },
      'Update 0.1.8 verfügbar (aktuell 0.1.7).',
    ],
    [{ kind: 'downloading', version: '0.1.8', progress: 42 }, 'Lade 0.1.8… 42%'],
    [{ kind: 'installing', version: '0.1.8' }, 'Installiere 0.1.8… App startet neu.'],
    [{ kind: 'error', message: 'offline' }, 'Update-Fehler: offline'],
    [{ kind: 'idle', version: '0.1.7' }, 'Version 0.1.7'],
    [null, null],
  ])('%j → %s', (status, text) => {
    expect(updateStatusText(status)).toBe(text);
  });

  it('uses the single ellipsis character, never three dots', () => {
    const texts = [
      updateStatusText({ kind: 'checking' }),
      updateStatusText({ kind: 'downloading', version: '1', progress: 0 }),
      updateStatusText({ kind: 'installing', version: '1' }),
    ];
    for (const text of texts) {
      expect(text).toContain('…');
      expect(text).not.toContain('...');
    }
  });
});
