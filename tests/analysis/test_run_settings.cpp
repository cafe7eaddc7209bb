// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file format: what "Create Config File" writes, the batch tool reads back to
// the same settings.
#include "run_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

// Sends structure and interaction settings through a configuration file and requires equal
// settings back. In roundTrip the settings become lines, the lines a file, the file raw values,
// and these are applied to newly made settings. Other tests feed hand-written files or raw values
// into the later steps. The bytes on disk are checked as well, since a writer and a reader that
// made the same mistake would still agree; fileBytes fetches them undecoded and gives an empty
// array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kind must fit tSettings, as it selects how the file is read. The result starts from the
// defaults, so a key lost on the way shows up as a default value in the caller's comparison. The
// checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value; after a failure the caller still gets settings and bytes.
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
    // These numbers differ from the defaults 0.25, 1.4, 10 and 20.1, so a key that was dropped or
    // mixed up with another cannot pass unnoticed.
    settings.slice.sliceThickness = 0.35;
    settings.slice.probeRadius = 1.25;
    settings.cxThreshold = 12.5;
    settings.cxVolume = 18.3;
    settings.standardAsa = QStringLiteral("/data/standard.asa");
    // The blanks inside the path must survive the splitting of a line into key and value.
    settings.hydroFile = QStringLiteral("/data/with blanks/kd.hpb");
    settings.radiiFilename = radiiPath;
    settings.writeXml = settings.writeTable = true;
    settings.outputDir = QStringLiteral("/results/");
    settings.writeCsv = settings.writeStructure = true;
    settings.structureValue = eStructureValue::hydrophobicity;
    return settings;
}

TEST(RunSettings, StructureSettingsSurviveTheConfigurationFile)
{
    // Latin-1 stays the window's encoding; a character beyond it makes the file UTF-8.
    const struct {
        const char* name;
        sStructureSettings settings;
        // The line as it stands on disk: U+00E9 is the single byte E9 in Latin-1, while U+0142 has
        // no Latin-1 code and becomes the two bytes C5 82 in UTF-8.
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
        // Set under another criterion, these values would not reach the file, and the comparison
        // would fail against the defaults read back.
        if (criterion == criterionAsaChange) {
            settings.deltaAsa = 2.5;
            settings.slice.sliceThickness = 0.5;
            settings.slice.probeRadius = 1.5;
        }
        settings.radiiFilename = QStringLiteral("/data/r\u00e9.radii");
        // The two conditions exclude different criteria, so both switches go through the file as
        // on and as off.
        settings.writeContacts = criterion != criterionAsaChange;
        settings.writeBindingResidues = settings.writeBindingState = true;
        settings.writeXml = true;
        settings.outputDir = QStringLiteral("out");
        settings.writeCsv = criterion != criterionAtomPairs;
        QByteArray bytes;
        EXPECT_EQ(roundTrip(eAnalysisKind::interaction, settings, bytes), settings) << criterion;
    }
}

