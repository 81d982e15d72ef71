import type { RemoteAudioTrack, RemoteTrack } from 'livekit-client';
import { configurePanner } from './panning';
import { disconnectQuietly } from './audioNodes';

/** Analyser size of a remote voice's level read-out. */
export const REMOTE_FFT_SIZE = 2048;
/** Analyser size of the talking detection: about 11 ms at 48 kHz, read many times a second. */
export const INPUT_FFT_SIZE = 512;

/** One subscribed remote voice: its element and its chain source → panner → gain → analyser. */
export interface RemoteVoice {
  identity: string;
  track: RemoteTrack | RemoteAudioTrack;
  audioEl: HTMLMediaElement;
  source: MediaStreamAudioSourceNode | null;
  panner: PannerNode | null;
  gain: GainNode | null;
  analyser: AnalyserNode | null;
  /** Taps the voice before panning and gain: whether the player talks, however loud heard. */
  input: AnalyserNode | null;
  levelBuf: Uint8Array<ArrayBuffer>;
  inputBuf: Uint8Array<ArrayBuffer>;
  lastGain: number;
  lastDistM: number | null;
  lastDirection: string | null;
  lastAzimuth: number | null;
}

export function newRemoteVoice(
  identity: string,
  track: RemoteVoice['track'],
  audioEl: HTMLMediaElement,
): RemoteVoice {
  return {
    identity,
    track,
    audioEl,
    source: null,
    panner: null,
    gain: null,
    analyser: null,
    input: null,
    levelBuf: new Uint8Array(0),
    inputBuf: new Uint8Array(0),
    lastGain: 1,
    lastDistM: null,
    lastDirection: null,
    lastAzimuth: null,
  };
}

/**
 * Lets the SDK play the track into a hidden, silent element. Chromium feeds a remote WebRTC
 * stream into Web Audio only while a media element is also playing it; the chain is what is heard.
 */
export function attachHiddenElement(track: RemoteVoice['track'], doc: Document): HTMLMediaElement {
  const el = track.attach();
  el.autoplay = true;
  el.setAttribute('playsinline', 'true');
  el.style.display = 'none';
  silence(el);
  doc.body.appendChild(el);
  return el;
}

/** Lets go of an element the SDK attached (also used when an attach is abandoned). */
export function removeHiddenElement(track: RemoteVoice['track'], el: HTMLMediaElement): void {
  try {
    track.detach(el);
  } catch {
    // the track may already be stopped
  }
  el.remove();
}

/** (Re)builds the record's chain into `master`; the analyser sits after the gain node. */
export function wireChain(ctx: AudioContext, master: AudioNode, record: RemoteVoice): void {
  disconnectChain(record);
  const stream =
    (record.audioEl.srcObject as MediaStream | null) ??
    new MediaStream([record.track.mediaStreamTrack]);
  silence(record.audioEl);
  const source = ctx.createMediaStreamSource(stream);
  const panner = ctx.createPanner();
  configurePanner(panner);
  const input = ctx.createAnalyser();
  input.fftSize = INPUT_FFT_SIZE;
  const gain = ctx.createGain();
  gain.gain.value = 1;
  const analyser = ctx.createAnalyser();
  analyser.fftSize = REMOTE_FFT_SIZE;
  source.connect(input);
  source.connect(panner);
  panner.connect(gain);
  gain.connect(analyser);
  analyser.connect(master);
  Object.assign(record, { source, panner, gain, analyser, input });
  record.levelBuf = new Uint8Array(analyser.fftSize);
  record.inputBuf = new Uint8Array(input.fftSize);
}

export function disconnectChain(record: RemoteVoice): void {
  disconnectQuietly(record.source, record.panner, record.gain, record.analyser, record.input);
  record.input = null;
  record.source = null;
  record.panner = null;
  record.gain = null;
  record.analyser = null;
}

/** Peak of one reading, 0..1; the read-out wants spikes, not loudness. */
export function peakLevel(record: RemoteVoice): number {
  return record.analyser ? peakOf(record.analyser, record.levelBuf) : 0;
}

/** Peak of the voice as received, before panning and gain, 0..1. */
export function inputLevel(record: RemoteVoice): number {
  return record.input ? peakOf(record.input, record.inputBuf) : 0;
}

function peakOf(analyser: AnalyserNode, buf: Uint8Array<ArrayBuffer>): number {
  analyser.getByteTimeDomainData(buf);
  let peak = 0;
  for (let i = 0; i < buf.length; i++) {
    const a = Math.abs((buf[i]! - 128) / 128);
    if (a > peak) peak = a;
  }
  return peak;
}

function silence(el: HTMLMediaElement): void {
  el.muted = true;
  el.volume = 0;
}
