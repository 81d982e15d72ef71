import type { UpdateMetadata } from './commands';
import { Channel, invoke, Resource } from './core';

/** What the page may ask for; headers, proxy and downgrades are the host's own settings. */
export interface CheckOptions {
  timeout?: number;
  target?: string;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** An update the host found; its methods act on the host-side handle `rid`. */
export class Update extends Resource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string;
  readonly body?: string;
  readonly rawJson: Record<string, unknown>;
  /** False when this build of the host cannot install updates (it says so with the offer). */
  readonly installable: boolean;
  readonly #options: CheckOptions;

  constructor(metadata: UpdateMetadata, options: CheckOptions) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
    this.installable = metadata.installable !== false;
    this.#options = options;
  }

  async download(onEvent?: (event: DownloadEvent) => void): Promise<Resource> {
    const rid = await invoke('plugin:updater|download', {
      onEvent: new Channel<DownloadEvent>(onEvent),
      rid: this.rid,
      ...this.#options,
    });
    return new Resource(rid);
  }

  async install(bytes: Resource): Promise<void> {
    await invoke('plugin:updater|install', { updateRid: this.rid, bytesRid: bytes.rid });
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await invoke('plugin:updater|download_and_install', {
      onEvent: new Channel<DownloadEvent>(onEvent),
      rid: this.rid,
      ...this.#options,
    });
  }
}

/** Asks the host's update service for a newer release; null when there is none. */
export async function check(options: CheckOptions = {}): Promise<Update | null> {
  const metadata = await invoke('plugin:updater|check', { ...options });
  return metadata ? new Update(metadata, options) : null;
}
