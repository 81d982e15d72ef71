// Generated from the host's command table (host/core/include/brakmoor/command_table.h) by
// build/host/core/command_table_ts; core_tests fails while this file differs. Do not edit.

/** Where a page event goes: every listener, or the listeners of one window label. */
export type HostEventTarget = { kind: 'Any' } | { kind: 'AnyLabel'; label: string };

/** A channel as it travels to the host (core.ts Channel serialises to this). */
export type ChannelRef = { toJSON(): { __channel: number } };

/** What the update check resolves with when a newer release exists. */
export type UpdateMetadata = {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson: Record<string, unknown>;
  installable?: boolean;
};

/** Every host command with the shape of its arguments and of its result. */
export type HostCommands = {
  'set_ptt_passthrough': {
    args: { shortcut: string };
    result: null;
  };
  'clear_ptt_passthrough': {
    args: Record<string, never>;
    result: null;
  };
  'set_whisper_passthrough': {
    args: { shortcut: string };
    result: null;
  };
  'clear_whisper_passthrough': {
    args: Record<string, never>;
    result: null;
  };
  'set_tray_state': {
    args: { state: 'disconnected' | 'connected' | 'talking'; muted?: boolean; closeToTray?: boolean };
    result: null;
  };
  'plugin:app|version': {
    args: Record<string, never>;
    result: string;
  };
  'plugin:event|listen': {
    args: { event: string; target: HostEventTarget; handler: number };
    result: number;
  };
  'plugin:event|unlisten': {
    args: { event: string; eventId: number };
    result: null;
  };
  'plugin:event|emit': {
    args: { event: string; payload?: unknown };
    result: null;
  };
  'plugin:event|emit_to': {
    args: { event: string; target: HostEventTarget; payload?: unknown };
    result: null;
  };
  'plugin:opener|open_url': {
    args: { url: string; with?: string };
    result: null;
  };
  'plugin:updater|check': {
    args: { timeout?: number; target?: string };
    result: UpdateMetadata | null;
  };
  'plugin:updater|download': {
    args: { onEvent: ChannelRef; rid: number; timeout?: number; target?: string };
    result: number;
  };
  'plugin:updater|install': {
    args: { updateRid: number; bytesRid: number };
    result: null;
  };
  'plugin:updater|download_and_install': {
    args: { onEvent: ChannelRef; rid: number; timeout?: number; target?: string };
    result: null;
  };
  'plugin:process|exit': {
    args: { code?: number };
    result: null;
  };
  'plugin:process|restart': {
    args: Record<string, never>;
    result: null;
  };
  'plugin:resources|close': {
    args: { rid: number };
    result: null;
  };
};

export type HostCommandName = keyof HostCommands;
