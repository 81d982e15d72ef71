import config from '../config/deployment.json';

/** Build-time deployment settings, shared with the desktop host's build. */
export const apiBaseUrl: string = config.apiBaseUrl;
export const siteBaseUrl: string = config.siteBaseUrl;
