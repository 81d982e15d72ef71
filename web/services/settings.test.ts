// @vitest-environment jsdom
import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  type ClientSettings,
  DEFAULT_SETTINGS,
  SETTINGS_STORAGE_KEY,
  clampUnit,
  clampVolume,
  defaultSettings,
  loadSettings,
  sanitizePlayerVolumes,
  saveSettings,
} from './settings';

const defaults: ClientSettings = {
  spatial3d: false,
  debug: false,
  pttShortcut: 'R',
  microphoneId: '',
  outputDeviceId: '',
  talkMode: 'ptt',
  vadThreshold: 0.06,
  masterVolume: 1,
  playerVolumes: {},
  mutedPlayers: {},
  onboardingComplete: false,
  closeToTray: false,
  pttMode: 'hold',
  pttReleaseDelayMs: 150,
  pttSoundCues: false,
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
  microphoneLabel: '',
  outputDeviceLabel: '',
  whisperShortcut: '',
  whisperRangeM: 10,
};

const store = (text: string) => localStorage.setItem(SETTINGS_STORAGE_KEY, text);
const storeJson = (value: unknown) => store(JSON.stringify(value));

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('defaults', () => {
  it('match the table and are a fresh copy at every use', () => {
    expect(defaultSettings()).toEqual(defaults);
    const a = defaultSettings();
    a.playerVolumes.x = 1;
    a.masterVolume = 0;
    expect(defaultSettings()).toEqual(defaults);
    expect(loadSettings()).toEqual(defaults);
    expect(loadSettings().playerVolumes).not.toBe(loadSettings().playerVolumes);
  });

  it('cannot be changed through DEFAULT_SETTINGS', () => {
    expect(Object.isFrozen(DEFAULT_SETTINGS)).toBe(true);
    expect(Object.isFrozen(DEFAULT_SETTINGS.playerVolumes)).toBe(true);
    expect(() => {
      (DEFAULT_SETTINGS as ClientSettings).masterVolume = 0;
    }).toThrow();
  });
});

