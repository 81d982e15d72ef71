// Runs bench/streamChromium.ts (TypeScript) through Vite's module runner:
// `node bench/stream-chromium.mjs` from web/. Optional: ROUNDS=n (default 7).
import { join } from 'node:path';
import { runnerImport } from 'vite';

const webDir = join(import.meta.dirname, '..');
const { module } = await runnerImport(join(webDir, 'bench/streamChromium.ts'));
await module.main(webDir);
