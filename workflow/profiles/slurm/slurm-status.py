#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Snakemake's cluster status for one Slurm job: prints running, success or failed.
# Asks the accounting (sacct) first, which knows finished jobs for as long as they are kept; on a
# cluster without accounting it asks the controller (scontrol), which knows a job until MinJobAge
# after its end.
import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "REQUEUE_HOLD",
           "REQUEUE_FED", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED", "RESV_DEL_HOLD"}


def verdict(state):
    state = state.split()[0].rstrip("+") if state.strip() else ""
    if state == "COMPLETED":
        return "success"
    if state in RUNNING:
        return "running"
    return "failed" if state else None


def from_sacct(job):
    try:
        result = subprocess.run(["sacct", "-X", "-P", "-n", "-j", job, "-o", "State"], capture_output=True,
                                text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if result.returncode != 0:
        return None
    states = [line for line in result.stdout.splitlines() if line.strip()]
    return verdict(states[0]) if states else None


def from_scontrol(job):
    """The controller's view; "unknown" when it answered that there is no such job."""
    try:
        result = subprocess.run(["scontrol", "-o", "show", "job", job], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if result.returncode != 0:
        return "unknown" if "Invalid job id" in result.stderr else None
    for field in result.stdout.split():
        if field.startswith("JobState="):
            return verdict(field[len("JobState="):])
    return None


def main():
    job = sys.argv[1]
    state = from_sacct(job) or from_scontrol(job)
    if state == "unknown":
        # Gone from both: its record has aged out, so it ended long ago without being seen.
        state = "failed"
    # Neither could be asked (a controller restart): ask again at the next poll.
    print(state or "running")


if __name__ == "__main__":
    main()
