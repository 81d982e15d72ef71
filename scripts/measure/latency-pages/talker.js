// The talker of the latency measurement: a 440 Hz tone through a gate into a published
// microphone track. Bursts start at instants the audio thread records (onset detector on the
// gate's output), so the "mouth" time is when the sample enters the track, capture excluded.
import { LocalAudioTrack, Room, Track } from './livekit-client.esm.mjs';

const state = (window.talker = { mouths: [], ready: false });
let ctx;
let gate;

window.startTalker = async (url, token, publishOptions) => {
  ctx = new AudioContext({ latencyHint: 'interactive' });
  await ctx.resume();
  // Beside the module, not the document: in the host the module is imported into the app's page.
  await ctx.audioWorklet.addModule(new URL('./onset-processor.js', import.meta.url).href);
  const probe = new AudioWorkletNode(ctx, 'onset-probe', { numberOfOutputs: 0, processorOptions: { threshold: 0.05, quietMs: 150 } });
  probe.port.onmessage = (e) => state.mouths.push(e.data.wall);
  const tone = ctx.createOscillator();
  tone.frequency.value = 440;
  gate = ctx.createGain();
  gate.gain.value = 0;
  const out = ctx.createMediaStreamDestination();
  tone.connect(gate);
  gate.connect(out);
  gate.connect(probe);
  tone.start();
  const room = new Room();
  await room.connect(url, token, { autoSubscribe: false });
  await room.localParticipant.setTrackSubscriptionPermissions(true);
  const track = new LocalAudioTrack(out.stream.getAudioTracks()[0], undefined, false);
  await room.localParticipant.publishTrack(track, { source: Track.Source.Microphone, ...publishOptions });
  state.room = room;
  state.ready = true;
};

/** A burst of `ms` at 0.5 amplitude, starting on the next render quantum. */
window.burst = (ms) => {
  const at = ctx.currentTime + 0.005;
  gate.gain.setValueAtTime(0.5, at);
  gate.gain.setValueAtTime(0, at + ms / 1000);
};

window.gateOpen = (open) => gate.gain.setValueAtTime(open ? 0.5 : 0, ctx.currentTime);

/** RTT, target bitrate, bytes and packets sent and the codec of the published audio so far. */
window.talkerStats = async () => {
  const pc = state.room.engine.pcManager?.publisher?.pc ?? state.room.engine.publisher?.pc;
  const out = { rttS: null, targetBitrate: null, bytesSent: 0, packetsSent: 0, codec: null, at: performance.now() };
  if (!pc) return out;
  // The first codec of the audio sender's parameters is the one it sends (audio/red when RED is on).
  const sender = pc.getSenders().find((x) => x.track?.kind === 'audio');
  out.codec = sender?.getParameters().codecs?.[0]?.mimeType ?? null;
  const report = await pc.getStats();
  report.forEach((s) => {
    if (s.type === 'candidate-pair' && s.nominated && s.currentRoundTripTime !== undefined) out.rttS = s.currentRoundTripTime;
    if (s.type === 'outbound-rtp' && s.kind === 'audio') {
      out.targetBitrate = s.targetBitrate ?? null;
      out.bytesSent += s.bytesSent ?? 0;
      out.packetsSent += s.packetsSent ?? 0;
    }
  });
  return out;
};
