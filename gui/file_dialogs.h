// SPDX-License-Identifier: GPL-3.0-or-later
// The file and directory dialogs the window opens, as replaceable functions so that a test can
// answer them without a person at the screen.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct sFileDialogs {
    // parent, caption, start directory or path, filter
    std::function<QStringList(QWidget*, const QString&, const QString&, const QString&)> openFileNames;
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> openFileName;
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> saveFileName;
    // parent, caption, start directory; shows directories only and keeps symbolic links
    std::function<QString(QWidget*, const QString&, const QString&)> existingDirectory;

    // The toolkit's own dialogs.
    static sFileDialogs standard();
};

// The filter of the dialogs that add input files: PDB and mmCIF files, plain or compressed as
// the archive distributes them, then every file (the format is told by the content).
QString structureFileFilter();
