/**
 * A plain LiveKit client with a valid token that ignores distance: it asks for every audio track
 * of one player at once and measures what arrives. It stands for a modified client; the voice
 * server, not this page, decides whether it hears anything.
 */
import {
  Room,
  RoomEvent,
  Track,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
} from 'livekit-client';

export class Eavesdropper {
  readonly room = new Room();
  private ctx = new AudioContext();
  private analyser: AnalyserNode | null = null;
  private readonly buf = new Uint8Array(2048);
  /** Audio tracks of the target that arrived so far. */
  private arrivals = 0;

  constructor(private readonly target: string) {
    this.room
      .on(RoomEvent.TrackPublished, (pub, participant) => this.ask(pub, participant))
      .on(RoomEvent.ParticipantConnected, (participant) => this.askAll(participant))
      .on(RoomEvent.TrackSubscribed, (track, _pub, participant) => this.listen(track, participant))
      .on(RoomEvent.TrackUnsubscribed, () => (this.analyser = null));
  }

  async join(url: string, token: string): Promise<void> {
    await this.ctx.resume();
    await this.room.connect(url, token, { autoSubscribe: false });
    for (const participant of this.room.remoteParticipants.values()) this.askAll(participant);
  }

  /** What the page sees of the target's audio right now. */
  state() {
    const participant = this.room.remoteParticipants.get(this.target);
    const pub = participant && [...participant.audioTrackPublications.values()][0];
    let level = 0;
    if (this.analyser) {
      this.analyser.getByteTimeDomainData(this.buf);
      for (const b of this.buf) level = Math.max(level, Math.abs(b - 128) / 128);
    }
    return {
      published: pub !== undefined,
      wanted: pub?.isDesired ?? false,
      subscribed: pub?.isSubscribed ?? false,
      permission: pub?.permissionStatus ?? null,
      level,
      arrivals: this.arrivals,
    };
  }

  private askAll(participant: RemoteParticipant): void {
    for (const pub of participant.audioTrackPublications.values()) this.ask(pub, participant);
  }

  private ask(pub: RemoteTrackPublication, participant: RemoteParticipant): void {
    if (participant.identity === this.target && pub.kind === Track.Kind.Audio) {
      pub.setSubscribed(true);
    }
  }

  private listen(track: RemoteTrack, participant: RemoteParticipant): void {
    if (participant.identity !== this.target || track.kind !== Track.Kind.Audio) return;
    this.arrivals += 1;
    // Chromium delivers remote WebRTC audio to Web Audio only while an element plays it.
    const el = track.attach();
    el.muted = true;
    document.body.append(el);
    const source = this.ctx.createMediaStreamSource(new MediaStream([track.mediaStreamTrack]));
    const analyser = this.ctx.createAnalyser();
    analyser.fftSize = 2048;
    source.connect(analyser);
    this.analyser = analyser;
  }
}
