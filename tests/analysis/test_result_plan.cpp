// SPDX-License-Identifier: GPL-3.0-or-later
#include "crunqor_linux.h"
#include "result_plan.h"
#include "run_vex_linux.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// Runs both analyses for real over combinations of their output switches and requires the output
// folder to hold just the files that the result plan names for the same settings. One
// configuration goes two ways: to the plan function, whose suffixes plannedFiles turns into names,
// and to runInto, which returns the folder's listing. Both lists are in name order and share this
// fixed time stamp, so a missing, extra or misnamed file makes them differ.
const QString timeStamp = QStringLiteral("202701021100");
const QString pdbInput = QStringLiteral(ZELKON_TEST_DATA_DIR "/structure_fixture.pdb");
const QString mmcifInput = QStringLiteral(ZELKON_TEST_DATA_DIR "/1a8o.cif.gz");

// For the base "1a8o" each name is "1a8o_202701021100" followed by the planned suffix. The sort
// matches the listing's order, so the plan's own order does not matter.
QStringList plannedFiles(const std::vector<sPlannedResult>& plan, const QString& base, eStructureFormat format)
{
    QStringList names;
    for (const sPlannedResult& file : plan)
        names << base + QLatin1Char('_') + timeStamp + file.suffix(format);
    names.sort();
    return names;
}

template <typename tRun, typename tConfigured>
QStringList runInto(const tConfigured& configured, const QString& input, const QString& folder)
{
    tRun run;
    // The run gets its own copy, so setting the output folder leaves the caller's configuration as
    // it was.
    auto shared = std::make_shared<tConfigured>(configured);
    shared->settings.outputDir = folder;
    run.setConfiguration(shared);
    run.setInputFiles({ input });
    run.setTimeStamp(timeStamp);
    run.setComputeThreadCount(1);
    run.run();
    EXPECT_EQ(run.failedFileCount(), 0);
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Six switches make 64 combinations; bit k of `bits` is switch k.
bool bit(unsigned bits, int k) { return (bits >> k & 1u) != 0; }

TEST(ResultPlan, StructureRunWritesExactlyThePlannedFiles)
{
    // For example, bits = 37 is binary 100101: bits 0, 2 and 5 switch on analyzeBound, writeXml
    // and writeStructure.
    for (unsigned bits = 0; bits < 64; ++bits) {
        sConfiguredStructureRun configured;
        sStructureSettings& settings = configured.settings;
        settings.calcAsa = true;
        settings.writeAsa = true;
        settings.analyzeBound = bit(bits, 0);
        settings.analyzeUnbound = bit(bits, 1);
        settings.writeXml = bit(bits, 2);
        settings.writeTable = bit(bits, 3);
        settings.writeCsv = bit(bits, 4);
        settings.writeStructure = bit(bits, 5);
        const std::vector<sPlannedResult> plan = structureResultPlan(settings);
        // The structure files are the only ones whose name follows the input's format.
        for (const auto& [input, base, format] :
            { std::tuple { pdbInput, QStringLiteral("structure_fixture"), eStructureFormat::pdb },
                std::tuple { mmcifInput, QStringLiteral("1a8o"), eStructureFormat::mmcif } }) {
            // Without structure files no name depends on the format, so the mmCIF input is run for
            // only 32 of the 64 combinations.
            if (format == eStructureFormat::mmcif && !settings.writeStructure)
                continue;
            // Each run needs an empty folder of its own, because files left by an earlier
            // combination would be listed too.
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            EXPECT_EQ(
                runInto<cRunQOR>(configured, input, folder.path() + QLatin1Char('/')), plannedFiles(plan, base, format))
                << "settings " << bits << ", " << base.toStdString();
        }
    }
}

TEST(ResultPlan, InteractionRunWritesExactlyThePlannedFiles)
{
    // Two criteria with 64 combinations each make 128 runs.
    for (const int criterion : { criterionMaximumDistance, criterionAsaChange }) {
        for (unsigned bits = 0; bits < 64; ++bits) {
            sConfiguredInteractionRun configured;
            sInteractionSettings& settings = configured.settings;
            settings.contactCriterion = criterion;
            settings.writeXml = bit(bits, 0);
            settings.writeTable = bit(bits, 1);
            settings.writeCsv = bit(bits, 2);
            settings.writeContacts = bit(bits, 3);
            settings.writeBindingResidues = bit(bits, 4);
            settings.writeBindingState = bit(bits, 5);
            const std::vector<sPlannedResult> plan = interactionResultPlan(settings);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            EXPECT_EQ(runInto<cRunVEX>(configured, pdbInput, folder.path() + QLatin1Char('/')),
                plannedFiles(plan, QStringLiteral("structure_fixture"), eStructureFormat::pdb))
                << "criterion " << criterion << ", settings " << bits;
        }
    }
}

} // namespace
