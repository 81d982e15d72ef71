/** Disconnects audio nodes, ignoring nodes that are already gone. */
export function disconnectQuietly(...nodes: (AudioNode | null | undefined)[]): void {
  for (const node of nodes) {
    try {
      node?.disconnect();
    } catch {
      // already disconnected
    }
  }
}
