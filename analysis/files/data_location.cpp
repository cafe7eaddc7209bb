// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_location.h"

#include "zelkon_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Finds the folder of bundled parameter files by trying candidate folders in a fixed order and
// taking the first that holds aa_contacts.txt. A single file is then looked up in that folder
// alone, with no return to later candidates.
bool holdsBundledData(const QString& directory)
{
    return !directory.isEmpty() && QFileInfo::exists(directory + QStringLiteral("/aa_contacts.txt"));
}

} // namespace

QString bundledDataDirectory()
{
    QStringList candidates;
    const QByteArray overrideDir = qgetenv("ZELKON_DATA_DIR");
    if (!overrideDir.isEmpty())
        candidates << QString::fromLocal8Bit(overrideDir);
    // applicationDirPath() needs an application object, so without one this candidate is left out.
    if (QCoreApplication::instance()) {
        const QString binDir = QCoreApplication::applicationDirPath();
        // Installed: <prefix>/bin/zelkon-batch and <prefix>/share/zelkon.
        candidates << QDir::cleanPath(binDir + QStringLiteral("/../share/zelkon"));
    }
    candidates << QStringLiteral(ZELKON_INSTALL_DATA_DIR) << QStringLiteral(ZELKON_SOURCE_DATA_DIR);
    for (const QString& candidate : candidates) {
        // An override folder without aa_contacts.txt is passed over without a message, and the
        // search goes on.
        if (holdsBundledData(candidate))
            return QDir::cleanPath(candidate);
    }
    return {};
}

QString bundledDataFile(const QString& fileName)
{
    const QString directory = bundledDataDirectory();
    if (directory.isEmpty())
        return {};
    const QString path = directory + QLatin1Char('/') + fileName;
    return QFileInfo::exists(path) ? path : QString();
}
