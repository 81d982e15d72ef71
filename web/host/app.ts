import { invoke } from './core';

/** The host's application version ("0.1.7"). */
export function getVersion(): Promise<string> {
  return invoke('plugin:app|version');
}
