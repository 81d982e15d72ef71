// Connecting the desktop host to a call with 20 speaking voices near while both cores are busy
// (see ./connect-under-load for the display): per attempt a fresh host, signed in; two busy loops
// at nice 0 beside it; "Voice verbinden"; success when the call is up and all 20 voices play
// within the time limit. Prints each attempt's outcome with what the page showed, then the count.
import { spawn } from 'node:child_process';
import { sleep } from './startup-lib.mjs';
import { Group, arrange, loadAverage, openClient, publishing, remoteVoicesExpression, signIn, startStack, subjectNamed, until } from './call-lib.mjs';
import { clickButton, hasButton } from './soak-lib.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
};
const attempts = Number(option('--attempts', 10));
const voices = Number(option('--voices', 20));
const busy = Number(option('--busy', 2));
const limitS = Number(option('--limit', 60));
const subject = subjectNamed(option('--subject', 'host'));
if (!(attempts > 0) || !(voices >= 0) || !(busy >= 0) || !subject) {
  console.error('usage: connect-under-load [--attempts N (10)] [--voices N (20)] [--busy N (2)] [--limit S (60)] [--subject host|chromium|NAME=HOST_BINARY]');
  process.exit(2);
}

const group = new Group();
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => (group.stopAll(), process.exit(130)));

function busyLoops(n) {
  return Array.from({ length: n }, () => group.start('nice', ['-n', '0', 'sh', '-c', 'while :; do :; done']));
}

async function attempt(i, account, room, near) {
  const loops = busyLoops(busy);
  const t0 = performance.now();
  let client;
  try {
    client = await openClient(group, subject, account, { connect: false });
    const { page } = client;
    const clicked = performance.now();
    await clickButton(page, 'Voice verbinden');
    const connected = await page
      .waitFor(hasButton('Voice trennen'), limitS * 1000)
      .then(() => performance.now() - clicked)
      .catch(() => null);
    const heard = connected === null
      ? 0
      : await until('all voices', async () => ((await page.evaluate(remoteVoicesExpression)) >= voices ? voices : 0), limitS * 1000 - connected, 250)
          .then(() => voices)
          .catch(() => page.evaluate(remoteVoicesExpression));
    const allAt = performance.now() - clicked;
    const shown = (await page.evaluate(`document.body.innerText.replace(/\\s+/g, ' ').slice(0, 160)`).catch(() => '?')) ?? '?';
    const ok = connected !== null && heard >= voices;
    console.log(
      `attempt ${String(i).padStart(2)}: ${ok ? 'ok  ' : 'FAIL'} connected ${connected === null ? 'no' : `${(connected / 1000).toFixed(1)} s`}, ` +
        `voices ${heard}/${voices}${ok ? ` after ${(allAt / 1000).toFixed(1)} s` : ''}, bots publishing ${await publishing(room, near).catch(() => '?')}, ` +
        `load ${loadAverage()}${ok ? '' : `; page: ${shown}`}`,
    );
    return ok;
  } catch (err) {
    console.log(`attempt ${String(i).padStart(2)}: FAIL ${err.message.slice(0, 200)} (after ${((performance.now() - t0) / 1000).toFixed(1)} s)`);
    return false;
  } finally {
    for (const loop of loops) group.stop(loop);
    if (client) {
      client.page.close();
      group.stop(client.child);
    }
    await sleep(3000);
  }
}

try {
  console.log(`connect-under-load: ${attempts} attempts of the ${subject.name} with ${voices} voices near, ${busy} busy loops, ${limitS} s limit`);
  await startStack(group, Math.max(voices, 1));
  const account = await signIn('Messung Last');
  // Once signed in and placed, the bots know the listener; the world keeps its place between attempts.
  const first = await openClient(group, subject, account, { connect: false });
  const { room, near } = await arrange(account.steamId, voices);
  first.page.close();
  group.stop(first.child);
  await until('the near bots publishing', async () => (await publishing(room, near)) >= voices, 180_000).catch(() => undefined);
  let ok = 0;
  for (let i = 1; i <= attempts; i++) if (await attempt(i, account, room, near)) ok++;
  console.log(`\n${ok} of ${attempts} connects with ${voices} voices succeeded under ${busy} busy loops`);
} finally {
  group.stopAll();
}