// The keys of the CSV tables and structure files come after the lines the window has always
// written, which stay as they were; a file without them reads as before.
TEST(RunSettings, NewerKeysFollowTheOlderLines)
{
    // These 18 lines serve twice: as the expected start of a newly written file and as the whole
    // of an older one. Each is key, colon, tab, value and newline, and an empty path leaves
    // nothing after the tab.
    const QByteArray olderStructureLines = "analyze_bound:\t0\nanalyze_unbound:\t0\ncalc_asa:\t0\nz_slice:\t0.25\n"
                                           "r_solvent:\t1.4\nwrite_asa:\t0\ncalc_rasa:\t0\nstandard_asa:\t\n"
                                           "calc_dpx:\t0\ncalc_cx:\t0\ncx_threshold:\t10\ncx_volume:\t20.1\n"
                                           "calc_hydro:\t0\nhydro_file:\t\nradii_filename:\t\nwrite_xml:\t0\n"
                                           "write_table:\t0\noutput_dir:\t\n";
    // Under the default criterion the threshold is the only parameter written; there are no lines
    // for deltaAsa or the slice settings.
    const QByteArray olderInteractionLines = "contact_criterion:\t1\nthreshold:\t4.5\nradii_filename:\t\n"
                                             "write_contacts:\t0\nwrite_binding_residues:\t0\n"
                                             "write_binding_state:\t0\nwrite_xml:\t0\nwrite_table:\t0\n"
                                             "output_dir:\t\n";
    QByteArray bytes;
    sStructureSettings structure;
    // Only newer settings are changed here, so the older lines must come out with their default
    // values, byte for byte.
    structure.writeStructure = true;
    structure.structureValue = eStructureValue::relativeAsa;
    EXPECT_EQ(roundTrip(eAnalysisKind::structure, structure, bytes), structure);
    EXPECT_EQ(bytes, olderStructureLines + "write_csv:\t0\nwrite_structure:\t1\nstructure_value:\trasa\n");
    sInteractionSettings interaction;
    interaction.writeCsv = true;
    EXPECT_EQ(roundTrip(eAnalysisKind::interaction, interaction, bytes), interaction);
    EXPECT_EQ(bytes, olderInteractionLines + "write_csv:\t1\n");

    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("older.cfg"));
    for (const auto& [kind, lines] : { std::pair { eAnalysisKind::structure, olderStructureLines },
             std::pair { eAnalysisKind::interaction, olderInteractionLines } }) {
        QFile file(path);
        // Both kinds use the same path, so the second pass must truncate; otherwise the tail of
        // the longer structure text would remain after the interaction lines.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines);
        // Closing flushes the buffered lines to disk before the file is opened again for reading.
        file.close();
        tRawValues values;
        QString error;
        ASSERT_TRUE(readConfigurationFile(kind, path, values, error)) << error.toStdString();
        // The older lines hold the defaults: what is read is the default settings.
        if (kind == eAnalysisKind::structure) {
            sStructureSettings read;
            ASSERT_TRUE(applySettingValues(values, read, error)) << error.toStdString();
            EXPECT_EQ(read, sStructureSettings());
        } else {
            // Keys missing from the file are no error and leave the values that the new settings
            // began with.
            sInteractionSettings read;
            ASSERT_TRUE(applySettingValues(values, read, error)) << error.toStdString();
            EXPECT_EQ(read, sInteractionSettings());
        }
    }
}

TEST(RunSettings, StructureValueIsOneOfItsWords)
{
    const struct {
        const char* text;
        // No value means that the text must be refused. Surrounding blanks and capitals are
        // accepted, as " DPX " shows, but an empty text is refused and does not stand for the
        // default.
        std::optional<eStructureValue> value;
    } cases[] = {
        { "asa", eStructureValue::asa },
        { "rasa", eStructureValue::relativeAsa },
        { " DPX ", eStructureValue::depthIndex },
        { "cx", eStructureValue::protrusionIndex },
        { "hydrophobicity", eStructureValue::hydrophobicity },
        { "volume", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& row : cases) {
        // A raw value is the text together with the place it came from. No file is read here: the
        // place is simply expected again at the front of the error message.
        const tRawValues values { { QStringLiteral("structure_value"),
            { QString::fromLatin1(row.text), QStringLiteral("run.cfg:19") } } };
        sStructureSettings settings;
        QString error;
        const bool applied = applySettingValues(values, settings, error);
        EXPECT_EQ(applied, row.value.has_value()) << row.text;
        if (row.value)
            EXPECT_EQ(settings.structureValue, *row.value) << row.text;
        else
            EXPECT_EQ(error,
                QStringLiteral("run.cfg:19: structure_value: \"%1\" is not one of asa, rasa, dpx, cx, "
                               "hydrophobicity")
                    .arg(QLatin1String(row.text)));
    }
}

} // namespace
