// SPDX-License-Identifier: GPL-3.0-or-later
// Settings turned into a run, the same way for the window and the batch tool: the checks before
// a run in the window's order and with its texts, the parameter files read, one rule for the
// paths the result files print, and the setters of the run called.
#pragma once

#include "addition.h"
#include "contact_table.h"
#include "run_settings.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class cRunQOR;
class cRunVEX;

// The line edit of the window that a problem is about; the window clears it.
enum class eSettingField { none, outputDir, radiiFile, standardAsaFile, hydrophobicityFile };

// Why a run cannot start.
struct sRunProblem {
    // "Could not open file " + path, when a parameter file could not be opened; the window
    // shows it in the log pane before the message.
    QString openFailure;
    // The window's message; empty when openFailure says all.
    QString message;
    // The file or directory the message is about; empty when none.
    QString path;
    eSettingField field = eSettingField::none;

    // The problem in one text for a terminal: the path first, where there is one.
    QString text() const;
};

// The one rule for the paths that the result files print: the file system's own bytes of the name
// (pathToBytes), UTF-8 for every name typed or chosen in a dialog. The XML writer turns them into character references
// of the characters (r&#233;.radii) and the tables hold them as UTF-8 text.
std::string resultPathText(const QString& path);

struct sConfiguredStructureRun {
    sStructureSettings settings;
    tRadiiTable radii;
    tStandardAsaTable standardAsa;
    tHydrophobicityTable hydrophobicities;

    // Calls every setter of the run; the files and the output directory are copied.
    void apply(cRunQOR& run, const QStringList& files) const;
};

struct sConfiguredInteractionRun {
    sInteractionSettings settings;
    tRadiiTable radii;
    tContactMap contactMap;

    void apply(cRunVEX& run, const QStringList& files) const;
};

// The checks of the structure tab's Run in its order, then the parameter files.
std::optional<sRunProblem> configureStructureRun(
    const sStructureSettings& settings, qsizetype fileCount, sConfiguredStructureRun& configured);

// The checks of the interaction tab's Run in its order, then the radii and, for the atom-pair
// criterion, the contact table at contactTablePath.
std::optional<sRunProblem> configureInteractionRun(const sInteractionSettings& settings, qsizetype fileCount,
    const QString& contactTablePath, sConfiguredInteractionRun& configured);
