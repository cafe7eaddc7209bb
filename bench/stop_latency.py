#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# How long a run takes to end after Stop, at every stage of one large input: the run is started,
# sent SIGINT (the batch tool's Stop, the same request the window's Stop button makes) at a
# share of its uninterrupted time, and timed until the process has exited.
# Usage: bench/stop_latency.py RUNS COMMAND...   prints one line per share, then the largest.
import signal
import subprocess
import sys
import time

runs = int(sys.argv[1])
command = sys.argv[2:]


def run_until(stop_after):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if stop_after is None:
        process.wait()
        return time.monotonic() - started, None
    # Polled rather than slept through, so that a run shorter than the delay is seen to end.
    while time.monotonic() - started < stop_after:
        if process.poll() is not None:
            return time.monotonic() - started, None
        time.sleep(0.002)
    stopped = time.monotonic()
    process.send_signal(signal.SIGINT)
    process.wait()
    return time.monotonic() - started, time.monotonic() - stopped


whole = sorted(run_until(None)[0] for _ in range(runs))[runs // 2]
print(f"  uninterrupted run {whole:.2f} s; Stop sent at a share of it, time until the process ended:")
worst = 0.0
for share in (0.05, 0.15, 0.3, 0.5, 0.7, 0.85, 0.95):
    latencies = sorted(l for l in (run_until(share * whole)[1] for _ in range(runs)) if l is not None)
    if not latencies:
        print(f"  at {share:4.0%} ({share * whole:5.2f} s): the run had ended")
        continue
    median = latencies[len(latencies) // 2]
    worst = max(worst, latencies[-1])
    print(f"  at {share:4.0%} ({share * whole:5.2f} s): median {median * 1000:6.0f} ms, largest {latencies[-1] * 1000:6.0f} ms")
print(f"  largest latency {worst * 1000:.0f} ms   goal: < 1000 ms")
