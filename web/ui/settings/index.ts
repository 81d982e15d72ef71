/** The settings sheet and the device choice it shares with the wizard. */
export { DeviceSelect } from './DeviceSelect';
export { SettingsSheet, type SettingsSheetProps } from './SettingsSheet';
export { useDeviceLists, useRefreshedChoices } from './useDeviceLists';
