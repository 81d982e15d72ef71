import { execFileSync } from 'node:child_process';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { ClientSettings } from '../services/settings';
import { stopHost, type RunningHost } from './hostProcess';
import { HostVoiceStack } from './hostVoiceStack';

/**
 * The push-to-talk modes through the real desktop host, pressed with the system-wide key while
 * its window is minimised; the published track as the LiveKit server sees it. The whisper key is
 * watched by the same system-wide hook.
 */

const xdotool = (...args: string[]) => execFileSync('xdotool', args).toString().trim();
const SHORTCUT = 'F9';
const WHISPER_KEY = 'F8';

describe('desktop host push-to-talk modes', { timeout: 180_000 }, () => {
  const voice = new HostVoiceStack('brakmoor-ptt-modes-');
  let host: RunningHost | undefined;

  beforeAll(() => voice.start());
  afterEach(async () => {
    if (host) await stopHost(host);
    host = undefined;
  });
  afterAll(() => voice.stop());

  /** Connected with push-to-talk on `SHORTCUT`, closed, the window minimised. */
  async function minimisedSpeaker(name: string, settings: Partial<ClientSettings>) {
    const connected = await voice.connectedHost(name, {
      talkMode: 'ptt',
      pttShortcut: SHORTCUT,
      ...settings,
    });
    host = connected.host;
    const identity = connected.steamId;
    await expect.poll(() => voice.serverMuted(identity), { timeout: 30000 }).toBe(true);
    const window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Brakmoor$');
    xdotool('windowminimize', '--sync', window.split('\n')[0]!);
    return identity;
  }

  /** The key as the X server sees it; only the system-wide watch hears it. */
  function press(action: 'keydown' | 'keyup', key = SHORTCUT) {
    xdotool(action, key);
  }

  /** The line beside the talk button, which says "Flüstern – …" while whispering. */
  const statusLine = () =>
    host!.page.evaluate<string>(`document.querySelector('p.hearers')?.textContent ?? ''`);

  it('hold with a release delay: open while held, still open right after release, then closed', async () => {
    const identity = await minimisedSpeaker('Delay Speaker', {
      pttMode: 'hold',
      pttReleaseDelayMs: 500,
    });
    press('keydown');
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(false);
    press('keyup');
    const afterRelease = await voice.serverMuted(identity);
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(true);
    // The last syllable is not cut: the track was still open just after the key came up.
    expect(afterRelease).toBe(false);
  });

  it('toggle: the first press opens and stays open after release, the next press closes', async () => {
    const identity = await minimisedSpeaker('Toggle Speaker', {
      pttMode: 'toggle',
      pttReleaseDelayMs: 0,
    });
    press('keydown');
    press('keyup');
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    expect(await voice.serverMuted(identity)).toBe(false);
    press('keydown');
    press('keyup');
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(true);
  });

  it('the whisper key held while another window has the focus opens the microphone, whispering', async () => {
    const identity = await minimisedSpeaker('Whisper Speaker', {
      pttMode: 'hold',
      pttReleaseDelayMs: 0,
      whisperShortcut: WHISPER_KEY,
    });
    expect(await statusLine()).not.toMatch(/^Flüstern/);
    press('keydown', WHISPER_KEY);
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(false);
    expect(await statusLine()).toMatch(/^Flüstern – hörbar für \d+ Spieler$/);
    press('keyup', WHISPER_KEY);
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(true);
    await expect.poll(statusLine, { timeout: 15000 }).not.toMatch(/^Flüstern/);
    // The push-to-talk key beside it still talks normally.
    press('keydown');
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(false);
    expect(await statusLine()).not.toMatch(/^Flüstern/);
    press('keyup');
    await expect.poll(() => voice.serverMuted(identity), { timeout: 15000 }).toBe(true);
  });
});
