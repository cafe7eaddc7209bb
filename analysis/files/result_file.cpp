// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_file.h"

#include "atomic_file.h"
#include "path_bytes.h"
#include "result_plan.h"

// Creates files through cAtomicFile and turns its open, fill and commit steps into one outcome. An
// interrupted fill abandons the file and leaves reason untouched.
eResultFileOutcome writeResultFile(
    const QString& fileName, const std::function<bool(std::ostream&)>& fill, QString* reason)
{
    cAtomicFile file;
    if (file.open(toLocal8BitPath(fileName))) {
        if (!fill(file.stream())) {
            file.abandon();
            return eResultFileOutcome::interrupted;
        }
        if (file.commit())
            return eResultFileOutcome::written;
    }
    if (reason)
        *reason = QString::fromStdString(file.errorText());
    return eResultFileOutcome::notCreated;
}

bool outputFolderIsWritable(const QString& folder, QString& reason)
{
    QString directory = folder;
    // Without the separator the name would be glued to the folder's: /out would be tested as
    // /outwrite-check, in the parent folder.
    ensureTrailingSeparator(directory);
    cAtomicFile probe;
    if (probe.open(toLocal8BitPath(directory + QStringLiteral("write-check"))))
        return true;
    reason = QString::fromStdString(probe.errorText());
    return false;
}
