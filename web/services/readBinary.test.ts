import { afterEach, describe, expect, it, vi } from 'vitest';
import { readBinary } from './readBinary';

const bytes = new Uint8Array([0, 97, 115, 109]).buffer;

/** An XMLHttpRequest stand-in that answers every request with `status` and `response`. */
function fakeXhr(status: number, response: ArrayBuffer | null) {
  const opened: string[] = [];
  class Xhr {
    status = 0;
    response: ArrayBuffer | null = null;
    responseType = '';
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    open(_method: string, url: string) {
      opened.push(url);
    }
    send() {
      this.status = status;
      this.response = response;
      queueMicrotask(() => (status < 0 ? this.onerror?.() : this.onload?.()));
    }
  }
  vi.stubGlobal('XMLHttpRequest', Xhr);
  return opened;
}

afterEach(() => vi.unstubAllGlobals());

describe('readBinary', () => {
  it('takes what fetch reads and asks nobody else', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(bytes)),
    );
    const opened = fakeXhr(200, null);
    expect(new Uint8Array(await readBinary('/a.wasm'))).toEqual(new Uint8Array(bytes));
    expect(opened).toEqual([]);
  });

  it.each<[string, () => Promise<Response>]>([
    ['fetch refuses the scheme', async () => Promise.reject(new TypeError('Failed to fetch'))],
    ['fetch answers with an error', async () => new Response(null, { status: 404 })],
  ])('reads with XMLHttpRequest when %s', async (_name, answer) => {
    vi.stubGlobal('fetch', vi.fn(answer));
    const opened = fakeXhr(200, bytes);
    expect(await readBinary('/a.wasm')).toBe(bytes);
    expect(opened).toEqual(['/a.wasm']);
  });

  it.each<[string, number, ArrayBuffer | null]>([
    ['an error status', 404, null],
    ['a network error', -1, null],
  ])('fails with the file named when both ways fail (%s)', async (_name, status, response) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))),
    );
    fakeXhr(status, response);
    await expect(readBinary('/a.wasm')).rejects.toThrow('/a.wasm');
  });
});
