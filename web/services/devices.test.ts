import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  devicePresence,
  listMicrophones,
  listOutputs,
  noteMicrophoneGranted,
  primeMicrophonePermission,
  watchDeviceChanges,
  watchMicrophoneGrant,
} from './devices';

interface FakeDevice {
  kind: MediaDeviceKind;
  deviceId: string;
  label: string;
}

function fakeMedia(devices: FakeDevice[], grant: boolean) {
  const stopped: string[] = [];
  const calls: string[] = [];
  const mediaDevices = {
    getUserMedia: vi.fn(async (constraints: MediaStreamConstraints) => {
      calls.push(`gum ${JSON.stringify(constraints)}`);
      if (!grant) throw new DOMException('Permission denied', 'NotAllowedError');
      const track = (id: string) => ({
        stop: () => {
          stopped.push(id);
          calls.push(`stop ${id}`);
        },
      });
      return { getTracks: () => [track('t1'), track('t2')] };
    }),
    enumerateDevices: vi.fn(async () => {
      calls.push('enumerate');
      return devices.map((d) => ({ ...d, groupId: '' }));
    }),
  };
  vi.stubGlobal('navigator', { mediaDevices });
  return { mediaDevices, stopped, calls };
}

const DEVICES: FakeDevice[] = [
  { kind: 'audioinput', deviceId: 'default', label: '' },
  { kind: 'videoinput', deviceId: 'cam', label: 'Camera' },
  { kind: 'audiooutput', deviceId: 'spk', label: '' },
  { kind: 'audioinput', deviceId: 'usb', label: 'USB Mic' },
  { kind: 'audioinput', deviceId: 'usb', label: '' },
  { kind: 'audiooutput', deviceId: 'hdmi', label: 'HDMI' },
];

afterEach(() => vi.unstubAllGlobals());

describe('primeMicrophonePermission', () => {
  it('asks with default audio constraints and stops every track at once', async () => {
    const m = fakeMedia([], true);
    await primeMicrophonePermission();
    expect(m.mediaDevices.getUserMedia).toHaveBeenCalledWith({ audio: true });
    expect(m.stopped).toEqual(['t1', 't2']);
  });

  it('ignores a refusal, and a webview without media devices', async () => {
    fakeMedia([], false);
    await expect(primeMicrophonePermission()).resolves.toBeUndefined();
    vi.stubGlobal('navigator', {});
    await expect(primeMicrophonePermission()).resolves.toBeUndefined();
  });
});

describe('device lists', () => {
  it('lists inputs in webview order with "Mikrofon N" for unnamed ones, after priming', async () => {
    const m = fakeMedia(DEVICES, true);
    expect(await listMicrophones()).toEqual([
      { deviceId: 'default', label: 'Mikrofon 1' },
      { deviceId: 'usb', label: 'USB Mic' },
      { deviceId: 'usb', label: 'Mikrofon 3' },
    ]);
    // Some webviews show ids and names only while a capture runs: enumerate before closing it.
    expect(m.calls).toEqual(['gum {"audio":true}', 'enumerate', 'stop t1', 'stop t2']);
  });

  it('lists outputs with "Ausgang N", also priming the microphone first', async () => {
    const m = fakeMedia(DEVICES, true);
    expect(await listOutputs()).toEqual([
      { deviceId: 'spk', label: 'Ausgang 1' },
      { deviceId: 'hdmi', label: 'HDMI' },
    ]);
    expect(m.calls[0]).toBe('gum {"audio":true}');
  });

  it('still comes back with numbered names when access is refused', async () => {
    const hidden = DEVICES.map((d) => ({ ...d, label: '' }));
    fakeMedia(hidden, false);
    expect((await listMicrophones()).map((d) => d.label)).toEqual([
      'Mikrofon 1',
      'Mikrofon 2',
      'Mikrofon 3',
    ]);
    expect((await listOutputs()).map((d) => d.label)).toEqual(['Ausgang 1', 'Ausgang 2']);
  });

  it('rejects when the devices cannot be enumerated (callers treat that as an empty list)', async () => {
    const m = fakeMedia(DEVICES, true);
    m.mediaDevices.enumerateDevices.mockRejectedValueOnce(new Error('enumerate failed'));
    await expect(listMicrophones()).rejects.toThrow('enumerate failed');
    expect(m.stopped).toEqual(['t1', 't2']);
  });
});

describe('devicePresence', () => {
  const list = (...ids: string[]) => ids.map((deviceId) => ({ deviceId, label: deviceId }));
  it.each([
    ['', list('a'), 'default'],
    ['a', list('a', 'b'), 'present'],
    ['a', list('b'), 'missing'],
    ['a', list(), 'missing'],
    ['a', list('', ''), 'unknown'],
  ] as const)('chosen "%s" in %j is %s', (chosen, devices, expected) => {
    expect(devicePresence(chosen, devices)).toBe(expected);
  });
});

describe('watchDeviceChanges', () => {
  it('calls back on devicechange until stopped', () => {
    const target = new EventTarget();
    vi.stubGlobal('navigator', { mediaDevices: target });
    const onChange = vi.fn();
    const stop = watchDeviceChanges(onChange);
    target.dispatchEvent(new Event('devicechange'));
    stop();
    target.dispatchEvent(new Event('devicechange'));
    expect(onChange).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
  });
});

describe('watchMicrophoneGrant', () => {
  it('tells every watcher of a granted microphone until each stops', () => {
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = watchMicrophoneGrant(first);
    const stopSecond = watchMicrophoneGrant(second);
    noteMicrophoneGranted();
    stopFirst();
    noteMicrophoneGranted();
    stopSecond();
    noteMicrophoneGranted();
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([1, 2]);
  });
});
