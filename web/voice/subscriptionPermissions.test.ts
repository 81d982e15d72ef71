import { describe, expect, it } from 'vitest';
import { SubscriptionPermissions, type PermissionTarget } from './subscriptionPermissions';

function recorder() {
  const calls: [boolean, string[]][] = [];
  const target: PermissionTarget = {
    setTrackSubscriptionPermissions(all, perms = []) {
      expect(perms.every((p) => p.allowAll === true)).toBe(true);
      calls.push([all, perms.map((p) => p.participantIdentity ?? '?')]);
    },
  };
  return { calls, permissions: new SubscriptionPermissions(() => target) };
}

describe('SubscriptionPermissions', () => {
  it('allows exactly the members and tells the server only when the set changes', () => {
    const { calls, permissions } = recorder();
    permissions.apply(new Set());
    permissions.apply(new Set());
    permissions.apply(new Set(['a', 'b']));
    permissions.apply(new Set(['b', 'a']));
    permissions.apply(new Set(['b', 'c']));
    permissions.apply(new Set(['b']));
    permissions.apply(new Set());
    expect(calls).toEqual([
      [false, []],
      [false, ['a', 'b']],
      [false, ['b', 'c']],
      [false, ['b']],
      [false, []],
    ]);
  });

  it('send repeats the current set; the caller may change its set afterwards', () => {
    const { calls, permissions } = recorder();
    const members = new Set(['a']);
    permissions.send(members);
    permissions.send(members);
    members.add('b');
    permissions.apply(members);
    expect(calls).toEqual([
      [false, ['a']],
      [false, ['a']],
      [false, ['a', 'b']],
    ]);
  });
});