describe('loadSettings', () => {
  it('gives the defaults for a missing key, an empty text, text that is not JSON, and null', () => {
    expect(loadSettings()).toEqual(defaults);
    for (const text of ['', 'not json', '{', 'null', '42', '[1,2]', '"text"', 'true']) {
      store(text);
      expect(loadSettings()).toEqual(defaults);
    }
  });

  it('gives the defaults when storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(loadSettings()).toEqual(defaults);
  });

  it('keeps a complete valid record as it is', () => {
    const record: ClientSettings = {
      spatial3d: true,
      debug: true,
      pttShortcut: 'Ctrl+Shift+F5',
      microphoneId: ' mic ',
      outputDeviceId: 'out',
      talkMode: 'vad',
      vadThreshold: 0,
      masterVolume: 1.5,
      playerVolumes: { '765611': 0.5, b: 0 },
      mutedPlayers: { '765611': 0.8 },
      onboardingComplete: true,
      closeToTray: true,
      pttMode: 'toggle',
      pttReleaseDelayMs: 0,
      pttSoundCues: true,
      noiseSuppression: false,
      echoCancellation: false,
      autoGainControl: false,
      microphoneLabel: 'Headset Mic',
      outputDeviceLabel: 'Headset',
      whisperShortcut: 'Mouse4',
      whisperRangeM: 3,
    };
    storeJson(record);
    expect(loadSettings()).toEqual(record);
  });

  it.each<[string, unknown, keyof ClientSettings, unknown]>([
    ['masterVolume 2', 2, 'masterVolume', 1.5],
    ['masterVolume −1', -1, 'masterVolume', 0],
    ['masterVolume as a string', '0.5', 'masterVolume', 1],
    ['vadThreshold 1.2', 1.2, 'vadThreshold', 1],
    ['vadThreshold −3', -3, 'vadThreshold', 0],
    ['pttShortcut with blanks', '  F5 \t', 'pttShortcut', 'F5'],
    ['pttShortcut of blanks', '   ', 'pttShortcut', 'R'],
    ['pttShortcut a number', 5, 'pttShortcut', 'R'],
    ['talkMode VAD', 'VAD', 'talkMode', 'ptt'],
    ['talkMode vad', 'vad', 'talkMode', 'vad'],
    ['microphoneId with blanks', ' id ', 'microphoneId', ' id '],
    ['microphoneId a number', 3, 'microphoneId', ''],
    ['outputDeviceId null', null, 'outputDeviceId', ''],
    ['microphoneLabel kept as written', ' Headset (USB) ', 'microphoneLabel', ' Headset (USB) '],
    ['outputDeviceLabel a number', 7, 'outputDeviceLabel', ''],
    ['spatial3d "true"', 'true', 'spatial3d', false],
    ['debug 1', 1, 'debug', false],
    ['onboardingComplete "yes"', 'yes', 'onboardingComplete', false],
    ['closeToTray "on"', 'on', 'closeToTray', false],
    ['closeToTray true', true, 'closeToTray', true],
    ['pttMode toggle', 'toggle', 'pttMode', 'toggle'],
    ['pttMode Toggle', 'Toggle', 'pttMode', 'hold'],
    ['pttReleaseDelayMs 900', 900, 'pttReleaseDelayMs', 500],
    ['pttReleaseDelayMs −1', -1, 'pttReleaseDelayMs', 0],
    ['pttReleaseDelayMs 120.6', 120.6, 'pttReleaseDelayMs', 121],
    ['pttReleaseDelayMs as a string', '200', 'pttReleaseDelayMs', 150],
    ['pttSoundCues 1', 1, 'pttSoundCues', false],
    ['whisperRangeM 2', 2, 'whisperRangeM', 3],
    ['whisperRangeM 0', 0, 'whisperRangeM', 3],
    ['whisperRangeM 31', 31, 'whisperRangeM', 30],
    ['whisperRangeM 12.6', 12.6, 'whisperRangeM', 13],
    ['whisperRangeM as a string', '20', 'whisperRangeM', 10],
    ['whisperRangeM not finite', null, 'whisperRangeM', 10],
    ['whisperShortcut with blanks', ' Mouse5 ', 'whisperShortcut', 'Mouse5'],
    ['whisperShortcut a number', 4, 'whisperShortcut', ''],
    ['noiseSuppression "off"', 'off', 'noiseSuppression', true],
    ['noiseSuppression 0', 0, 'noiseSuppression', true],
    ['noiseSuppression false', false, 'noiseSuppression', false],
    ['echoCancellation null', null, 'echoCancellation', true],
    ['echoCancellation false', false, 'echoCancellation', false],
    ['autoGainControl "false"', 'false', 'autoGainControl', true],
    ['autoGainControl false', false, 'autoGainControl', false],
    ['playerVolumes a string', 'x', 'playerVolumes', {}],
    ['playerVolumes null', null, 'playerVolumes', {}],
    ['playerVolumes a list', [1, 2], 'playerVolumes', {}],
    [
      'playerVolumes members',
      { a: 3, b: 'x', '': 0.5, c: -1, d: 0.7 },
      'playerVolumes',
      { a: 1.5, b: 1, c: 0, d: 0.7 },
    ],
    ['mutedPlayers a string', 'x', 'mutedPlayers', {}],
    ['mutedPlayers a list', [0.5], 'mutedPlayers', {}],
    [
      'mutedPlayers members (a broken entry keeps the others)',
      { a: 0.4, b: null, '': 0.5, c: 9, d: 'loud' },
      'mutedPlayers',
      { a: 0.4, b: 1, c: 1.5, d: 1 },
    ],
  ])('repairs %s on its own', (_name, value, field, expected) => {
    storeJson({ spatial3d: true, pttShortcut: 'F9', masterVolume: 0.4, [field]: value });
    const loaded = loadSettings();
    expect(loaded[field]).toEqual(expected);
    // the other fields are kept
    if (field !== 'spatial3d') expect(loaded.spatial3d).toBe(true);
    if (field !== 'pttShortcut') expect(loaded.pttShortcut).toBe('F9');
    if (field !== 'masterVolume') expect(loaded.masterVolume).toBe(0.4);
  });

  it('treats 1e999 (not finite) as the default, not as the upper end', () => {
    store('{"vadThreshold": 1e999, "masterVolume": -1e999}');
    const loaded = loadSettings();
    expect(loaded.vadThreshold).toBe(0.06);
    expect(loaded.masterVolume).toBe(1);
  });

  it('keeps other fields when onboardingComplete is missing, and shows the wizard again', () => {
    storeJson({ debug: true, talkMode: 'vad' });
    expect(loadSettings()).toMatchObject({
      debug: true,
      talkMode: 'vad',
      onboardingComplete: false,
    });
  });

  // 300 runs of arbitrary JSON take seconds on a loaded machine, hence the longer timeout.
  it('never throws and always yields values in range (property)', () => {
    const anyText = fc.oneof(
      fc.string(),
      fc.json(),
      fc.jsonValue().map((v) => JSON.stringify(v)),
      fc
        .record(
          {
            spatial3d: fc.anything(),
            debug: fc.anything(),
            pttShortcut: fc.oneof(fc.string(), fc.anything()),
            microphoneId: fc.anything(),
            outputDeviceId: fc.anything(),
            microphoneLabel: fc.anything(),
            outputDeviceLabel: fc.anything(),
            talkMode: fc.oneof(fc.constantFrom('ptt', 'vad', 'VAD'), fc.anything()),
            vadThreshold: fc.oneof(fc.double(), fc.anything()),
            masterVolume: fc.oneof(fc.double(), fc.anything()),
            playerVolumes: fc.oneof(
              fc.dictionary(fc.string(), fc.oneof(fc.double(), fc.anything())),
              fc.anything(),
            ),
            mutedPlayers: fc.oneof(
              fc.dictionary(fc.string(), fc.oneof(fc.double(), fc.anything())),
              fc.anything(),
            ),
            onboardingComplete: fc.anything(),
            closeToTray: fc.anything(),
            pttMode: fc.oneof(fc.constantFrom('hold', 'toggle'), fc.anything()),
            pttReleaseDelayMs: fc.oneof(fc.double(), fc.anything()),
            pttSoundCues: fc.anything(),
            noiseSuppression: fc.anything(),
            echoCancellation: fc.anything(),
            autoGainControl: fc.anything(),
            whisperShortcut: fc.anything(),
            whisperRangeM: fc.oneof(fc.double(), fc.anything()),
          },
          { requiredKeys: [] },
        )
        .map((v) => {
          try {
            return JSON.stringify(v) ?? '';
          } catch {
            return '';
          }
        }),
    );
    fc.assert(
      fc.property(anyText, (text) => {
        store(text);
        const s = loadSettings();
        expect(Object.keys(s)).toEqual(Object.keys(defaults));
        expect(typeof s.spatial3d).toBe('boolean');
        expect(typeof s.debug).toBe('boolean');
        expect(typeof s.onboardingComplete).toBe('boolean');
        expect(typeof s.closeToTray).toBe('boolean');
        expect(s.pttShortcut).toBe(s.pttShortcut.trim());
        expect(s.pttShortcut.length).toBeGreaterThan(0);
        expect(typeof s.microphoneId).toBe('string');
        expect(typeof s.outputDeviceId).toBe('string');
        expect(typeof s.microphoneLabel).toBe('string');
        expect(typeof s.outputDeviceLabel).toBe('string');
        expect(['ptt', 'vad']).toContain(s.talkMode);
        expect(['hold', 'toggle']).toContain(s.pttMode);
        expect(Number.isInteger(s.pttReleaseDelayMs)).toBe(true);
        expect(Number.isInteger(s.whisperRangeM)).toBe(true);
        expect(s.whisperRangeM).toBeGreaterThanOrEqual(3);
        expect(s.whisperRangeM).toBeLessThanOrEqual(30);
        expect(typeof s.whisperShortcut).toBe('string');
        expect(s.whisperShortcut).toBe(s.whisperShortcut.trim());
        expect(s.pttReleaseDelayMs).toBeGreaterThanOrEqual(0);
        expect(s.pttReleaseDelayMs).toBeLessThanOrEqual(500);
        expect(typeof s.pttSoundCues).toBe('boolean');
        for (const on of [s.noiseSuppression, s.echoCancellation, s.autoGainControl]) {
          expect(typeof on).toBe('boolean');
        }
        expect(s.vadThreshold).toBeGreaterThanOrEqual(0);
        expect(s.vadThreshold).toBeLessThanOrEqual(1);
        expect(s.masterVolume).toBeGreaterThanOrEqual(0);
        expect(s.masterVolume).toBeLessThanOrEqual(1.5);
        for (const [id, v] of Object.entries(s.playerVolumes)) {
          expect(id).not.toBe('');
          expect(v).toBeGreaterThanOrEqual(0);
          expect(v).toBeLessThanOrEqual(1.5);
        }
        // a loaded record survives a save and a load unchanged
        saveSettings(s);
        expect(loadSettings()).toEqual(s);
      }),
      { numRuns: 300 },
    );
  }, 30_000);
});

