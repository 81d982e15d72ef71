// The in-call measurement (see ./in-call, which provides the X display and window manager): the
// desktop host and `chromium --app`, in turn, signed in and connected with N bots roaming within
// 100 m, K of them speaking tones and the others publishing a voice that sends nothing; per run the CPU of the whole process tree (% of one core, from /proc) and
// its PSS at start and end, visible and then minimised, and the host/Chromium ratios.
import { readFileSync, readdirSync } from 'node:fs';
import { descendants, kindOf, pssMiB, sleep } from './startup-lib.mjs';
import { treeCpuS } from './soak-lib.mjs';
import { profilePage } from './page-profile.mjs';
import {
  Group,
  addSilentSims,
  arrange,
  loadAverage,
  minimise,
  openClient,
  publishing,
  remoteVoicesExpression,
  restore,
  signIn,
  startStack,
  subjectNamed,
  until,
} from './call-lib.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
};
const seconds = Number(option('--seconds', 30));
// Near voices per run: "N" (K of them talking, K from --talking, all N without it) or "N/K".
const talkingDefault = option('--talking', undefined);
const counts = String(option('--voices', '0,5,20'))
  .split(',')
  .map((entry) => {
    const [n, k = talkingDefault ?? n] = entry.split('/');
    return { voices: Number(n), talking: Math.min(Number(n), Number(k)) };
  });
const order = String(option('--subjects', 'host,chromium')).split(',').map(subjectNamed);
// Every other subject's CPU is given as a ratio of this one's, in the same run.
const anchor = String(option('--anchor', 'chromium'));
const settleS = Number(option('--settle', 10));
// Stored settings for both programs, e.g. '{"noiseSuppression":false}' to see what RNNoise costs.
const settings = JSON.parse(option('--settings', '{}'));
// The page's JavaScript profiled through each phase: what of the main thread is ours.
const profiling = process.argv.includes('--profile');
if (!(seconds > 0) || counts.some((c) => !(c.voices >= 0 && c.talking >= 0)) || order.some((s) => !s)) {
  console.error(
    'usage: in-call [--seconds S (30, per phase)] [--voices 0,5/1,20] [--talking K] ' +
      '[--subjects host,chromium,NAME=HOST_BINARY,NAME=/app/PAGE] ' +
      '[--anchor chromium] [--settle S] [--settings JSON] [--profile]',
  );
  process.exit(2);
}

const group = new Group();
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => (group.stopAll(), process.exit(130)));

