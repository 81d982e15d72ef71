import { defineConfig } from 'vitest/config';

// Measurements, not tests: run by hand (see voice.measure.ts), never by ./test.
export default defineConfig({
  test: {
    include: ['bench/**/*.measure.ts'],
    environment: 'node',
    testTimeout: 600000,
    hookTimeout: 120000,
    fileParallelism: false,
  },
});