describe('saveSettings', () => {
  it('writes the members in table order in one write', () => {
    const spy = vi.spyOn(Storage.prototype, 'setItem');
    const record: ClientSettings = { ...defaults, playerVolumes: { a: 0.5 } };
    const scrambled = Object.fromEntries(Object.entries(record).reverse()) as ClientSettings;
    saveSettings({ ...scrambled, extra: 1 } as ClientSettings);
    expect(spy).toHaveBeenCalledTimes(1);
    expect(spy.mock.calls[0]![0]).toBe('brakmoor-voice-settings');
    expect(localStorage.getItem(SETTINGS_STORAGE_KEY)).toBe(
      '{"spatial3d":false,"debug":false,"pttShortcut":"R","microphoneId":"","outputDeviceId":"",' +
        '"talkMode":"ptt","vadThreshold":0.06,"masterVolume":1,"playerVolumes":{"a":0.5},' +
        '"mutedPlayers":{},"onboardingComplete":false,"closeToTray":false,"pttMode":"hold",' +
        '"pttReleaseDelayMs":150,"pttSoundCues":false,"noiseSuppression":true,' +
        '"echoCancellation":true,"autoGainControl":true,"microphoneLabel":"","outputDeviceLabel":"",' +
        '"whisperShortcut":"","whisperRangeM":10}',
    );
  });

  it('replaces unreadable text and drops unknown members at the next save', () => {
    store('{{{');
    saveSettings(loadSettings());
    expect(JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '')).toEqual(defaults);
    storeJson({ ...defaults, legacy: 1 });
    saveSettings(loadSettings());
    expect(localStorage.getItem(SETTINGS_STORAGE_KEY)).not.toContain('legacy');
  });

  it('lets a storage failure reach the caller', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(() => saveSettings(defaultSettings())).toThrow('QuotaExceededError');
  });
});

