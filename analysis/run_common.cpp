// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_common.h"

#include "path_bytes.h"
#include "xml_writer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <fstream>
#include <sstream>

QString resultBaseName(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString currentTimeStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm")); }

void ensureTrailingSeparator(QString& directory)
{
    if (directory.isEmpty() || (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\'))))
        directory.append(QLatin1Char('/'));
}

std::string toLocal8BitPath(const QString& path)
{
    // UTF-8, as QFile encodes names, except for the bytes that a name which is not UTF-8 kept
    // (pathFromBytes): they go back to the file system unchanged.
    return pathToBytes(path).toStdString();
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
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(read));
    int error = Z_OK;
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

eResultFileOutcome settle(const QString& fileName, bool opened, bool filled, bool complete)
{
    if (!opened)
        return eResultFileOutcome::notCreated;
    if (filled && complete)
        return eResultFileOutcome::written;
    // Only a regular file this run opened is removed: one it could not open may be someone
    // else's, and a device such as a pipe is not a document.
    if (QFileInfo(fileName).isFile())
        QFile::remove(fileName);
    return filled ? eResultFileOutcome::notCreated : eResultFileOutcome::interrupted;
}

} // namespace

eResultFileOutcome writeXmlResultFile(
    const QString& fileName, cXmlWriter*& writer, const std::function<bool(cXmlWriter&)>& fill)
{
    delete writer;
    writer = new cXmlWriter(toLocal8BitPath(fileName));
    const bool opened = writer->isOpen();
    const bool filled = opened && fill(*writer);
    const bool complete = writer->close();
    delete writer;
    writer = nullptr;
    return settle(fileName, opened, filled, complete);
}

eResultFileOutcome writeTableResultFile(
    const QString& fileName, QFile& file, QTextStream& stream, const std::function<bool(QTextStream&)>& fill)
{
    file.setFileName(fileName);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    bool filled = false;
    bool complete = false;
    if (opened) {
        stream.setDevice(&file);
        // A failure on the previous file must not mark this one.
        stream.resetStatus();
        filled = fill(stream);
        stream.flush();
        complete = stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
        stream.setDevice(nullptr);
        file.close();
        complete = complete && file.error() == QFileDevice::NoError;
    }
    return settle(fileName, opened, filled, complete);
}

eResultFileOutcome writeTableResultFile(const QString& fileName, const std::function<bool(std::ostream&)>& fill)
{
    std::ofstream table(toLocal8BitPath(fileName), std::ios::out | std::ios::trunc | std::ios::binary);
    const bool opened = table.is_open();
    const bool filled = opened && fill(table);
    table.close();
    return settle(fileName, opened, filled, opened && !table.fail());
}
