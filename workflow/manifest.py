#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# OUTDIR/manifest.tsv and OUTDIR/failed.fls from the state of the results, not from the last run:
# every input of the list, in list order, is done (all its result files exist), failed (they do
# not, and its latest attempt failed: the reason is that attempt's) or missing (they do not, and
# no attempt failed since: never reached, stopped, or results deleted since).
#
#   manifest.py build OUTDIR STATE   STATE: the status file of a dry run over the whole list
#                                    (zelkon-batch ... --skip-existing --dry-run --status-file STATE)
#   manifest.py update OUTDIR STATUS after a retry: its entries' rows take the retry's outcome
#
# The attempts are the status files under OUTDIR/status, oldest first, so the latest row of an
# entry wins; only failed rows are kept in memory, whatever the length of the list.
import glob
import os
import re
import sys

HEADER = b"path\tstatus\treason\n"


def unescape(field):
    """Undoes the status file's escapes of backslash, tab, line feed and carriage return."""
    return re.sub(rb"\\(.)", lambda m: {b"t": b"\t", b"n": b"\n", b"r": b"\r"}.get(m.group(1), m.group(1)), field)


def escape(field):
    return field.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n").replace(b"\r", b"\\r")


def status_rows(path):
    """(path, status, reason) of every row of a status file, the path unescaped."""
    with open(path, "rb") as handle:
        next(handle, None)
        for line in handle:
            fields = line.rstrip(b"\n").split(b"\t")
            if len(fields) == 5 and not line.startswith(b"# "):
                yield unescape(fields[0]), fields[1], fields[2]


class Writer:
    """manifest.tsv and failed.fls under temporary names, renamed over the old ones when whole."""

    def __init__(self, outdir):
        self.paths = [os.path.join(outdir, "manifest.tsv"), os.path.join(outdir, "failed.fls")]
        self.manifest = open(self.paths[0] + ".part", "wb")
        self.failed = open(self.paths[1] + ".part", "wb")
        self.manifest.write(HEADER)
        self.counts = {}

    def add(self, path, status, reason):
        self.counts[status] = self.counts.get(status, 0) + 1
        self.manifest.write(escape(path) + b"\t" + status + b"\t" + reason + b"\n")
        if status == b"failed" and b"\n" not in path and b"\r" not in path:
            self.failed.write(path + b"\n")

    def close(self):
        for handle, path in ((self.manifest, self.paths[0]), (self.failed, self.paths[1])):
            handle.flush()
            os.fsync(handle.fileno())
            handle.close()
            os.replace(path + ".part", path)
        print(", ".join(f"{count} {status.decode()}" for status, count in sorted(self.counts.items())))


def build(outdir, state):
    attempts = sorted((p for p in glob.glob(os.path.join(outdir, "status", "*.tsv")) if os.path.abspath(p) !=
                       os.path.abspath(state)), key=os.path.getmtime)
    failures = {}
    for attempt in attempts:
        for path, status, reason in status_rows(attempt):
            if status == b"failed":
                failures[path] = reason
            elif status in (b"ok", b"skipped"):
                failures.pop(path, None)
    writer = Writer(outdir)
    for path, status, reason in status_rows(state):
        if status == b"skipped":
            writer.add(path, b"done", b"")
        elif path in failures:
            writer.add(path, b"failed", failures[path])
        else:
            writer.add(path, b"missing", b"no results")
    writer.close()


def update(outdir, status):
    outcome = {path: (state, reason) for path, state, reason in status_rows(status)}
    with open(os.path.join(outdir, "manifest.tsv"), "rb") as handle:
        rows = handle.read().split(b"\n")[1:]
    writer = Writer(outdir)
    for row in rows:
        fields = row.split(b"\t")
        if len(fields) != 3:
            continue
        path = unescape(fields[0])
        state, reason = outcome.get(path, (None, None))
        if state in (b"ok", b"skipped"):
            writer.add(path, b"done", b"")
        elif state == b"failed":
            writer.add(path, b"failed", reason)
        else:
            writer.add(path, fields[1], fields[2])
    writer.close()


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("build", "update"):
        sys.exit("usage: manifest.py build OUTDIR STATE | update OUTDIR STATUS")
    (build if sys.argv[1] == "build" else update)(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