describe('clamps', () => {
  it('clampVolume limits to [0, 1.5] and falls back for non-numbers', () => {
    expect(clampVolume(2, 1)).toBe(1.5);
    expect(clampVolume(-0.1, 1)).toBe(0);
    expect(clampVolume(0.75, 1)).toBe(0.75);
    expect(clampVolume('1', 0.3)).toBe(0.3);
    expect(clampVolume(NaN, 0.3)).toBe(0.3);
    expect(clampVolume(Infinity, 0.3)).toBe(0.3);
    expect(clampVolume(undefined, 0.3)).toBe(0.3);
  });

  it('clampUnit limits to [0, 1]', () => {
    expect(clampUnit(1.2, 0.06)).toBe(1);
    expect(clampUnit(-5, 0.06)).toBe(0);
    expect(clampUnit(0.5, 0.06)).toBe(0.5);
    expect(clampUnit(-Infinity, 0.06)).toBe(0.06);
    expect(clampUnit(null, 0.06)).toBe(0.06);
  });

  it('sanitizePlayerVolumes keeps odd names such as __proto__ as plain entries', () => {
    const parsed = JSON.parse('{"__proto__": 0.5, "constructor": 2, "": 1}');
    const out = sanitizePlayerVolumes(parsed);
    expect(Object.keys(out)).toEqual(['__proto__', 'constructor']);
    expect(Object.getOwnPropertyDescriptor(out, '__proto__')?.value).toBe(0.5);
    expect(out.constructor).toBe(1.5);
    expect(Object.getPrototypeOf(out)).toBe(Object.prototype);
    expect(sanitizePlayerVolumes(undefined)).toEqual({});
  });
});
