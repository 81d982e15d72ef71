export interface SseEvent {
  event: string;
  data: string;
}

/**
 * Opens the world stream the way the client does (fetch with a bearer header) and collects
 * events and comment lines until `until` says stop.
 */
export async function readStream(
  url: string,
  token: string,
  until: (events: SseEvent[], comments: string[]) => boolean,
): Promise<{ events: SseEvent[]; comments: string[]; contentType: string | null }> {
  const controller = new AbortController();
  const res = await fetch(url, {
    headers: { Authorization: `Bearer ${token}`, Accept: 'text/event-stream' },
    signal: controller.signal,
  });
  if (res.status !== 200 || !res.body) throw new Error(`world stream HTTP ${res.status}`);
  const events: SseEvent[] = [];
  const comments: string[] = [];
  const decoder = new TextDecoder();
  let buffer = '';
  let event = 'message';
  let data: string[] = [];
  const reader = res.body.getReader();
  try {
    while (!until(events, comments)) {
      const { value, done } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      const lines = buffer.split('\n');
      buffer = lines.pop() ?? '';
      for (const line of lines) {
        if (line === '') {
          if (data.length) events.push({ event, data: data.join('\n') });
          event = 'message';
          data = [];
        } else if (line.startsWith(':')) comments.push(line);
        else if (line.startsWith('event:')) event = line.slice(6).trim();
        else if (line.startsWith('data:')) data.push(line.slice(5).trimStart());
      }
    }
  } finally {
    controller.abort();
  }
  return { events, comments, contentType: res.headers.get('content-type') };
}
