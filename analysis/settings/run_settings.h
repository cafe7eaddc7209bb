// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the two analyses as the window and the batch tool share them: plain structs
// whose member initialisers are the defaults, the table of configuration keys with their ranges,
// and the one writer and the one reader of the configuration file format ("key:<tab>value"
// lines, as "Create Config File" writes them).
#pragma once

#include "slice_parameters.h"
#include "structure_value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <span>
#include <string_view>

enum class eAnalysisKind { structure, interaction };

struct sStructureSettings {
    bool analyzeBound = false;
    bool analyzeUnbound = false;
    bool calcAsa = false;
    sSliceParameters slice; // probe radius and slice thickness, with their defaults
    bool writeAsa = false;
    bool calcRasa = false;
    QString standardAsa;
    bool calcDpx = false;
    bool calcCx = false;
    double cxThreshold = 10.0; // protrusion sphere radius, angstrom
    double cxVolume = 20.1; // mean atom volume, cubic angstrom
    bool calcHydro = false;
    QString hydroFile;
    QString radiiFilename;
    bool writeXml = false;
    bool writeTable = false;
    QString outputDir;
    bool writeCsv = false;
    // The structure as read, with one value per atom in the B-factor column.
    bool writeStructure = false;
    eStructureValue structureValue = eStructureValue::asa;

    bool operator==(const sStructureSettings&) const = default;
};

// Contact criteria by their numbers in the configuration files.
enum eCriterionNumber {
    criterionMaximumDistance = 1,
    criterionVanDerWaals = 2,
    criterionAsaChange = 3,
    criterionAtomPairs = 4
};

struct sInteractionSettings {
    int contactCriterion = criterionMaximumDistance;
    double threshold = defaultThreshold(criterionMaximumDistance); // angstrom
    double deltaAsa = 1.0; // square angstrom
    sSliceParameters slice; // of the ASA change criterion
    QString radiiFilename;
    bool writeContacts = false;
    bool writeBindingResidues = false;
    bool writeBindingState = false;
    bool writeXml = false;
    bool writeTable = false;
    QString outputDir;
    bool writeCsv = false;
    // The interface summary of every pair of chains, or of the two sides of partners ("H,L:A";
    // empty: every pair), with the probe and slices of slice; a residue whose area drops by more
    // than interfaceMinDelta (square angstrom) is at the interface.
    bool writeInterfaces = false;
    QString partners;
    double interfaceMinDelta = 1.0;

    bool operator==(const sInteractionSettings&) const = default;

    // The two distance criteria share the threshold; each starts at its own value and has its
    // own range.
    static double defaultThreshold(int criterion) { return criterion == criterionVanDerWaals ? 0.5 : 4.5; }
    static double maximumThreshold(int criterion) { return criterion == criterionVanDerWaals ? 5.0 : 10.0; }
};

enum class eValueKind { flag, number, integer, path, choice, text };

// One key of a configuration file. The ranges are those of the window's spin boxes, so that a
// file the window writes is always accepted and a value the window cannot hold is refused.
struct sSettingKey {
    const char* key;
    eValueKind kind;
    double minimum; // minimum == maximum: no range of its own
    double maximum;
    double step; // the spin box's step
    const char* help;
    std::span<const std::string_view> choices = {}; // the words a choice takes
};

std::span<const sSettingKey> settingKeys(eAnalysisKind kind);
const sSettingKey* findSettingKey(eAnalysisKind kind, const QString& key);
// A key that is known to be in the table.
const sSettingKey& settingKey(eAnalysisKind kind, const char* key);
// The default of a key as the batch tool's help shows it.
QString defaultValueText(eAnalysisKind kind, const sSettingKey& key);

// The lines of a configuration file, in the order the window has always written them; the keys
// of the CSV tables and structure files follow the older lines.
QStringList configurationLines(const sStructureSettings& settings);
QStringList configurationLines(const sInteractionSettings& settings);
// Writes the lines, Latin-1 as the window always has, or UTF-8 when a path holds a character
// beyond Latin-1; false when the file cannot be written.
bool writeConfigurationFile(const QString& path, const QStringList& lines);

// The value of one configuration key as given, and where it was given ("file:line" or
// "option --key"), so that an error can point at it.
struct sRawValue {
    QString text;
    QString origin;
};
using tRawValues = std::map<QString, sRawValue>;

// Reads "key:<tab>value" lines into values; blank lines and lines starting with "#" are skipped.
// On an error returns false with a message naming the file, the line and the key.
bool readConfigurationFile(eAnalysisKind kind, const QString& path, tRawValues& values, QString& error);

// Checks every value against its key's kind and range and applies those given; keys left out keep
// their defaults. On an error returns false with a message naming where the value came from.
bool applySettingValues(const tRawValues& values, sStructureSettings& settings, QString& error);
bool applySettingValues(const tRawValues& values, sInteractionSettings& settings, QString& error);

// The window writes its list and configuration files in Latin-1; files made with other tools
// are UTF-8, which Latin-1 text with accented letters almost never is.
QString decodeSettingsText(const QByteArray& bytes);

// A number as the configuration files and the help write it: up to six significant digits.
QString settingNumberText(double value);
