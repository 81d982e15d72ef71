import type { WorldPosition } from '../services/world';
import { acquireAudioContext } from '../services/sharedAudioContext';
import { distanceGain } from './distance';
import { FacingTracker } from './facing';
import { configurePanner, placeListener, placePanner } from './panning';
import { disconnectQuietly } from './audioNodes';

/** Loudest output of the tone, at the pinned spot. */
export const SPEAKER_MAX_GAIN = 0.45;
const TONE_HZ = 330;
const WOBBLE_HZ = 2.5;
/** Frequency swing of the tone: 290–370 Hz, so it is easy to tell from a real voice. */
const WOBBLE_DEPTH_HZ = 40;
const INITIAL_OUTPUT_GAIN = 0.35;

export interface SoloTestSpeakerOptions {
  spatial3d?: boolean;
}

const copy = (p: WorldPosition): WorldPosition => ({ x: p.x, y: p.y, z: p.z });

/**
 * A test tone pinned at a world position, placed and attenuated exactly like a remote voice,
 * so one player can hear the distance curve and the panning with nobody else online. It plays
 * through the shared context on its default output, independent of any voice connection.
 */
export class SoloTestSpeaker {
  ctx: AudioContext | null = null;
  osc: OscillatorNode | null = null;
  lfo: OscillatorNode | null = null;
  lfoGain: GainNode | null = null;
  panner: PannerNode | null = null;
  gain: GainNode | null = null;
  pinned: WorldPosition | null = null;
  listenerUE: WorldPosition = { x: 0, y: 0, z: 0 };
  facing = new FacingTracker();
  spatial3d = true;
  lastLabel = '';
  _lastDist = 0;
  _lastGain = 0;
  _lastAzimuth = 0;

  constructor(private readonly createContext: () => AudioContext = acquireAudioContext) {}

  get active(): boolean {
    return this.pinned !== null;
  }

  get pinnedPos(): WorldPosition | null {
    return this.pinned ? copy(this.pinned) : null;
  }

  async start(position: WorldPosition, options: SoloTestSpeakerOptions = {}): Promise<void> {
    await this.stop();
    this.pinned = copy(position);
    this.listenerUE = copy(position);
    this.facing = new FacingTracker();
    if (options.spatial3d !== undefined) this.spatial3d = options.spatial3d;
    const ctx = this.createContext();
    this.ctx = ctx;
    await ctx.resume();
    this.buildGraph(ctx);
    this.osc!.start();
    this.lfo!.start();
    this.apply();
  }

  private buildGraph(ctx: AudioContext): void {
    const osc = ctx.createOscillator();
    osc.type = 'triangle';
    osc.frequency.value = TONE_HZ;
    const lfo = ctx.createOscillator();
    lfo.type = 'sine';
    lfo.frequency.value = WOBBLE_HZ;
    const lfoGain = ctx.createGain();
    lfoGain.gain.value = WOBBLE_DEPTH_HZ;
    lfo.connect(lfoGain);
    lfoGain.connect(osc.frequency);
    const panner = ctx.createPanner();
    configurePanner(panner);
    const gain = ctx.createGain();
    gain.gain.value = INITIAL_OUTPUT_GAIN;
    osc.connect(panner);
    panner.connect(gain);
    gain.connect(ctx.destination);
    Object.assign(this, { osc, lfo, lfoGain, panner, gain });
  }

  updateListener(position: WorldPosition): void {
    this.listenerUE = copy(position);
    this.facing.update(position);
    this.apply();
  }

  async stop(): Promise<void> {
    for (const oscillator of [this.osc, this.lfo]) {
      try {
        oscillator?.stop();
      } catch {
        // never started or already stopped
      }
    }
    disconnectQuietly(this.osc, this.lfo, this.lfoGain, this.panner, this.gain);
    this.osc = this.lfo = null;
    this.lfoGain = this.gain = null;
    this.panner = null;
    this.pinned = null;
    this.lastLabel = '';
    const ctx = this.ctx;
    if (ctx) {
      await ctx.close();
      this.ctx = null;
    }
  }

  setSpatial3d(on: boolean): void {
    this.spatial3d = on;
    this.apply();
  }

  isSpatial3d(): boolean {
    return this.spatial3d;
  }

  distanceM(): number | null {
    return this.pinned && this.panner ? this._lastDist : null;
  }

  currentGain(): number {
    return this._lastGain;
  }

  directionLabel(): string {
    return this.lastLabel;
  }

  azimuthDeg(): number | null {
    return this.active && this.spatial3d ? this._lastAzimuth : null;
  }

  facingReady(): boolean {
    return this.facing.ready;
  }

  private apply(): void {
    const { pinned, panner, gain, ctx } = this;
    if (!pinned || !panner || !gain || !ctx) return;
    placeListener(ctx);
    const placement = this.facing.toAudioRelative(this.listenerUE, pinned);
    placePanner(panner, placement, this.spatial3d);
    this._lastAzimuth = this.spatial3d ? placement.azimuthDeg : 0;
    this.lastLabel = this.spatial3d ? placement.label : 'centered';
    const g = SPEAKER_MAX_GAIN * distanceGain(placement.distM);
    gain.gain.value = g;
    this._lastDist = placement.distM;
    this._lastGain = g;
  }
}
