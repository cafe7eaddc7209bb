// SPDX-License-Identifier: GPL-3.0-or-later
// Settings turned into a run, the same way for the window and the batch tool: the checks before
// a run in the window's order and with its texts, and the parameter files read.
#pragma once

#include "addition.h"
#include "contact_table.h"
#include "path_bytes.h"
#include "run_settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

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
    // The batch options that settle it ("--analyze-bound or --analyze-unbound"), which the batch
    // tool adds to the window's text; empty when the message names what to change.
    QString options;
    eSettingField field = eSettingField::none;

    // The problem in one text for a terminal: the path first, where there is one.
    QString text() const;
};

// The settings of a run and the parameter tables read from the files they name: all a run needs
// besides its input files. The runs of the batch tool share one; the window's runs share one per
// press of Run.
struct sConfiguredStructureRun {
    sStructureSettings settings;
    tRadiiTable radii;
    tStandardAsaTable standardAsa;
    tHydrophobicityTable hydrophobicities;
};

struct sConfiguredInteractionRun {
    sInteractionSettings settings;
    tRadiiTable radii;
    tContactMap contactMap;
};

// The configuration a run holds: shared with every other run given the same one, and copied only
// when one of the run's setters changes it.
template <typename tConfiguration> class cSharedConfiguration {
public:
    cSharedConfiguration()
        : owned(std::make_shared<tConfiguration>())
        , shared(owned)
    {
    }
    void set(std::shared_ptr<const tConfiguration> configuration)
    {
        shared = std::move(configuration);
        owned.reset();
    }
    const tConfiguration& get() const { return *shared; }
    tConfiguration& edit()
    {
        if (!owned) {
            owned = std::make_shared<tConfiguration>(*shared);
            shared = owned;
        }
        return *owned;
    }

private:
    std::shared_ptr<tConfiguration> owned; // null while shared with others
    std::shared_ptr<const tConfiguration> shared;
};

// The checks of the structure tab's Run in its order, then the parameter files.
std::optional<sRunProblem> configureStructureRun(
    const sStructureSettings& settings, qsizetype fileCount, sConfiguredStructureRun& configured);

// The checks of the interaction tab's Run in its order, then the radii and, for the atom-pair
// criterion, the contact table at contactTablePath.
std::optional<sRunProblem> configureInteractionRun(const sInteractionSettings& settings, qsizetype fileCount,
    const QString& contactTablePath, sConfiguredInteractionRun& configured);
