import { execFileSync } from 'node:child_process';

/**
 * Gives both ends of the test namespace's veth pair (scripts/netns-run.sh: nsv0/nsv1, normally
 * 10.231.0.1/.2) new addresses and moves the default route with them, as a new DHCP lease or a
 * VPN coming up would. Needs root inside that namespace.
 */
export function readdress(first: string, second: string): void {
  const ip = (...args: string[]) => execFileSync('ip', args, { stdio: 'ignore' });
  ip('addr', 'flush', 'dev', 'nsv0');
  ip('addr', 'flush', 'dev', 'nsv1');
  ip('addr', 'add', `${first}/24`, 'dev', 'nsv0');
  ip('addr', 'add', `${second}/24`, 'dev', 'nsv1');
  ip('route', 'replace', 'default', 'via', second, 'dev', 'nsv0');
}

/** The namespace's own addresses, as scripts/netns-run.sh set them. */
export function restoreAddresses(): void {
  readdress('10.231.0.1', '10.231.0.2');
}
