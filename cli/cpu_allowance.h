// SPDX-License-Identifier: GPL-3.0-or-later
// How many CPUs this process may use: its CPU affinity (taskset, Slurm's task binding) and the
// quota of its control group (cgroup v2 cpu.max: containers, systemd slices, Slurm's cgroup
// plugin), not the number of hardware threads of the machine.
#pragma once

#include <QByteArray>
#include <QString>

// CPUs granted by the text of a cpu.max file ("max 100000" or "<quota> <period>" in
// microseconds), rounded up; 0 when it sets no limit or cannot be read.
unsigned cpusFromCpuMax(const QByteArray& text);

// The smallest cpu.max limit on the way from the process's own group up to the root of the
// unified hierarchy mounted at cgroupRoot; procSelfCgroup is the text of /proc/self/cgroup.
// 0 when no group on the way sets a limit (or there is no cgroup v2 entry).
unsigned cgroupCpuLimit(const QString& cgroupRoot, const QByteArray& procSelfCgroup);

// CPUs in the affinity mask of the process; 0 when it cannot be read.
unsigned affinityCpuCount();

// The default number of threads: the smaller of the affinity and the cgroup limit, else the
// hardware threads, at least 1.
unsigned defaultJobCount();
