// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file format: what "Create Config File" writes, the batch tool reads back to
// the same settings.
#include "run_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename tSettings> tSettings roundTrip(eAnalysisKind kind, const tSettings& settings, QByteArray& bytes)
{
    QTemporaryDir directory;
    EXPECT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("run.cfg"));
    EXPECT_TRUE(writeConfigurationFile(path, configurationLines(settings)));
    bytes = fileBytes(path);
    tRawValues values;
    QString error;
    EXPECT_TRUE(readConfigurationFile(kind, path, values, error)) << error.toStdString();
    tSettings read;
    EXPECT_TRUE(applySettingValues(values, read, error)) << error.toStdString();
    return read;
}

sStructureSettings everyStructureOption(const QString& radiiPath)
{
    sStructureSettings settings;
    settings.analyzeBound = settings.analyzeUnbound = true;
    settings.calcAsa = settings.calcRasa = settings.calcDpx = settings.calcCx = settings.calcHydro = true;
    settings.writeAsa = false;
    settings.zSlice = 0.35;
    settings.rSolvent = 1.25;
    settings.cxThreshold = 12.5;
    settings.cxVolume = 18.3;
    settings.standardAsa = QStringLiteral("/data/standard.asa");
    settings.hydroFile = QStringLiteral("/data/with blanks/kd.hpb");
    settings.radiiFilename = radiiPath;
    settings.writeXml = settings.writeTable = true;
    settings.outputDir = QStringLiteral("/results/");
    return settings;
}

TEST(RunSettings, StructureSettingsSurviveTheConfigurationFile)
{
    // Latin-1 stays the window's encoding; a character beyond it makes the file UTF-8.
    const struct {
        const char* name;
        sStructureSettings settings;
        QByteArray radiiLine;
    } cases[] = {
        { "defaults", sStructureSettings(), "radii_filename:\t\n" },
        { "latin1 path", everyStructureOption(QStringLiteral("/data/r\u00e9.radii")),
            "radii_filename:\t/data/r\xe9.radii\n" },
        { "path beyond latin1", everyStructureOption(QStringLiteral("/d\u0142ugi/r.radii")),
            "radii_filename:\t/d\xc5\x82ugi/r.radii\n" },
    };
    for (const auto& row : cases) {
        QByteArray bytes;
        EXPECT_EQ(roundTrip(eAnalysisKind::structure, row.settings, bytes), row.settings) << row.name;
        EXPECT_TRUE(bytes.contains(row.radiiLine)) << row.name << ": " << bytes.toStdString();
    }
}

TEST(RunSettings, InteractionSettingsOfEachCriterionSurviveTheConfigurationFile)
{
    for (const int criterion :
        { criterionMaximumDistance, criterionVanDerWaals, criterionAsaChange, criterionAtomPairs }) {
        sInteractionSettings settings;
        settings.contactCriterion = criterion;
        // Only the chosen criterion's parameters are written; the others keep their defaults.
        if (criterion == criterionMaximumDistance || criterion == criterionVanDerWaals)
            settings.threshold = 3.75;
        else
            settings.threshold = sInteractionSettings::defaultThreshold(criterion);
        if (criterion == criterionAsaChange) {
            settings.deltaAsa = 2.5;
            settings.zSlice = 0.5;
            settings.rSolvent = 1.5;
        }
        settings.radiiFilename = QStringLiteral("/data/r\u00e9.radii");
        settings.writeContacts = criterion != criterionAsaChange;
        settings.writeBindingResidues = settings.writeBindingState = true;
        settings.writeXml = true;
        settings.outputDir = QStringLiteral("out");
        QByteArray bytes;
        EXPECT_EQ(roundTrip(eAnalysisKind::interaction, settings, bytes), settings) << criterion;
    }
}

} // namespace
