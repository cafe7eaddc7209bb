// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_common.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <fstream>
#include <sstream>

// Helpers that name results, open and load structure files, word the messages and write result
// files. When reading, readInput() takes a path through openPdbInput(), which unpacks gzip data
// into memory, and on to the structure loader; a failure on the way becomes an error text. When
// writing, writeResultFile() opens and checks the file while a callback fills it, and
// writeThroughTextStream() lets such a callback use a QTextStream. The functions keep no state
// between calls.
QString resultBaseName(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    // The first dot counts, not the last, so "1abc.pdb.gz" and "1abc.pdb" both give "1abc".
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Without an AM/PM marker "hh" runs from 00 to 23, so a stamp taken at 2:07 in the afternoon ends
// in "1407".
QString currentTimeStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm")); }

// Changes the text in place; a second call finds the separator and adds nothing, so it may be
// repeated for every input.
void ensureTrailingSeparator(QString& directory)
{
    if (directory.isEmpty() || (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\'))))
        directory.append(QLatin1Char('/'));
}

std::string toLocal8BitPath(const QString& path)
{
    // The file system's encoding (UTF-8 here), as QFile uses it: a Latin-1 form would miss
    // every file whose name holds a non-ASCII character, while the tables written through
    // QFile would still be found.
    return QFile::encodeName(path).toStdString();
}

namespace {

std::unique_ptr<std::istream> openGzipInput(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    std::string content;
    char buffer[1 << 16];
    int read = 0;
    // gzread returns the byte count, 0 at the end and -1 on an error, so the cast only sees
    // positive values.
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(read));
    int error = Z_OK;
    // The error state belongs to the open handle and has to be fetched before gzclose frees it. A
    // cut-off archive can end the loop with 0 and show up only here.
    gzerror(file, &error);
    gzclose(file);
    // A damaged or cut-off archive (an interrupted download) may decompress to whole lines and
    // would pass for a smaller structure; it is refused instead.
    if (read < 0 || error != Z_OK)
        return nullptr;
    return std::make_unique<std::istringstream>(std::move(content));
}

} // namespace

std::unique_ptr<std::istream> openPdbInput(const QString& path)
{
    const std::string localPath = toLocal8BitPath(path);
    // On Linux a file stream can open a directory and fails only when read, so directories are
    // refused first.
    if (QFileInfo(path).isDir())
        return nullptr;
    if (path.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        return openGzipInput(localPath);
    auto stream = std::make_unique<std::ifstream>(localPath, std::ios::in | std::ios::binary);
    if (!stream->is_open() || !stream->good())
        return nullptr;
    return stream;
}

QString missingRadiiText(const std::set<std::string>& radiiNotFound)
{
    QString text = QStringLiteral("The following radii were not found in radii file: ");
    for (const std::string& key : radiiNotFound)
        text += QString::fromLatin1(key.c_str()) + QStringLiteral("; ");
    return text;
}

// Joins the parts as they are: the directory must already end in a separator and the suffix must
// bring its own underscore and extension.
QString resultFileName(
    const QString& directory, const QString& inputPath, const QString& timeStamp, const QString& suffix)
{
    return directory + resultBaseName(inputPath) + QLatin1Char('_') + timeStamp + suffix;
}

QString couldNotOpenText(const QString& path) { return QStringLiteral("Could not open file ") + path; }

QString pdbErrorText(const QString& path, unsigned lineNumber)
{
    return QStringLiteral("There was an error in PDB file ") + path + QStringLiteral(" at line ")
        + QString::number(lineNumber);
}

QString noAtomsText(const QString& path) { return QStringLiteral("There are no ATOM records in PDB file ") + path; }

QString couldNotCreateText(const QString& fileName)
{
    return QStringLiteral("Could not create result file ") + fileName;
}

namespace {

// A write-only device that hands every byte to a standard stream.
class cStandardStreamDevice : public QIODevice {
public:
    explicit cStandardStreamDevice(std::ostream& output)
        : output(output)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        output.write(data, static_cast<std::streamsize>(size));
        return output ? size : -1;
    }

private:
    std::ostream& output;
};

} // namespace

void writeThroughTextStream(std::ostream& output, const std::function<void(QTextStream&)>& fill)
{
    cStandardStreamDevice device(output);
    QTextStream stream(&device);
    fill(stream);
    // QTextStream buffers its text; flushing pushes the rest through the device, so the caller can
    // check the state of the output afterwards.
    stream.flush();
}

eResultFileOutcome writeResultFile(const QString& fileName, const std::function<bool(std::ostream&)>& fill)
{
    std::ofstream file(toLocal8BitPath(fileName), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open())
        return eResultFileOutcome::notCreated;
    const bool filled = fill(file);
    // Closing writes out the last buffered bytes, so a full disk may show only now; fail() is
    // therefore asked after it.
    file.close();
    if (filled && !file.fail())
        return eResultFileOutcome::written;
    // Only a regular file this run opened is removed: a device such as a pipe is not a document.
    if (QFileInfo(fileName).isFile())
        QFile::remove(fileName);
    return filled ? eResultFileOutcome::notCreated : eResultFileOutcome::interrupted;
}

sInputRead readInput(const QString& path, const tRadiiTable& radii, const std::function<void()>& opened)
{
    sInputRead read;
    std::unique_ptr<std::istream> input = openPdbInput(path);
    if (!input) {
        read.error = couldNotOpenText(path);
        return read;
    }
    // Called once the file is open and before parsing, so a caller can announce the input first;
    // the function must not be empty.
    opened();
    auto structure = std::make_unique<cPdbPeptide>();
    if (const unsigned errorLine = structure->loadFromStream(*input, radii, read.radiiNotFound); errorLine != 0) {
        read.error = pdbErrorText(path, errorLine);
        return read;
    }
    if (structure->atoms.empty()) {
        read.error = noAtomsText(path);
        return read;
    }
    read.structure = std::move(structure);
    return read;
}
