// SPDX-License-Identifier: GPL-3.0-or-later
#include "time_stamp_file.h"

#include "path_bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

enum class eReadResult { read, missing, failed };

eReadResult readStampFile(const std::string& nativePath, QString& stamp, int& error)
{
    const int descriptor = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = errno;
        return error == ENOENT ? eReadResult::missing : eReadResult::failed;
    }
    // A stamp file holds one short line; anything much longer is not one.
    char buffer[64];
    ssize_t total = 0;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer + total, sizeof(buffer) - static_cast<size_t>(total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = errno;
            ::close(descriptor);
            return eReadResult::failed;
        }
        if (count == 0 || (total += count) == static_cast<ssize_t>(sizeof(buffer)))
            break;
    }
    ::close(descriptor);
    stamp = QString::fromLatin1(buffer, total).trimmed();
    return eReadResult::read;
}

// Writes the stamp into a new temporary file beside the target and links it to the target's
// name, which fails when the name exists: the file is complete whenever a reader sees it.
bool publishStampFile(const std::string& nativePath, const QString& stamp, bool& lost, int& error)
{
    lost = false;
    std::string temporary = nativePath + ".tmp-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    const std::string line = stamp.toStdString() + '\n';
    const bool written = ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size())
        && ::fsync(descriptor) == 0;
    if (!written)
        error = errno;
    ::fchmod(descriptor, 0644);
    ::close(descriptor);
    bool published = false;
    if (written) {
        if (::link(temporary.c_str(), nativePath.c_str()) == 0)
            published = true;
        else if (errno == EEXIST)
            lost = true;
        else
            error = errno;
    }
    ::unlink(temporary.c_str());
    return published;
}

} // namespace

bool isValidTimeStamp(const QString& text)
{
    if (text.size() != 12)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // The date and the time checked on their own and then as a local time, as parsing the text
    // by the pattern would (a time in the hour that summer time skips is no local time), without
    // the pattern parser, whose first use costs more than the rest of a small run's set-up.
    auto digits = [&](int from, int count) { return QStringView(text).mid(from, count).toInt(); };
    const QDate date(digits(0, 4), digits(4, 2), digits(6, 2));
    const QTime time(digits(8, 2), digits(10, 2));
    return date.isValid() && time.isValid() && QDateTime(date, time).isValid();
}

QString readOrCreateTimeStampFile(const QString& path, const QString& stampIfNew, QString& error, bool create)
{
    const std::string nativePath = pathToBytes(path).toStdString();
    QString stamp;
    int reason = 0;
    eReadResult result = readStampFile(nativePath, stamp, reason);
    if (result == eReadResult::missing && !create)
        return stampIfNew;
    if (result == eReadResult::missing) {
        // Kept beside the results, whose folder the first shard may still have to make.
        QDir().mkpath(QFileInfo(path).absolutePath());
        bool lost = false;
        if (publishStampFile(nativePath, stampIfNew, lost, reason))
            return stampIfNew;
        if (!lost) {
            error = path + QStringLiteral(": could not create the time stamp file: ") + systemReason(reason);
            return {};
        }
        // Another shard was first: its stamp is the run's.
        result = readStampFile(nativePath, stamp, reason);
    }
    if (result != eReadResult::read) {
        error = path + QStringLiteral(": could not read the time stamp file: ") + systemReason(reason);
        return {};
    }
    if (!isValidTimeStamp(stamp)) {
        error = path + QStringLiteral(": \"%1\" is not a time stamp as yyyyMMddhhmm").arg(stamp.left(40));
        return {};
    }
    return stamp;
}
