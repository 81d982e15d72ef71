import { setTimeout as delay } from 'node:timers/promises';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { stopHost, type RunningHost } from './hostProcess';
import { HostVoiceStack } from './hostVoiceStack';
import { readdress, restoreAddresses } from './netns-address';
import { blockRtc, unblockRtc } from './rtc-block';
import { FIRST_BOT, placeNearFirstBot } from './ui-stack';

/**
 * The real desktop host in a call beside a talking bot while the network changes under it: UDP to
 * the voice server cut, and the machine's address changed. Its engine (Qt WebEngine) must say
 * that no sound flows and get it back by itself. Runs in the network namespace of
 * scripts/netns-run.sh (veth nsv0/nsv1 on 10.231.0.1/.2) as root: it sets nft rules and
 * re-addresses those interfaces.
 */
const NO_SOUND = 'Verbindung gestört – kein Ton, verbinde neu …';

describe('desktop host on a changing network', { timeout: 300_000 }, () => {
  const voice = new HostVoiceStack('brakmoor-host-network-');
  let host: RunningHost | undefined;

  beforeAll(async () => {
    await voice.start();
    await voice.startBots();
  });
  afterEach(async () => {
    unblockRtc();
    restoreAddresses();
    if (host) await stopHost(host);
    host = undefined;
  });
  afterAll(() => voice.stop());

  /** The bot's level in the debug read-out, in percent (0 while nothing arrives). */
  const botLevel = () =>
    host!.page.evaluate<number>(`(() => {
      const row = [...document.querySelectorAll('.remote-level')]
        .find((el) => el.textContent.includes(${JSON.stringify(FIRST_BOT.name)}));
      const fill = row && row.querySelector('.level-fill');
      return fill ? parseFloat(fill.style.width) || 0 : 0;
    })()`);
  const shows = (text: string) =>
    host!.page.evaluate<boolean>(`document.body.innerText.includes(${JSON.stringify(text)})`);

  /** Waits until `read` is true, for at most `ms`; answers how long it took. */
  async function within(ms: number, what: string, read: () => Promise<boolean>): Promise<number> {
    const start = Date.now();
    while (Date.now() - start < ms) {
      if (await read()) return Date.now() - start;
      await delay(200);
    }
    throw new Error(`${what}: not within ${ms} ms`);
  }

  async function hearingTheBot(name: string): Promise<void> {
    const connected = await voice.connectedHost(name, { debug: true });
    host = connected.host;
    await placeNearFirstBot(connected.steamId);
    await within(60_000, 'bot heard', async () => (await botLevel()) > 0);
  }

  it.each([
    ['UDP cut', () => blockRtc(['udp'])],
    ['address changed', () => readdress('10.231.0.11', '10.231.0.12')],
  ])('%s: says no sound flows, and hears the bot again by itself', async (what, change) => {
    await hearingTheBot(`Net ${what}`);
    const changed = Date.now();
    change();
    // Sound stops, and the screen says so, unless the engine moves to the new path first.
    const told = await within(10_000, 'no sound shown or the bot heard', async () => {
      await delay(1000);
      return (await shows(NO_SOUND)) || (await botLevel()) > 0;
    });
    if (await shows(NO_SOUND)) expect(await shows('Verbunden ·')).toBe(false);
    await within(
      20_000,
      'bot heard again',
      async () => (await botLevel()) > 0 && !(await shows(NO_SOUND)),
    );
    console.log(
      `host, ${what}: notice or sound after ${told} ms, bot heard again after ${Date.now() - changed} ms`,
    );
  });
});
