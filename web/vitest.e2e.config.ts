import { defineConfig } from 'vitest/config';

// End-to-end suites drive real processes (the desktop host, Chromium, the local stack) one at a time.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 120000,
    fileParallelism: false,
  },
});
