import config from '../config/deployment.json';

/** Build-time deployment settings, shared with the desktop host's build. */
export const apiBaseUrl: string = config.apiBaseUrl;
export const siteBaseUrl: string = config.siteBaseUrl;
/** The community's download page, for systems on which the client cannot install an update. */
export const downloadPageUrl: string = config.downloadPageUrl;
/** Every address the deployment names: backend, site and what the page may connect to. */
export const deploymentAddresses: readonly string[] = [
  config.apiBaseUrl,
  config.siteBaseUrl,
  ...config.connectSrc,
];
