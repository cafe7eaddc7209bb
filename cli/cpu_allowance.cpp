// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpu_allowance.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

// Derives a default thread count from two limits, the affinity mask and the cgroup v2 CPU quota,
// taking the smaller. defaultJobCount passes the text of /proc/self/cgroup to cgroupCpuLimit,
// which walks up the group path and has cpusFromCpuMax parse each cpu.max it can open. In the
// helpers 0 means no known limit, so a 0 must be tested for before values are compared.
unsigned cpusFromCpuMax(const QByteArray& text)
{
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.size() < 1 || fields[0] == "max" || fields[0].isEmpty())
        return 0;
    bool quotaOk = false;
    const qlonglong quota = fields[0].toLongLong(&quotaOk);
    // The period defaults to 100 ms when the file gives the quota alone.
    qlonglong period = 100000;
    bool periodOk = true;
    if (fields.size() >= 2)
        period = fields[1].toLongLong(&periodOk);
    if (!quotaOk || !periodOk || quota <= 0 || period <= 0)
        return 0;
    // A quota of 1.5 periods lets two threads run most of the time.
    const qlonglong cpus = (quota + period - 1) / period;
    // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2. The cap of 2^20 keeps the result
    // within unsigned.
    return static_cast<unsigned>(std::min<qlonglong>(cpus, 1 << 20));
}

namespace {

// The tightest limit of a group and its ancestors, each read by limitOf(group path).
template <typename tLimitOf> unsigned tightestOnTheWayUp(QString group, const tLimitOf& limitOf)
{
    unsigned limit = 0;
    // Every ancestor's quota applies as well; stop at the root.
    for (;;) {
        while (group.endsWith(QLatin1Char('/')))
            group.chop(1);
        if (group.contains(QLatin1String("..")))
            break;
        const unsigned cpus = limitOf(group);
        if (cpus != 0 && (limit == 0 || cpus < limit))
            limit = cpus;
        if (group.isEmpty())
            break;
        group.truncate(group.lastIndexOf(QLatin1Char('/')));
    }
    return limit;
}

QByteArray firstBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(256) : QByteArray();
}

} // namespace

unsigned cpusFromCfsQuota(const QByteArray& quotaText, const QByteArray& periodText)
{
    bool quotaOk = false;
    bool periodOk = false;
    const qlonglong quota = quotaText.trimmed().toLongLong(&quotaOk);
    const qlonglong period = periodText.trimmed().toLongLong(&periodOk);
    if (!quotaOk || !periodOk || quota <= 0 || period <= 0)
        return 0;
    return static_cast<unsigned>(std::min<qlonglong>((quota + period - 1) / period, 1 << 20));
}

unsigned cgroupV1CpuLimit(const QString& cpuRoot, const QByteArray& procSelfCgroup)
{
    // A v1 line is "N:controller,controller:/path"; the cpu controller may share its line.
    for (const QByteArray& line : procSelfCgroup.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3 || fields[0] == "0" || !fields[1].split(',').contains("cpu"))
            continue;
        const QString group = QString::fromLocal8Bit(line.mid(fields[0].size() + fields[1].size() + 2).trimmed());
        return tightestOnTheWayUp(group, [&](const QString& path) {
            return cpusFromCfsQuota(firstBytes(cpuRoot + path + QStringLiteral("/cpu.cfs_quota_us")),
                firstBytes(cpuRoot + path + QStringLiteral("/cpu.cfs_period_us")));
        });
    }
    return 0;
}

unsigned slurmTaskCpus(const char* value)
{
    if (!value)
        return 0;
    bool ok = false;
    const int cpus = QByteArray(value).trimmed().toInt(&ok);
    return ok && cpus > 0 ? static_cast<unsigned>(cpus) : 0;
}

unsigned cgroupCpuLimit(const QString& cgroupRoot, const QByteArray& procSelfCgroup)
{
    // The unified hierarchy is the line "0::/path".
    QByteArray groupPath;
    bool found = false;
    for (const QByteArray& line : procSelfCgroup.split('\n')) {
        if (line.startsWith("0::")) {
            groupPath = line.mid(3).trimmed();
            found = true;
            break;
        }
    }
    if (!found)
        return 0;
    // The root has no cpu.max.
    return tightestOnTheWayUp(QString::fromLocal8Bit(groupPath), [&](const QString& group) {
        return cpusFromCpuMax(firstBytes(cgroupRoot + group + QStringLiteral("/cpu.max")));
    });
}

unsigned affinityCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails when the kernel's mask is larger than cpu_set_t; 0 then makes defaultJobCount ask for
    // the hardware threads.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

unsigned defaultJobCount()
{
    unsigned jobs = affinityCpuCount();
    if (jobs == 0)
        jobs = std::thread::hardware_concurrency();
    auto tighten = [&jobs](unsigned limit) {
        if (limit != 0 && (jobs == 0 || limit < jobs))
            jobs = limit;
    };
    QFile self(QStringLiteral("/proc/self/cgroup"));
    if (self.open(QIODevice::ReadOnly)) {
        const QByteArray groups = self.readAll();
        tighten(cgroupCpuLimit(QStringLiteral("/sys/fs/cgroup"), groups));
        // Hosts that mount the v1 cpu controller by itself or together with cpuacct.
        for (const char* root : { "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu" }) {
            if (QFileInfo::exists(QLatin1String(root))) {
                tighten(cgroupV1CpuLimit(QLatin1String(root), groups));
                break;
            }
        }
    }
    // A Slurm job that is not bound to its CPUs (TaskPlugin=task/none) still says how many it has.
    if (std::getenv("SLURM_JOB_ID"))
        tighten(slurmTaskCpus(std::getenv("SLURM_CPUS_PER_TASK")));
    return std::max(1u, jobs);
}
