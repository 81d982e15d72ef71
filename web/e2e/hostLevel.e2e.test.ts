import { readdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { freshDataHome, startHost, stopHost, type RunningHost } from './hostProcess';

/** The level processor's file in the client build the host embeds. */
function processorPath(): string {
  const assets = path.resolve(import.meta.dirname, '../dist/assets');
  const name = readdirSync(assets).find((f) => /^levelProcessor-.*\.js$/.test(f));
  if (!name) throw new Error('no level processor in web/dist/assets: build the web client');
  return `/assets/${name}`;
}

describe('microphone level processor in the desktop host', () => {
  let host: RunningHost;
  beforeAll(async () => {
    host = await startHost(freshDataHome());
  });
  afterAll(async () => {
    await stopHost(host);
  });

  it('loads as an audio worklet under the page policy and posts levels', async () => {
    // An offline context renders without the user gesture a live one would wait for.
    const outcome = await host.page.evaluate<{ levels: number; max: number; violation: string }>(`
      (async () => {
        let violation = '';
        document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
        const ctx = new OfflineAudioContext(1, 48000, 48000);
        await ctx.audioWorklet.addModule(${JSON.stringify(processorPath())});
        const node = new AudioWorkletNode(ctx, 'brakmoor-level', {
          numberOfInputs: 1, numberOfOutputs: 0, processorOptions: { framesPerPost: 896 },
        });
        let levels = 0;
        let max = 0;
        node.port.onmessage = (e) => { levels++; max = Math.max(max, e.data); };
        const tone = ctx.createOscillator();
        tone.connect(node);
        tone.start();
        await ctx.startRendering();
        await new Promise((r) => setTimeout(r, 300));
        return { levels, max, violation };
      })()`);
    expect(outcome.violation).toBe('');
    // One second of audio at 48 kHz, one reading per 896 frames.
    expect(outcome.levels).toBe(53);
    expect(outcome.max).toBe(1);
  });
});
