/** The application shell: all state and operations behind the screen. */
export { defaultShellDeps, type ShellDeps } from './deps';
export { DEVICE_TEXTS, type DeviceRole } from './useDeviceFallback';
export { useShell, type Shell } from './useShell';
