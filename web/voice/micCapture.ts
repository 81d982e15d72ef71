import { Track, type LocalAudioTrack, type LocalParticipant } from 'livekit-client';
import { DEFAULT_MIC_PROCESSING, type MicProcessing } from '../services/micProcessing';
import { processingSteps } from './micProcessingSteps';
import { micCaptureOptions, trimmedId } from './roomOptions';
import type { VoiceSessionDeps } from './sessionDeps';
import { SuppressionProcessor, suppressTrack } from './suppressionProcessor';

/** What the capture needs of the connection it works in. */
export interface CaptureContext {
  readonly deps: VoiceSessionDeps;
  participant(): LocalParticipant;
  audioContext(): AudioContext | null;
  /** Whether the talk gate is meant to be open (a new track goes out closed otherwise). */
  talking(): boolean;
}

/**
 * The published microphone track and how it is captured: device, the engine's processing, RNNoise
 * on the track, and resting (the device let go while the track stays published and muted).
 */
export class MicCapture {
  track: LocalAudioTrack | null = null;
  suppression: SuppressionProcessor | null = null;
  deviceId = '';
  processing: MicProcessing = DEFAULT_MIC_PROCESSING;

  constructor(private readonly context: CaptureContext) {}

  /** The microphone as captured, before RNNoise (the SDK's own track is RNNoise's output). */
  get raw(): MediaStreamTrack | null {
    return this.suppression?.input ?? this.track?.mediaStreamTrack ?? null;
  }

  /** Creates and publishes a track of the chosen device, closed unless the gate is open. */
  async publish(): Promise<void> {
    const options = micCaptureOptions(this.deviceId, this.processing);
    const track = await this.context.deps.createLocalAudioTrack(options);
    this.track = track;
    // Closed before it goes out: nothing of the room is sent while the meter is still being set up.
    if (!this.context.talking()) await track.mute();
    await this.context.participant().publishTrack(track, { source: Track.Source.Microphone });
    if (this.processing.noiseSuppression) await this.attachSuppressor(track);
  }

  /** Unpublishes and stops the track, then publishes one of `deviceId`. */
  async switchTo(deviceId: string): Promise<void> {
    this.deviceId = trimmedId(deviceId);
    const previous = this.track;
    if (previous) {
      await this.context
        .participant()
        .unpublishTrack(previous)
        .catch(() => undefined);
      previous.stop();
      // Should the new device fail, no stopped track may be unmuted later (the SDK would reopen it).
      this.track = null;
      this.suppression = null;
    }
    await this.publish();
  }

  /**
   * Applies new processing to the live track in place: the device is captured anew with the
   * engine's constraints, RNNoise is put in or taken out. True when the device was captured anew.
   */
  async applyProcessing(next: MicProcessing): Promise<boolean> {
    const steps = processingSteps(this.processing, next);
    this.processing = next;
    const track = this.track;
    if (!track) return false;
    if (steps.processor === 'detach') {
      this.suppression = null;
      await track.stopProcessor();
    }
    if (steps.reacquire) await track.restartTrack(micCaptureOptions(this.deviceId, next));
    if (steps.processor === 'attach') await this.attachSuppressor(track);
    return steps.reacquire;
  }

  /** Lets the device go; the published track stays, muted. */
  async rest(): Promise<void> {
    const track = this.track;
    if (!track) return;
    if (!track.isMuted) await track.mute();
    this.raw?.stop();
  }

  /** Captures the device again for the published track. */
  async wake(): Promise<void> {
    await this.track?.restartTrack(micCaptureOptions(this.deviceId, this.processing));
  }

  stop(): void {
    this.track?.stop();
    this.track = null;
    this.suppression = null;
  }

  private async attachSuppressor(track: LocalAudioTrack): Promise<void> {
    const ctx = this.context.audioContext();
    if (!ctx) return;
    const { createSuppressor } = this.context.deps;
    this.suppression = await suppressTrack(track, ctx, createSuppressor, !this.context.talking());
  }
}
