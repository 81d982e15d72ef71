#!/usr/bin/env python3
"""Sends numbered UDP datagrams to 127.0.0.1:PORT and receives them on that port, to see what a
shaper in between did: prints one JSON object with the count sent and, in order of arrival, each
received datagram's number and its delay in ms (send and receipt on the same monotonic clock)."""
import argparse
import json
import socket
import struct
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--count", type=int, required=True)
parser.add_argument("--interval-ms", type=float, default=2.0)
parser.add_argument("--linger-ms", type=float, default=1000.0, help="how long to wait after the last send")
parser.add_argument("--first", type=int, default=0, help="number of the first datagram")
args = parser.parse_args()

receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
receiver.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
receiver.bind(("127.0.0.1", args.port))
receiver.settimeout(0.05)
received = []
done = threading.Event()


def receive():
    while True:
        try:
            data = receiver.recv(64)
        except socket.timeout:
            if done.is_set():
                return
            continue
        now = time.monotonic_ns()
        seq, sent = struct.unpack("!qq", data[:16])
        received.append([seq, (now - sent) / 1e6])


thread = threading.Thread(target=receive)
thread.start()
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
start = time.monotonic()
for i in range(args.count):
    # Paced against the start, so a late wake-up does not stretch the whole run.
    pause = start + i * args.interval_ms / 1000 - time.monotonic()
    if pause > 0:
        time.sleep(pause)
    sender.sendto(struct.pack("!qq", args.first + i, time.monotonic_ns()), ("127.0.0.1", args.port))
time.sleep(args.linger_ms / 1000)
done.set()
thread.join()
print(json.dumps({"sent": args.count, "received": received}))
