import { defineConfig } from 'vitest/config';

// Chromium 102 (Qt 6.4 WebEngine) is the oldest engine the bundle must run in.
export default defineConfig({
  base: '/',
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
  },
  test: {
    include: ['{host,services,voice,ui}/**/*.test.{ts,tsx}'],
    environment: 'node',
    benchmark: {
      include: ['bench/**/*.bench.ts'],
    },
  },
});
