import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { SETTINGS_STORAGE_KEY, type ClientSettings } from '../services/settings';
import { screenshot } from './ui-browser';
import { browserSuite } from './ui-suite';

/**
 * The chosen microphone across a restart, in Chromium with its fake devices ("Fake Audio Input 1"
 * and "2" beside the default): no unplug notice when nothing was unplugged, and the settings name
 * the device, never show its id. A restart is a reload with the choice in storage; the desktop
 * host gives new ids on every start, which a stored id from "an earlier start" stands for.
 */
const bot = { id: '76561199000000001', name: 'Aldric' };
const wait = { timeout: 60000 };
const CHOSEN = 'Fake Audio Input 2';
/** An id as the desktop host gave it at an earlier start: 64 hex digits, listed nowhere now. */
const EARLIER_ID = '9aacdf9cabab1f9a1e2d3c4b5a69788776655443322110ffeeddccbbaa99887766';
const NOTICES = ['Mikrofon getrennt – Standardgerät wird verwendet', 'Gewähltes Mikrofon'];

describe('the chosen microphone across a restart', { timeout: 300_000 }, () => {
  const { signedIn } = browserSuite({ botId: bot.id, namePrefix: 'Geraet' });
  const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

  const storedSettings = async (page: Page) =>
    JSON.parse(
      (await page.evaluate((key) => localStorage.getItem(key), SETTINGS_STORAGE_KEY))!,
    ) as ClientSettings;

  /** The id this browser gives `label` now (the microphone is granted in these tests). */
  const idOf = (page: Page, label: string) =>
    page.evaluate(async (wanted) => {
      const devices = await navigator.mediaDevices.enumerateDevices();
      return devices.find((d) => d.kind === 'audioinput' && d.label === wanted)!.deviceId;
    }, label);

  /** Stores `choice` over the current settings, then restarts the client and connects voice. */
  async function restartConnected(page: Page, choice: Partial<ClientSettings>, name: string) {
    const stored = { ...(await storedSettings(page)), ...choice };
    await page.evaluate(
      ([key, value]) => localStorage.setItem(key!, value!),
      [SETTINGS_STORAGE_KEY, JSON.stringify(stored)],
    );
    await page.reload(wait);
    await page.getByRole('heading', { name }).waitFor(wait);
    await button(page, 'Voice verbinden').click();
    await button(page, 'Voice trennen').waitFor(wait);
  }

  /** What the settings' microphone drop-down shows and offers. */
  async function microphoneChoices(page: Page) {
    await button(page, 'Einstellungen').click();
    const select = page.getByRole('combobox', { name: 'Mikrofon' });
    await expect
      .poll(() => select.locator('option').allTextContents(), wait)
      .toContain('Fake Audio Input 1');
    return select.evaluate((s: HTMLSelectElement) => ({
      selected: s.selectedOptions[0]?.textContent,
      offered: [...s.options].map((o) => o.textContent ?? ''),
    }));
  }

  const noticesShown = (page: Page) =>
    Promise.all(NOTICES.map((text) => page.getByText(text).count())).then((counts) =>
      NOTICES.filter((_, i) => counts[i]! > 0),
    );

  it.each([
    ['listed under its id', (id: string) => ({ microphoneId: id, microphoneLabel: '' })],
    [
      'stored at an earlier start under another id',
      () => ({ microphoneId: EARLIER_ID, microphoneLabel: CHOSEN }),
    ],
  ])('%s: no notice, its name in the settings', async (_name, choice) => {
    const { page, name } = await signedIn();
    const id = await idOf(page, CHOSEN);
    await restartConnected(page, choice(id), name);
    // The call's device check has run once the choice carries the device's id and name now, or
    // once it (wrongly) shows a notice.
    const current = async () => {
      const s = await storedSettings(page);
      return s.microphoneId === id && s.microphoneLabel === CHOSEN;
    };
    await expect
      .poll(async () => (await noticesShown(page)).length > 0 || (await current()), wait)
      .toBe(true);
    expect(await noticesShown(page)).toEqual([]);
    expect(await current()).toBe(true);
    const shown = await microphoneChoices(page);
    expect(shown.selected).toBe(CHOSEN);
    for (const text of shown.offered) expect(text).not.toMatch(/[0-9a-f]{8}/);
    expect(await noticesShown(page)).toEqual([]);
    await screenshot(page, 'settings-microphone-after-restart');
  });

  it('an id from an earlier start without a name: no notice, a neutral text, never the id', async () => {
    const { page, name } = await signedIn();
    await restartConnected(page, { microphoneId: EARLIER_ID, microphoneLabel: '' }, name);
    // By the time the sheet has listed the devices, the call's own check (begun at connect) is done.
    const shown = await microphoneChoices(page);
    expect(shown.selected).toBe('Gespeichertes Mikrofon (nicht verfügbar)');
    for (const text of shown.offered) expect(text).not.toContain(EARLIER_ID.slice(0, 8));
    expect(await noticesShown(page)).toEqual([]);
    expect((await storedSettings(page)).microphoneId).toBe(EARLIER_ID);
  });
});
