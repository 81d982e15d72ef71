/**
 * A microphone input for fake capture: a loud, voice-like burst (a buzzy tone with a moving
 * pitch and syllable-rate loudness, which noise suppression does not learn as background)
 * followed by silence; Chromium loops the file.
 */
export function loudThenQuietWav(loudSeconds = 1.5, quietSeconds = 2.5, rate = 48000): Buffer {
  const total = Math.round((loudSeconds + quietSeconds) * rate);
  const loudEnd = Math.round(loudSeconds * rate);
  const samples = new Int16Array(total);
  let phase = 0;
  for (let i = 0; i < loudEnd; i++) {
    const t = i / rate;
    const pitch = 160 + 60 * Math.sin(2 * Math.PI * 1.3 * t);
    phase += (2 * Math.PI * pitch) / rate;
    const syllable = 0.6 + 0.4 * Math.abs(Math.sin(2 * Math.PI * 3 * t));
    const buzz = Math.sin(phase) + 0.5 * Math.sin(2 * phase) + 0.3 * Math.sin(3 * phase);
    samples[i] = Math.round(12000 * syllable * buzz);
  }
  return wavFile(samples, rate);
}

function wavFile(samples: Int16Array, rate: number): Buffer {
  const header = Buffer.alloc(44);
  const dataBytes = samples.length * 2;
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + dataBytes, 4);
  header.write('WAVE', 8);
  header.write('fmt ', 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(dataBytes, 40);
  return Buffer.concat([header, Buffer.from(samples.buffer)]);
}

/**
 * Noise alone, then speech over it: 3 s of keyboard-like clicks (short decaying bursts at random
 * times) on broadband hiss, then 3 s of the voice-like buzz with the same noise under it.
 */
export function noiseThenSpeechWav(rate = 48000): Buffer {
  const total = 6 * rate;
  const speechStart = 3 * rate;
  const samples = new Int16Array(total);
  let seed = 12345;
  const random = () => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return seed / 4294967296;
  };
  let click = 0;
  let phase = 0;
  for (let i = 0; i < total; i++) {
    if (random() < 8 / rate) click = 1; // about eight key presses a second
    click *= 0.9985;
    let value = 2500 * (random() * 2 - 1) + 14000 * click * (random() * 2 - 1);
    if (i >= speechStart) {
      const t = i / rate;
      phase += (2 * Math.PI * (160 + 60 * Math.sin(2 * Math.PI * 1.3 * t))) / rate;
      const syllable = 0.6 + 0.4 * Math.abs(Math.sin(2 * Math.PI * 3 * t));
      value += 12000 * syllable * (Math.sin(phase) + 0.5 * Math.sin(2 * phase));
    }
    samples[i] = Math.max(-32768, Math.min(32767, Math.round(value)));
  }
  return wavFile(samples, rate);
}
