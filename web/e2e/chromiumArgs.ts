/**
 * Flags for Debian's Chromium in tests: no sandbox (tests run as root in CI), no GPU, fake media
 * devices without permission prompts, no calls home, and audio that may start without a gesture.
 */
export const chromiumExecutable = '/usr/bin/chromium';

export const chromiumTestArgs: readonly string[] = [
  '--no-sandbox',
  '--disable-gpu',
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--disable-background-networking',
  '--disable-component-update',
  '--autoplay-policy=no-user-gesture-required',
];
