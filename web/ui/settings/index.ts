/** The settings sheet, the device choice it shares with the wizard, and its modal behaviour. */
export { DeviceSelect } from './DeviceSelect';
export { SettingsSheet, type SettingsSheetProps } from './SettingsSheet';
export { useDeviceLists } from './useDeviceLists';
export { useModalDialog } from './useModalDialog';
