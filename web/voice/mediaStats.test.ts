import { describe, expect, it } from 'vitest';
import { audioPacketsByTrack } from './mediaStats';

const report = (stats: Record<string, unknown>[]) =>
  new Map(stats.map((s) => [String(s.id), s])) as unknown as RTCStatsReport;

describe('audioPacketsByTrack', () => {
  it.each([
    [
      'newer engines: the track on the inbound stream',
      [
        {
          id: 'in1',
          type: 'inbound-rtp',
          kind: 'audio',
          trackIdentifier: 'mst-a',
          packetsReceived: 7,
        },
      ],
    ],
    [
      'Chromium 102: the track in a separate entry',
      [
        { id: 'in1', type: 'inbound-rtp', kind: 'audio', trackId: 'T1', packetsReceived: 7 },
        { id: 'T1', type: 'track', trackIdentifier: 'mst-a' },
      ],
    ],
  ])('%s', (_what, stats) => {
    expect(audioPacketsByTrack(report(stats))).toEqual(new Map([['mst-a', 7]]));
  });

  it('leaves out video and streams whose track cannot be told', () => {
    const stats = [
      { id: 'v', type: 'inbound-rtp', kind: 'video', trackIdentifier: 'cam', packetsReceived: 9 },
      { id: 'a', type: 'inbound-rtp', kind: 'audio', trackId: 'missing', packetsReceived: 3 },
    ];
    expect(audioPacketsByTrack(report(stats)).size).toBe(0);
  });
});
