// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_list.h"

#include "path_bytes.h"

#include <QByteArray>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

QString entryText(QByteArray bytes)
{
    while (bytes.endsWith('\r'))
        bytes.chop(1);
    // A line that is not UTF-8 is a name's own bytes when the file system holds that name (a
    // list made with ls or find); otherwise it is the window's Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (::access(bytes.constData(), F_OK) == 0)
        return pathFromBytes(bytes);
    return QString::fromLatin1(bytes);
}

bool isBlank(const char* begin, const char* end)
{
    for (; begin != end; ++begin) {
        if (!std::isspace(static_cast<unsigned char>(*begin)))
            return false;
    }
    return true;
}

} // namespace

bool readListEntries(
    const QString& path, const std::function<void(QString&&)>& take, QString& reason, const std::function<bool()>& keep)
{
    const bool standardInput = path == QLatin1String("-");
    const int fd = standardInput ? STDIN_FILENO : ::open(pathToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QByteArray pending; // the start of a line whose end has not been read yet
    char buffer[1 << 16];
    auto takeLine = [&](const char* begin, const char* end) {
        if (!pending.isEmpty()) {
            pending.append(begin, end - begin);
            const QByteArray line = std::move(pending);
            pending.clear();
            if (!line.trimmed().isEmpty() && (!keep || keep()))
                take(entryText(line));
            return;
        }
        // Most lines are whole in the block: nothing is copied for an entry that is passed over.
        if (!isBlank(begin, end) && (!keep || keep()))
            take(entryText(QByteArray(begin, end - begin)));
    };
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        const char* begin = buffer;
        const char* const end = buffer + got;
        while (const char* lineEnd = static_cast<const char*>(std::memchr(begin, '\n', end - begin))) {
            takeLine(begin, lineEnd);
            begin = lineEnd + 1;
        }
        pending.append(begin, end - begin);
    }
    if (ok && !pending.isEmpty())
        takeLine(buffer, buffer);
    if (!standardInput)
        ::close(fd);
    return ok;
}
