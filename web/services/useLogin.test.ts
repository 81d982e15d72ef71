// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getStoredToken } from './api';
import { useLogin } from './useLogin';

let polls = 0;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  polls = 0;
  vi.spyOn(window, 'open').mockReturnValue(null);
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      if (url.endsWith('/auth/device/code')) {
        return new Response(
          '{"device_code":"dc","user_code":"UC-1","verification_uri_complete":"https://s/l","interval":2}',
        );
      }
      polls++;
      return new Response(
        polls < 2
          ? '{"status":"pending"}'
          : '{"status":"approved","token":"tok","user":{"steam_id":"9"}}',
      );
    }),
  );
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('useLogin', () => {
  it('shows the code while waiting and hands over the approved user', async () => {
    const onUser = vi.fn();
    const { result } = renderHook(() => useLogin(onUser));
    expect(result.current.state).toEqual({ kind: 'idle' });
    await act(async () => {
      result.current.startLogin();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(result.current.state).toEqual({
      kind: 'waiting',
      userCode: 'UC-1',
      verifyUrl: 'https://s/l',
    });
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(onUser).toHaveBeenCalledWith({ steam_id: '9' });
    expect(getStoredToken()).toBe('tok');
    expect(result.current.state).toEqual({ kind: 'idle' });
  });

  it('stops polling when the component goes away', async () => {
    const onUser = vi.fn();
    const { result, unmount } = renderHook(() => useLogin(onUser));
    await act(async () => {
      result.current.startLogin();
      await vi.advanceTimersByTimeAsync(0);
    });
    unmount();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(polls).toBe(0);
    expect(onUser).not.toHaveBeenCalled();
  });

  it('always calls the latest onUser', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const { result, rerender } = renderHook(({ cb }) => useLogin(cb), {
      initialProps: { cb: first },
    });
    rerender({ cb: second });
    await act(async () => {
      result.current.startLogin();
      await vi.advanceTimersByTimeAsync(4000);
    });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
