// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialogs.h"

#include <QFileDialog>

// Fills the replaceable functions with lambdas that forward to the static QFileDialog calls, which
// block until the user answers and return an empty result on cancel.
sFileDialogs sFileDialogs::standard()
{
    sFileDialogs dialogs;
    dialogs.openFileNames
        = [](QWidget* parent, const QString& caption, const QString& directory, const QString& filter) {
              return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
          };
    dialogs.openFileName = [](QWidget* parent, const QString& caption, const QString& path, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, path, filter);
    };
    dialogs.saveFileName = [](QWidget* parent, const QString& caption, const QString& path, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    };
    dialogs.existingDirectory = [](QWidget* parent, const QString& caption, const QString& directory) {
        return QFileDialog::getExistingDirectory(
            parent, caption, directory, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    };
    return dialogs;
}

QString structureFileFilter()
{
    // Qt splits the filter at ";;" into two choices. The compressed names are spelled out in full,
    // so model.pdb.gz matches the first choice while notes.gz appears only under the second.
    return QStringLiteral("Protein Data Bank files (*.pdb *.ent *.cif *.mmcif *.pdb.gz *.ent.gz *.cif.gz *.mmcif.gz);; "
                          "All files(*.*)");
}
