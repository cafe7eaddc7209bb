// SPDX-License-Identifier: GPL-3.0-or-later
// How many CPUs this process may use: its CPU affinity (taskset, Slurm's task binding), the
// quota of its control group (cgroup v2 cpu.max, cgroup v1 cpu.cfs_quota_us: containers,
// systemd slices, Slurm's cgroup plugin) and the CPUs of its Slurm task (SLURM_CPUS_PER_TASK,
// which holds where the cluster binds nothing), not the number of hardware threads of the
// machine.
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

// CPUs granted by a cgroup v1 quota and period (cpu.cfs_quota_us, cpu.cfs_period_us), rounded
// up; 0 for no limit (a quota of -1) or an unreadable text.
unsigned cpusFromCfsQuota(const QByteArray& quotaText, const QByteArray& periodText);

// The smallest cgroup v1 CPU quota on the way from the process's group in the cpu controller's
// hierarchy, mounted at cpuRoot (/sys/fs/cgroup/cpu,cpuacct), up to its root; procSelfCgroup is
// the text of /proc/self/cgroup. 0 when no group sets a limit or there is no cpu controller line.
unsigned cgroupV1CpuLimit(const QString& cpuRoot, const QByteArray& procSelfCgroup);

// The CPUs of a Slurm task from the text of SLURM_CPUS_PER_TASK; 0 when unset or not a number.
unsigned slurmTaskCpus(const char* value);

// CPUs in the affinity mask of the process; 0 when it cannot be read.
unsigned affinityCpuCount();

// The default number of threads: the smallest of the affinity, the cgroup limits and the Slurm
// task's CPUs, else the hardware threads, at least 1.
unsigned defaultJobCount();
