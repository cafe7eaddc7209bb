// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_common.h"

#include <QDateTime>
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

QString currentTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm"));
}

void ensureTrailingSeparator(QString& directory)
{
    if (directory.isEmpty() || (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\'))))
        directory.append(QLatin1Char('/'));
}

std::string toLocal8BitPath(const QString& path)
{
    return path.toLatin1().toStdString();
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
    // A damaged archive still yields what could be decompressed; the reader judges the lines.
    (void)error;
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
