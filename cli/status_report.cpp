// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_report.h"

#include "path_bytes.h"

namespace {

// Records each input's outcome in a tab-separated status file and a list of failed paths, and
// keeps a running tally. open comes first, then add for each input, then finish, which writes the
// totals and closes the files. A file whose path was empty is never opened; write passes over it,
// while the tally grows all the same.
const char* statusWord(eBatchStatus status)
{
    switch (status) {
    case eBatchStatus::ok:
        return "ok";
    case eBatchStatus::failed:
        return "failed";
    case eBatchStatus::skipped:
        return "skipped";
    case eBatchStatus::notStarted:
        return "not started";
    }
    return "failed";
}

bool openForWriting(QFile& file, const QString& path, QString& error)
{
    // No path counts as success and leaves the file closed; isOpen later tells whether it was
    // asked for.
    if (path.isEmpty())
        return true;
    file.setFileName(path);
    // Unbuffered, so that no rows wait in a QFile buffer to be lost if the process dies.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error = QStringLiteral("Could not open file ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString countsText(const sBatchCounts& counts)
{
    // Counts of 3, 1 and 0 give "3 analysed, 1 failed, 0 skipped"; two inputs left by a stop add
    // ", 2 not started".
    QString text = QStringLiteral("%1 analysed, %2 failed, %3 skipped")
                       .arg(counts.analysed)
                       .arg(counts.failed)
                       .arg(counts.skipped);
    // Only a stop leaves inputs not started; the line of a whole run keeps its three counts.
    if (counts.notStarted > 0)
        text += QStringLiteral(", %1 not started").arg(counts.notStarted);
    return text;
}

QByteArray escapeStatusField(const QByteArray& field)
{
    QByteArray escaped;
    escaped.reserve(field.size());
    for (const char c : field) {
        // Each byte is looked at once, so a backslash added here is not escaped again. A real tab
        // becomes \t, and a backslash followed by the letter t becomes \\t, which keeps the two
        // apart. The bytes of a multi-byte UTF-8 character never equal one of these four and pass
        // unchanged.
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool cStatusReport::open(const QString& statusPath, const QString& failedListPath, QString& error)
{
    // The status file is opened first; if that fails, an existing failed list is not truncated.
    if (!openForWriting(statusFile, statusPath, error) || !openForWriting(failedList, failedListPath, error))
        return false;
    // The column order must match the rows that add writes.
    if (statusFile.isOpen())
        write(statusFile, "path\tstatus\treason\tatoms\tseconds\n");
    return true;
}

void cStatusReport::write(QFile& file, const QByteArray& bytes)
{
    if (file.isOpen())
        file.write(bytes);
}

void cStatusReport::add(
    const QString& path, eBatchStatus status, const QString& reason, std::size_t atoms, double seconds)
{
    // Counted apart from the writing, so counts() holds even when neither file was asked for.
    switch (status) {
    case eBatchStatus::ok:
        ++tally.analysed;
        break;
    case eBatchStatus::failed:
        ++tally.failed;
        break;
    case eBatchStatus::skipped:
        ++tally.skipped;
        break;
    case eBatchStatus::notStarted:
        ++tally.notStarted;
        break;
    }
    const QByteArray pathBytes = pathToBytes(path);
    // An analysed 1ubq.cif of 1234 atoms in half a second gives the fields 1ubq.cif, ok, an empty
    // reason, 1234 and 0.500. The path is escaped here but goes into the failed list as its plain
    // bytes.
    write(statusFile,
        escapeStatusField(pathBytes) + '\t' + statusWord(status) + '\t' + escapeStatusField(pathToBytes(reason)) + '\t'
            + QByteArray::number(static_cast<qulonglong>(atoms)) + '\t' + QByteArray::number(seconds, 'f', 3) + '\n');
    // A name with a line end cannot be an entry of a list file; the status file still has it.
    if (status == eBatchStatus::failed && !pathBytes.contains('\n') && !pathBytes.contains('\r'))
        write(failedList, pathBytes + '\n');
}

bool cStatusReport::finish(QString& error)
{
    // Written before the checks below, so that a failure to write this line is reported as well.
    write(statusFile, "# " + countsText(tally).toLatin1() + '\n');
    for (QFile* file : { &statusFile, &failedList }) {
        if (!file->isOpen())
            continue;
        // Flushed explicitly because close ignores errors from its own flush; the result has to be
        // taken before the file is closed.
        const bool complete = file->error() == QFileDevice::NoError && file->flush();
        const QString name = file->fileName();
        file->close();
        if (!complete) {
            error = QStringLiteral("Could not write file ") + name;
            return false;
        }
    }
    return true;
}
