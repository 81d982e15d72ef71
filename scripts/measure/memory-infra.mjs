// The engine's own memory counters (Chromium's memory-infra) of a running host or browser, over the
// DevTools protocol's browser target: one explicit memory dump, summed per process kind and
// allocator (malloc, partition_alloc's partitions, v8, blink_gc, WebRTC/media where the engine
// reports them, …). Used by the soak to say which allocator grows.
import { devtoolsSession } from './soak-lib.mjs';

/** Allocators reported per process, two levels deep (e.g. partition_alloc/partitions). */
const DEPTH = 3;

const bytesOf = (attrs) => parseInt(attrs?.effective_size?.value ?? attrs?.size?.value ?? '0', 16);

/** Sums one dump event's allocators into `into` under the process kind. */
function addDump(into, kind, allocators) {
  const totals = into.get(kind) ?? new Map();
  for (const [name, dump] of Object.entries(allocators ?? {})) {
    const parts = name.split('/');
    // Only entries at the depth asked for, so children are not counted twice with their parents.
    // Shared-memory globals are counted in the processes that map them.
    if (parts.length > DEPTH || parts[0] === 'global' || parts.some((p) => p.startsWith('0x'))) continue;
    totals.set(name, (totals.get(name) ?? 0) + bytesOf(dump.attrs));
  }
  into.set(kind, totals);
}

/**
 * One memory dump of every process under the DevTools endpoint on `debugPort`: Map of process kind
 * (Browser, Renderer, GPU Process, …) → Map of allocator → bytes.
 */
export async function memoryDump(debugPort) {
  const version = await (await fetch(`http://127.0.0.1:${debugPort}/json/version`)).json();
  const session = await devtoolsSession(version.webSocketDebuggerUrl);
  const events = [];
  const complete = new Promise((resolve) =>
    session.listeners.add((m) => {
      if (m.method === 'Tracing.dataCollected') events.push(...m.params.value);
      if (m.method === 'Tracing.tracingComplete') resolve();
    }),
  );
  try {
    await session.send('Tracing.start', {
      transferMode: 'ReportEvents',
      traceConfig: { includedCategories: ['disabled-by-default-memory-infra'], excludedCategories: ['*'], memoryDumpConfig: { triggers: [] } },
    });
    await session.send('Tracing.requestMemoryDump', { deterministic: true, levelOfDetail: 'detailed' });
    await session.send('Tracing.end');
    await complete;
  } finally {
    session.close();
  }
  const kinds = new Map(events.filter((e) => e.ph === 'M' && e.name === 'process_name').map((e) => [e.pid, e.args.name]));
  const out = new Map();
  for (const e of events.filter((e) => e.ph === 'v' && e.args?.dumps?.allocators)) {
    addDump(out, kinds.get(e.pid) ?? `pid ${e.pid}`, e.args.dumps.allocators);
  }
  return out;
}

/** The allocators that changed most between two dumps, as lines "kind allocator +N MiB (a → b)". */
export function growth(before, after, top = 12) {
  const rows = [];
  for (const [kind, totals] of after) {
    if (kind.includes('TracingService')) continue; // holds the dump itself
    for (const [name, bytes] of totals) {
      const was = before.get(kind)?.get(name) ?? 0;
      rows.push({ kind, name, was, bytes, delta: bytes - was });
    }
  }
  const mib = (b) => (b / 2 ** 20).toFixed(1);
  return rows
    .sort((a, b) => Math.abs(b.delta) - Math.abs(a.delta))
    .slice(0, top)
    .map((r) => `${r.kind} ${r.name} ${r.delta >= 0 ? '+' : ''}${mib(r.delta)} MiB (${mib(r.was)} → ${mib(r.bytes)})`);
}

/** The largest allocators of one dump, as lines "kind allocator N MiB". */
export function largest(dump, top = 12) {
  const rows = [];
  for (const [kind, totals] of dump) {
    if (kind.includes('TracingService')) continue;
    for (const [name, bytes] of totals) rows.push({ kind, name, bytes });
  }
  return rows
    .sort((a, b) => b.bytes - a.bytes)
    .slice(0, top)
    .map((r) => `${r.kind} ${r.name} ${(r.bytes / 2 ** 20).toFixed(1)} MiB`);
}
