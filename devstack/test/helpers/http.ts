/** Small fetch wrappers for contract tests against a running dev backend. */
export const baseUrl = (process.env.DEVSTACK_URL ?? 'http://127.0.0.1:8080').replace(/\/$/, '');

export interface Answer {
  status: number;
  body: Record<string, unknown>;
  headers: Headers;
}

export async function call(
  method: string,
  path: string,
  options: { json?: unknown; raw?: string; token?: string; headers?: Record<string, string> } = {},
  base = baseUrl,
): Promise<Answer> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.token !== undefined) headers.Authorization = `Bearer ${options.token}`;
  let body: string | undefined = options.raw;
  if (options.json !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(options.json);
  }
  const res = await fetch(base + path, { method, headers, body });
  const text = await res.text();
  let parsed: Record<string, unknown>;
  try {
    parsed = text === '' ? {} : (JSON.parse(text) as Record<string, unknown>);
  } catch {
    parsed = { text };
  }
  return { status: res.status, body: parsed, headers: res.headers };
}

/** Runs the whole device-code login through the control API; returns the client token. */
export async function signIn(
  name: string,
  base = baseUrl,
): Promise<{ token: string; user: { steam_id: string; persona_name: string } }> {
  const code = await call('POST', '/auth/device/code', {}, base);
  await call('POST', '/control/approve', { json: { name, user_code: code.body.user_code } }, base);
  const poll = await call(
    'POST',
    '/auth/device/poll',
    { json: { device_code: code.body.device_code } },
    base,
  );
  if (poll.body.status !== 'approved')
    throw new Error(`sign-in failed: ${JSON.stringify(poll.body)}`);
  return poll.body as unknown as {
    token: string;
    user: { steam_id: string; persona_name: string };
  };
}