/** CPU seconds so far of each thread of the tree, keyed "kind/thread name" (pools counted as one). */
function cpuByThread(pid) {
  const out = new Map();
  for (const p of descendants(pid)) {
    try {
      const kind = kindOf(p);
      for (const task of readdirSync(`/proc/${p}/task`)) {
        const stat = readFileSync(`/proc/${p}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[\d:]+$/, '');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${kind}/${name}`;
        out.set(key, (out.get(key) ?? 0) + (Number(fields[11]) + Number(fields[12])) / 100);
      }
    } catch {}
  }
  return out;
}

/** The largest shares (% of one core) between two thread readings, grouped by `keyOf`. */
function shares(before, after, wallS, keyOf, least) {
  const sum = new Map();
  for (const [key, s] of after) {
    const k = keyOf(key);
    sum.set(k, (sum.get(k) ?? 0) + (100 * (s - (before.get(key) ?? 0))) / wallS);
  }
  return [...sum]
    .filter(([, v]) => v >= least)
    .sort((a, b) => b[1] - a[1])
    .map(([k, v]) => `${k} ${v.toFixed(1)}`)
    .join(', ');
}

/** CPU share (whole tree, per kind of process and per thread) and PSS of the tree under `pid` over `s` seconds. */
async function phase(pid, s) {
  const pssStart = pssMiB(pid);
  const cpu0 = treeCpuS(pid);
  const threads0 = cpuByThread(pid);
  const t0 = performance.now();
  await sleep(s * 1000);
  const wallS = (performance.now() - t0) / 1000;
  const cpu = (100 * (treeCpuS(pid) - cpu0)) / wallS;
  const threads1 = cpuByThread(pid);
  const kinds = shares(threads0, threads1, wallS, (key) => key.split('/')[0], 0.5);
  const threads = shares(threads0, threads1, wallS, (key) => key, 1);
  return { cpu, kinds, threads, pssStart, pssEnd: pssMiB(pid), load: loadAverage() };
}

async function run(subject, account, { voices, talking }) {
  const { child, page } = await openClient(group, subject, account, { settings });
  try {
    const { room, near } = await arrange(account.steamId, voices, talking);
    await until('the near bots publishing', async () => (await publishing(room, near)) >= voices, 120_000).catch(() => undefined);
    await page
      .waitFor(`${remoteVoicesExpression} >= ${voices}`, 60_000)
      .catch(() => undefined);
    await sleep(settleS * 1000);
    const heard = await page.evaluate(remoteVoicesExpression);
    const profiled = (label) => (profiling ? profilePage(page, seconds).then((p) => printProfile(subject.name, voices, talking, label, p)) : null);
    const [visible] = await Promise.all([phase(child.pid, seconds), profiled('visible')]);
    const windows = minimise(child.pid);
    await page.waitFor(`document.visibilityState === 'hidden'`, 10_000).catch(() => undefined);
    const [hidden] = await Promise.all([phase(child.pid, seconds), profiled('minimised')]);
    const state = await page.evaluate('document.visibilityState');
    restore(windows);
    page.close();
    return { subject: subject.name, voices: `${voices}/${talking}`, heard, visible, hidden, hiddenState: state };
  } finally {
    group.stop(child);
    await sleep(2000);
  }
}

function printProfile(name, voices, talking, label, { busyMs, totalMs, lines }) {
  console.log(
    `${name} N/talking=${voices}/${talking} ${label}: the page's JavaScript thread busy ${busyMs.toFixed(0)} of ${totalMs.toFixed(0)} ms ` +
      `(${((100 * busyMs) / totalMs).toFixed(1)} %); by self time:\n    ${lines.join('\n    ')}`,
  );
}

const f = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : '–');
const line = (r) =>
  `${r.subject.padEnd(8)} N/talking=${r.voices.padStart(5)} (heard ${r.heard})  ` +
  `visible CPU ${f(r.visible.cpu).padStart(5)} %  PSS ${f(r.visible.pssStart, 0)}→${f(r.visible.pssEnd, 0)} MiB  | ` +
  `minimised (${r.hiddenState}) CPU ${f(r.hidden.cpu).padStart(5)} %  PSS ${f(r.hidden.pssStart, 0)}→${f(r.hidden.pssEnd, 0)} MiB  ` +
  `load ${r.hidden.load}\n         by process, visible: ${r.visible.kinds}; minimised: ${r.hidden.kinds}` +
  `\n         by thread, visible: ${r.visible.threads}\n         by thread, minimised: ${r.hidden.threads}`;

try {
  const mostTalking = Math.max(...counts.map((c) => c.talking));
  const mostSilent = Math.max(...counts.map((c) => c.voices - c.talking));
  const runs = counts.map((c) => `${c.voices}/${c.talking}`);
  console.log(`in-call: ${order.map((s) => s.name).join(' and ')} in turn, N/talking = ${runs.join(', ')} near voices, ${seconds} s visible + ${seconds} s minimised each, settings ${JSON.stringify(settings)}`);
  await startStack(group, Math.max(mostTalking, 1));
  await addSilentSims(mostSilent);
  const account = await signIn('Messung Mara');
  const results = [];
  for (const count of counts) {
    for (const subject of order) {
      const r = await run(subject, account, count);
      console.log(line(r));
      results.push(r);
    }
  }
  console.log(`\nCPU ratios against ${anchor} (same run, interleaved):`);
  for (const voices of runs) {
    const base = results.find((r) => r.subject === anchor && r.voices === voices);
    if (!base) continue;
    for (const r of results.filter((r) => r.subject !== anchor && r.voices === voices)) {
      console.log(
        `  N/talking=${voices.padStart(5)} ${r.subject} / ${anchor}: visible ${f(r.visible.cpu / base.visible.cpu, 2)}, ` +
          `minimised ${f(r.hidden.cpu / base.hidden.cpu, 2)}; ` +
          `PSS growth ${r.subject} ${f(r.hidden.pssEnd - r.visible.pssStart)} MiB, ${anchor} ${f(base.hidden.pssEnd - base.visible.pssStart)} MiB`,
      );
    }
  }
} finally {
  group.stopAll();
}
