// The page's own JavaScript while a measurement runs: a sampling CPU profile over the DevTools
// protocol, summed by function (self time), so a main-thread share can be split into what of it is
// ours (app code by file and function), the libraries', and the engine's (GC, idle, program).

/** Profiles `page` (a DevTools page session) for `seconds`; returns the top functions by self time. */
export async function profilePage(page, seconds, top = 15) {
  await page.send('Profiler.enable');
  await page.send('Profiler.setSamplingInterval', { interval: 1000 });
  await page.send('Profiler.start');
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const { profile } = await page.send('Profiler.stop');
  return selfTimes(profile, top);
}

/** Self time per function, as "ms  share  name (file:line)" lines, largest first. */
export function selfTimes(profile, top) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const hits = new Map();
  const dt = profile.timeDeltas ?? [];
  profile.samples.forEach((id, i) => hits.set(id, (hits.get(id) ?? 0) + (dt[i + 1] ?? 0)));
  const sums = new Map();
  let total = 0;
  for (const [id, us] of hits) {
    const frame = byId.get(id).callFrame;
    const file = frame.url ? frame.url.split('/').pop().replace(/\?.*$/, '') : '';
    const key = `${frame.functionName || '(anonymous)'}${file ? ` (${file}:${frame.lineNumber + 1})` : ''}`;
    sums.set(key, (sums.get(key) ?? 0) + us);
    total += us;
  }
  const busy = [...sums].filter(([k]) => k !== '(idle)').reduce((s, [, v]) => s + v, 0);
  const lines = [...sums]
    .filter(([k]) => k !== '(idle)')
    .sort((a, b) => b[1] - a[1])
    .slice(0, top)
    .map(([k, us]) => `${(us / 1000).toFixed(0).padStart(6)} ms ${((100 * us) / busy).toFixed(1).padStart(5)} %  ${k}`);
  return { busyMs: busy / 1000, totalMs: total / 1000, lines };
}
