#!/usr/bin/env python3
"""Runs a command while other sockets hold half the ephemeral ports on 127.0.0.2-5.

    tests/scripts/crowded_loopback.py COMMAND [ARG...]

Stands for the other programs that share a loopback with the tests (another test's fake LAN
among them): on each of 127.0.0.2, .3, .4 and .5 it takes a different random half of the
system's ephemeral port range, listening on half of those ports and only bound on the rest,
then runs COMMAND and ends with its status. One holding process per address keeps each under
the open-file limit. Run it in a loopback of its own (scripts/loopback-only.sh), so that the
ports it takes are not taken from anyone else on the machine.
"""
import os
import random
import resource
import socket
import subprocess
import sys

HOSTS = ["127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"]


def ephemeral_range():
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low, high = (int(x) for x in f.read().split())
    return low, high


def hold(host, ready):
    """Takes half the ports on host, says how many it got, then waits to be ended."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    low, high = ephemeral_range()
    ports = list(range(low, high + 1))
    chosen = random.Random(host).sample(ports, len(ports) // 2)
    held = []
    listening = 0
    for i, port in enumerate(chosen):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind((host, port))
            if i % 2 == 0:
                s.listen(1)
                listening += 1
        except OSError:
            s.close()
            continue
        held.append(s)
    os.write(ready, f"{host}: {len(held)} of {len(ports)} ports held, {listening} listening\n".encode())
    os.close(ready)
    signal_wait()


def signal_wait():
    import signal
    signal.sigwait({signal.SIGTERM})
    os._exit(0)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    import signal
    holders = []
    for host in HOSTS:
        r, w = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(r)
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
            hold(host, w)
        os.close(w)
        with os.fdopen(r) as report:
            sys.stderr.write("crowded_loopback: " + report.read())
        holders.append(pid)
    try:
        return subprocess.call(sys.argv[1:])
    finally:
        for pid in holders:
            os.kill(pid, signal.SIGTERM)
            os.waitpid(pid, 0)


if __name__ == "__main__":
    sys.exit(main())
