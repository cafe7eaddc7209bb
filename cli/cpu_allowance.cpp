// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpu_allowance.h"

#include <QFile>
#include <QList>

#include <sched.h>

#include <algorithm>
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
    unsigned limit = 0;
    QString group = QString::fromLocal8Bit(groupPath);
    // Every ancestor's quota applies as well; stop at the root, which has no cpu.max.
    for (;;) {
        // For "/a/b" the walk tries /a/b/cpu.max, /a/cpu.max and /cpu.max under cgroupRoot.
        // Stripping slashes turns "/" into the empty string that ends the loop.
        while (group.endsWith(QLatin1Char('/')))
            group.chop(1);
        // A ".." could lead out of cgroupRoot, so the walk ends with the limit found so far.
        if (group.contains(QLatin1String("..")))
            break;
        QFile file(cgroupRoot + group + QStringLiteral("/cpu.max"));
        if (file.open(QIODevice::ReadOnly)) {
            const unsigned cpus = cpusFromCpuMax(file.read(256));
            if (cpus != 0 && (limit == 0 || cpus < limit))
                limit = cpus;
        }
        if (group.isEmpty())
            break;
        group.truncate(group.lastIndexOf(QLatin1Char('/')));
    }
    return limit;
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
    QFile self(QStringLiteral("/proc/self/cgroup"));
    if (self.open(QIODevice::ReadOnly)) {
        const unsigned quota = cgroupCpuLimit(QStringLiteral("/sys/fs/cgroup"), self.readAll());
        // jobs can still be 0 here, as hardware_concurrency may return 0; the quota is then taken
        // as it is.
        if (quota != 0 && (jobs == 0 || quota < jobs))
            jobs = quota;
    }
    return std::max(1u, jobs);
}
