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
  /** Sums of the inbound audio and transport figures over every connection so far. */
  probe.stats = async () => {
    const out = { jitterBufferDelayS: 0, emitted: 0, rttS: null, packetsLost: 0, concealed: 0, samples: 0, hints: [] };
    for (const pc of probe.pcs) {
      if (pc.connectionState === 'closed') continue;
      for (const r of pc.getReceivers()) if ('playoutDelayHint' in r) out.hints.push(r.playoutDelayHint ?? null);
      const report = await pc.getStats();
      report.forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'audio') {
          out.jitterBufferDelayS += s.jitterBufferDelay ?? 0;
          out.emitted += s.jitterBufferEmittedCount ?? 0;
          out.packetsLost += s.packetsLost ?? 0;
          out.concealed += s.concealedSamples ?? 0;
          out.samples += s.totalSamplesReceived ?? 0;
        }
        if (s.type === 'candidate-pair' && s.nominated && s.currentRoundTripTime !== undefined) out.rttS = s.currentRoundTripTime;
      });
    }
    return out;
  };
})();
