/** Self-update: the banner, the updater's state and its texts. */
export { DownloadLink } from './DownloadLink';
export { UpdateBanner } from './UpdateBanner';
export { updateStatusText, type UpdateStatus } from './updateStatus';
export { useUpdater } from './useUpdater';
