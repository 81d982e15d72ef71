// The network measurement's figures for one run (a profile on one listener) and its printed line:
// each figure with its ratio to the unshaped anchor of the same listener process, and the talker's
// bitrate with its ratio to the first variant's (the "before").
import { percentile } from './call-lib.mjs';

const delta = (run, key) => run.after.listener[key] - run.before.listener[key];

/** Mouth-to-ear percentiles, concealed share, jitter buffer, bursts heard and what was sent. */
export function figures(run) {
  const ear = run.pairs.map((p) => p.ear);
  const samples = delta(run, 'samples');
  const emitted = delta(run, 'emitted');
  const lost = delta(run, 'packetsLost');
  const received = delta(run, 'packetsReceived');
  const talkerS = (run.after.talker.at - run.before.talker.at) / 1000;
  return {
    p50: percentile(ear, 50),
    p95: percentile(ear, 95),
    concealed: samples > 0 ? delta(run, 'concealed') / samples : NaN,
    // Concealment the ear can notice: what was not silence (DTX pauses conceal silence too).
    audible: samples > 0 ? (delta(run, 'concealed') - delta(run, 'silentConcealed')) / samples : NaN,
    jitterBufferMs: emitted > 0 ? (delta(run, 'jitterBufferDelayS') / emitted) * 1000 : NaN,
    heard: run.pairs.length / run.mouths,
    heardOf: `${run.pairs.length}/${run.mouths}`,
    lossAtListener: lost + received > 0 ? lost / (lost + received) : NaN,
    nacks: delta(run, 'nacks'),
    receivedKbps: (delta(run, 'bytesReceived') * 8) / ((run.after.listener.at - run.before.listener.at) / 1000) / 1000,
    kbps: talkerS > 0 ? ((run.after.talker.bytesSent - run.before.talker.bytesSent) * 8) / talkerS / 1000 : NaN,
    codecs: `${run.after.talker.codec ?? '?'} → ${run.after.listener.codecs.join('+') || '?'}`,
  };
}

const f = (x, d = 0) => (Number.isFinite(x) ? x.toFixed(d) : '–');
const pct = (x, d = 1) => (Number.isFinite(x) ? `${(x * 100).toFixed(d)} %` : '–');
const ratio = (x, anchor) => (Number.isFinite(x) && anchor > 0 ? `×${(x / anchor).toFixed(2)}` : '×–');

function shaped(tallies) {
  const one = (t) => (!t ? '?' : t.packets === 0 ? 'no packets' : `${f(t.lossPct, 1)} % of ${t.packets} (runs ${f(t.meanRun, 1)})`);
  const parts = Object.entries(tallies).map(([d, t]) => `${d} ${one(t)}`);
  return parts.length ? `; shaper lost ${parts.join(', ')}` : '';
}

/** Prints one run beside its anchor (the unshaped run of the same listener) and its "before". */
export function report(run, anchorRun, beforeRun) {
  const r = figures(run);
  const a = figures(anchorRun);
  const b = beforeRun ? figures(beforeRun) : null;
  const versusBefore = b ? `, before ${pct(b.concealed)}` : '';
  console.log(
    `${run.variant.padEnd(11)} ${run.subject.padEnd(8)} ${run.profile.padEnd(9)} heard ${r.heardOf} (${ratio(r.heard, a.heard)})  ` +
      `mouth→ear p50 ${f(r.p50)} ms (${ratio(r.p50, a.p50)}), p95 ${f(r.p95)} ms (${ratio(r.p95, a.p95)})  ` +
      `concealed ${pct(r.concealed, 2)} (anchor ${pct(a.concealed, 2)}${versusBefore}; not silent ${pct(r.audible, 2)})  ` +
      `jitter buffer ${f(r.jitterBufferMs)} ms (${ratio(r.jitterBufferMs, a.jitterBufferMs)})  ` +
      `talker ${f(r.kbps, 1)} kbit/s${b ? ` (${ratio(r.kbps, b.kbps)} before)` : ''}  ` +
      `[listener received ${f(r.receivedKbps, 1)} kbit/s, loss at listener ${pct(r.lossAtListener)}, NACKs ${r.nacks}, ${r.codecs}${shaped(run.tallies)}; load ${run.load}]`,
  );
}
