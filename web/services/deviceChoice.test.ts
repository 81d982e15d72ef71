import { describe, expect, it } from 'vitest';
import { devicePatch, refreshedChoice, refreshedChoices, type DeviceRole } from './deviceChoice';
import { defaultSettings } from './settings';

const entry = (deviceId: string, label: string) => ({ deviceId, label });
const HEADSET = entry('new-id', 'Headset Mic (USB)');
const LAPTOP = entry('laptop', 'Laptop Mic');

describe('refreshedChoice', () => {
  it.each<
    [string, DeviceRole, [string, string], ReturnType<typeof entry>[], [string, string] | null]
  >([
    ['the system default stays', 'microphone', ['', ''], [HEADSET], null],
    ['listed under its id with its name', 'microphone', ['new-id', HEADSET.label], [HEADSET], null],
    [
      'a new start: found by name under a new id',
      'microphone',
      ['old-id', HEADSET.label],
      [LAPTOP, HEADSET],
      ['new-id', HEADSET.label],
    ],
    [
      'listed under its id, its name learnt',
      'microphone',
      ['laptop', ''],
      [LAPTOP],
      ['laptop', LAPTOP.label],
    ],
    [
      'listed under its id, a renamed device',
      'microphone',
      ['laptop', 'Old name'],
      [LAPTOP],
      ['laptop', LAPTOP.label],
    ],
    ['not listed, no name stored', 'microphone', ['old-id', ''], [HEADSET], null],
    ['not listed under id nor name', 'microphone', ['old-id', 'USB Mic'], [HEADSET, LAPTOP], null],
    [
      'ids hidden: nothing concluded',
      'microphone',
      ['old-id', HEADSET.label],
      [entry('', 'Mikrofon 1')],
      null,
    ],
    // Names hidden, ids shown: "Mikrofon 2" is a position, not a name to remember or match.
    [
      'names hidden: no name learnt',
      'microphone',
      ['b', ''],
      [entry('a', 'Mikrofon 1'), entry('b', 'Mikrofon 2')],
      null,
    ],
    [
      'names hidden: a stored position is no name',
      'microphone',
      ['old', 'Mikrofon 2'],
      [entry('a', 'Mikrofon 1'), entry('b', 'Mikrofon 2')],
      null,
    ],
    [
      'two of the same name: the first',
      'microphone',
      ['old-id', 'Twin'],
      [entry('t1', 'Twin'), entry('t2', 'Twin')],
      ['t1', 'Twin'],
    ],
    [
      'an output found by name',
      'output',
      ['old-out', 'Speakers'],
      [entry('spk', 'Speakers')],
      ['spk', 'Speakers'],
    ],
    ['an output: "Ausgang N" is no name', 'output', ['x', ''], [entry('x', 'Ausgang 1')], null],
  ])('%s', (_name, role, [id, label], list, expected) => {
    const settings = { ...defaultSettings(), ...stored(role, id, label) };
    const next = refreshedChoice(settings, role, list);
    expect(next && pick(role, next)).toEqual(expected);
    if (next) expect({ ...next, ...stored(role, id, label) }).toEqual(settings);
  });

  it('brings both choices up to date at once, or gives null', () => {
    const settings = {
      ...defaultSettings(),
      ...stored('microphone', 'old-mic', HEADSET.label),
      ...stored('output', 'old-out', 'Speakers'),
    };
    const lists = { microphones: [HEADSET], outputs: [entry('spk', 'Speakers')] };
    const next = refreshedChoices(settings, lists)!;
    expect([pick('microphone', next), pick('output', next)]).toEqual([
      ['new-id', HEADSET.label],
      ['spk', 'Speakers'],
    ]);
    expect(refreshedChoices(next, lists)).toBeNull();
  });
});

describe('devicePatch', () => {
  it('stores id and name, and neither for the system default', () => {
    expect(devicePatch('microphone', LAPTOP)).toEqual({
      microphoneId: 'laptop',
      microphoneLabel: 'Laptop Mic',
    });
    expect(devicePatch('output', null)).toEqual({ outputDeviceId: '', outputDeviceLabel: '' });
  });
});

function stored(role: DeviceRole, id: string, label: string) {
  return role === 'microphone'
    ? { microphoneId: id, microphoneLabel: label }
    : { outputDeviceId: id, outputDeviceLabel: label };
}

function pick(role: DeviceRole, s: ReturnType<typeof defaultSettings>): [string, string] {
  return role === 'microphone'
    ? [s.microphoneId, s.microphoneLabel]
    : [s.outputDeviceId, s.outputDeviceLabel];
}
