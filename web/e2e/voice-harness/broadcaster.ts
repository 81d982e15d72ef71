/**
 * A plain LiveKit client that publishes a made-up signal as its microphone, exactly as generated
 * (no capture processing, no DTX): full-scale clipping noise, as a hostile client would send to
 * hurt its listeners' ears, or a steady voice-like buzz at speech level (peak 0.3).
 */
import { Room, Track } from 'livekit-client';

export type BroadcastSignal = 'clipping-noise' | 'voice';

const SECONDS = 2;
/** A whole number of periods in the loop, so it repeats without a click. */
const VOICE_HZ = 200;

function fill(data: Float32Array, rate: number, signal: BroadcastSignal): void {
  let seed = 12345;
  for (let i = 0; i < data.length; i++) {
    if (signal === 'clipping-noise') {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      data[i] = seed & 0x10000 ? 1 : -1;
    } else {
      const phase = (2 * Math.PI * VOICE_HZ * i) / rate;
      data[i] = 0.23 * (Math.sin(phase) + 0.5 * Math.sin(2 * phase));
    }
  }
}

export async function broadcast(
  url: string,
  token: string,
  signal: BroadcastSignal,
): Promise<Room> {
  const ctx = new AudioContext({ sampleRate: 48000 });
  await ctx.resume();
  const buffer = ctx.createBuffer(1, SECONDS * ctx.sampleRate, ctx.sampleRate);
  fill(buffer.getChannelData(0), ctx.sampleRate, signal);
  const source = ctx.createBufferSource();
  source.buffer = buffer;
  source.loop = true;
  const out = ctx.createMediaStreamDestination();
  source.connect(out);
  source.start();
  const room = new Room();
  await room.connect(url, token);
  await room.localParticipant.publishTrack(out.stream.getAudioTracks()[0]!, {
    source: Track.Source.Microphone,
    dtx: false,
    red: false,
  });
  return room;
}
