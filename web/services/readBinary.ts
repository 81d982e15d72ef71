/**
 * A binary file of the page's own origin. The desktop host's engine (Qt 6.4) refuses `fetch` on
 * its custom scheme — that needs a scheme flag which came with Qt 6.6 — while XMLHttpRequest reads
 * it, so a failed fetch is tried once more that way.
 */
export async function readBinary(url: string): Promise<ArrayBuffer> {
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
    return await response.arrayBuffer();
  } catch {
    return readWithXhr(url);
  }
}

function readWithXhr(url: string): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.responseType = 'arraybuffer';
    request.onload = () => {
      const ok = request.status === 200 || (request.status === 0 && request.response);
      if (ok) resolve(request.response as ArrayBuffer);
      else reject(new Error(`${url}: could not be read (status ${request.status})`));
    };
    request.onerror = () => reject(new Error(`${url}: could not be read`));
    request.send();
  });
}
