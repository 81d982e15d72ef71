// Injected into the listener's page before its scripts run: every node connected to a context's
// destination is also fed to an onset detector on that context's audio thread, and every peer
// connection is kept for its statistics. `window.__probe` holds the onsets (wall-clock ms at the
// render quantum, plus the context's output latency) and the variant's receiver settings.
(() => {
  const source = __ONSET_PROCESSOR_SOURCE__;
  const settings = __PROBE_SETTINGS__;
  const probe = (window.__probe = { onsets: [], pcs: [], outputLatencyMs: null, errors: [] });
  const taps = new WeakMap();
  const moduleUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const connect = AudioNode.prototype.connect;
  const tapFor = (ctx) => {
    let tap = taps.get(ctx);
    if (!tap) {
      tap = ctx.audioWorklet.addModule(moduleUrl).then(() => {
        const node = new AudioWorkletNode(ctx, 'onset-probe', { numberOfOutputs: 0, processorOptions: settings.onset });
        node.port.onmessage = (e) => {
          probe.outputLatencyMs = ((ctx.baseLatency ?? 0) + (ctx.outputLatency ?? 0)) * 1000;
          probe.onsets.push({ ...e.data, outputLatencyMs: probe.outputLatencyMs });
        };
        return node;
      });
      tap.catch((err) => probe.errors.push(String(err)));
      taps.set(ctx, tap);
    }
    return tap;
  };
  AudioNode.prototype.connect = function (destination, ...rest) {
    const result = connect.call(this, destination, ...rest);
    if (destination instanceof AudioDestinationNode) {
      void tapFor(this.context).then((node) => connect.call(this, node)).catch(() => undefined);
    }
    return result;
  };
  const Native = window.RTCPeerConnection;
  window.RTCPeerConnection = function (...args) {
    const pc = new Native(...args);
    probe.pcs.push(pc);
    pc.addEventListener('track', (e) => {
      if (settings.playoutDelayHint !== null && 'playoutDelayHint' in e.receiver) {
        e.receiver.playoutDelayHint = settings.playoutDelayHint;
      }
      if (settings.jitterBufferTarget !== null && 'jitterBufferTarget' in e.receiver) {
        e.receiver.jitterBufferTarget = settings.jitterBufferTarget;
      }
    });
    return pc;
  };
  window.RTCPeerConnection.prototype = Native.prototype;
  Object.setPrototypeOf(window.RTCPeerConnection, Native);
  // Chromium 102 (the host's engine) keeps the concealment and jitter-buffer counters on the
  // inbound stream's "track" statistics (by trackId); later ones on inbound-rtp itself.
  const counters = {
    jitterBufferDelayS: 'jitterBufferDelay',
    emitted: 'jitterBufferEmittedCount',
    concealed: 'concealedSamples',
    silentConcealed: 'silentConcealedSamples',
    samples: 'totalSamplesReceived',
    packetsLost: 'packetsLost',
    packetsReceived: 'packetsReceived',
    bytesReceived: 'bytesReceived',
    nacks: 'nackCount',
    fecPackets: 'fecPacketsReceived',
  };
  const addInbound = (out, s, report) => {
    const track = s.trackId ? report.get(s.trackId) : undefined;
    for (const [key, field] of Object.entries(counters)) out[key] += s[field] ?? track?.[field] ?? 0;
    const codec = report.get(s.codecId)?.mimeType;
    if (codec && !out.codecs.includes(codec)) out.codecs.push(codec);
  };
  /** Local UDP ports of the candidate pairs in use, to steer the shaper at this listener alone. */
  const addPorts = (out, s, report) => {
    if (s.type !== 'candidate-pair' || !(s.nominated || s.state === 'succeeded')) return;
    const local = report.get(s.localCandidateId);
    if (local && local.protocol === 'udp' && !out.ports.includes(local.port)) out.ports.push(local.port);
  };
  /** Sums of the inbound audio and transport figures over every connection so far. */
  probe.stats = async () => {
    const out = { rttS: null, hints: [], codecs: [], ports: [], at: performance.now() };
    for (const key of Object.keys(counters)) out[key] = 0;
    for (const pc of probe.pcs) {
      if (pc.connectionState === 'closed') continue;
      for (const r of pc.getReceivers()) if ('playoutDelayHint' in r) out.hints.push(r.playoutDelayHint ?? null);
      const report = await pc.getStats();
      report.forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'audio') addInbound(out, s, report);
        addPorts(out, s, report);
        if (s.type === 'candidate-pair' && s.nominated && s.currentRoundTripTime !== undefined) out.rttS = s.currentRoundTripTime;
      });
    }
    return out;
  };
})();
