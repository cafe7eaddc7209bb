#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A single-node Slurm on 127.0.0.1 for trying the cluster recipes and for the tests: munge,
# slurmctld and slurmd, every file of theirs under one state folder.
#   scripts/slurm-local.sh start [STATE_DIR]   prints the SLURM_CONF line to export
#   scripts/slurm-local.sh stop  [STATE_DIR]   stops the daemons by the PIDs it started
# STATE_DIR defaults to $ZELKON_SLURM_DIR, else /tmp/zelkon-slurm. Needs root (the daemons
# switch users) and the Debian packages slurm-wlm and munge.
#
# Each instance takes two free ports of its own (not Slurm's 6817 and 6818), so that it runs
# beside a Slurm of the machine and beside other instances in other state folders; a second
# start in the same folder is refused while the first runs. Tasks are bound to the CPUs they are
# given (task/affinity), so that a job's programs see its allocation.
set -euo pipefail

command=${1:-}
state=${2:-${ZELKON_SLURM_DIR:-/tmp/zelkon-slurm}}
conf=$state/slurm.conf

fail() {
    echo "slurm-local: $*" >&2
    exit 1
}

# Whether the process of a PID file is alive and one of this folder's (a PID may have been
# reused by another program since).
own_pid() {
    local file=$1 pid
    [ -s "$file" ] || return 1
    pid=$(cat "$file")
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$state/" || return 1
}

stop_pid_file() {
    local file=$1 pid
    [ -s "$file" ] || return 0
    pid=$(cat "$file")
    if own_pid "$file"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$file"
}

stop() {
    stop_pid_file "$state/slurmd.pid"
    stop_pid_file "$state/slurmctld.pid"
    stop_pid_file "$state/munge/munged.pid"
}

# Prints the last lines of a daemon's log to say why it did not come up.
explain() {
    local name=$1 log=$2
    echo "slurm-local: $name did not start" >&2
    [ -f "$log" ] && tail -n 15 "$log" | sed "s/^/  $name: /" >&2
    return 0
}

start() {
    [ "$(id -u)" -eq 0 ] || fail "needs root: munged runs as the munge user and slurmd as root"
    for tool in munged slurmctld slurmd sinfo sbatch; do
        command -v "$tool" > /dev/null || fail "$tool not found (Debian packages slurm-wlm and munge)"
    done
    id munge > /dev/null 2>&1 || fail "no munge user (Debian package munge)"
    local running
    for running in "$state/slurmctld.pid" "$state/slurmd.pid" "$state/munge/munged.pid"; do
        own_pid "$running" && fail "a Slurm of $state is running already (PID $(cat "$running")): stop it first with $0 stop $state"
    done
    stop
    mkdir -p "$state/munge" "$state/state" "$state/spool" "$state/log"
    chmod 0711 "$state"
    # munged refuses a socket folder that others cannot traverse.
    chown munge:munge "$state/munge"
    chmod 0711 "$state/munge"
    runuser -u munge -- test -x "$state/munge" ||
        fail "the munge user cannot reach $state/munge: every folder above it needs execute permission for others"
    local key=/etc/munge/munge.key
    if [ ! -r "$key" ]; then
        key=$state/munge/munge.key
        [ -f "$key" ] || mungekey --create --keyfile "$key"
        chown munge:munge "$key"
        chmod 0400 "$key"
    fi
    local socket=$state/munge/munge.socket.2
    if ! runuser -u munge -- munged --socket="$socket" --pid-file="$state/munge/munged.pid" \
        --log-file="$state/munge/munged.log" --seed-file="$state/munge/munged.seed" --key-file="$key"; then
        explain munged "$state/munge/munged.log"
        fail "munged could not start"
    fi

    # The node as slurmd sees the hardware: its CPUs and memory.
    local cpus memory
    cpus=$(slurmd -C | sed -n 's/.* CPUs=\([0-9]*\).*/\1/p' | head -n 1)
    memory=$(slurmd -C | sed -n 's/.* RealMemory=\([0-9]*\).*/\1/p' | head -n 1)
    [ -n "$cpus" ] || cpus=$(nproc --all)
    [ -n "$memory" ] || memory=$(($(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024))
    # Two ports that nothing listens on now; slurmctld's log tells if one was taken meanwhile.
    local ports controller_port node_port
    ports=$(/usr/bin/python3 -c 'import socket
found = []
for _ in range(2):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    found.append(s)
print(" ".join(str(s.getsockname()[1]) for s in found))') || fail "no free ports on 127.0.0.1"
    read -r controller_port node_port <<< "$ports"
    cat > "$conf" <<CONF
ClusterName=zelkon-local
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$state/state
SlurmdSpoolDir=$state/spool
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$state/log/jobcomp.txt
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$conf
    if ! slurmctld -f "$conf"; then
        explain slurmctld "$state/log/slurmctld.log"
        stop
        fail "slurmctld could not start"
    fi
    if ! slurmd -f "$conf" -N localhost; then
        explain slurmd "$state/log/slurmd.log"
        stop
        fail "slurmd could not start"
    fi
    for _ in $(seq 60); do
        # A daemon that forked and then died (a port taken meanwhile) leaves only its log.
        for daemon in slurmctld slurmd; do
            if ! own_pid "$state/$daemon.pid" && [ -s "$state/$daemon.pid" ]; then
                explain "$daemon" "$state/log/$daemon.log"
                stop
                fail "$daemon ended after it started"
            fi
        done
        if sinfo -h -o '%T' 2> /dev/null | grep -qE '^(idle|mixed|allocated)' && own_pid "$state/slurmctld.pid" \
            && own_pid "$state/slurmd.pid"; then
            echo "export SLURM_CONF=$conf"
            return 0
        fi
        sleep 0.5
    done
    explain slurmctld "$state/log/slurmctld.log"
    explain slurmd "$state/log/slurmd.log"
    stop
    fail "the node did not become idle within 30 s"
}

case "$command" in
    start) start ;;
    stop) stop ;;
    *)
        echo "usage: $0 start|stop [STATE_DIR]" >&2
        exit 2
        ;;
esac
