// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_settings.h"

#include "chain_interfaces.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <optional>

namespace {

// Where the value of a key lives in the settings of its analysis: exactly one member is set.
template <typename tSettings> struct sKeyPlace {
    // The null defaults let a table row name just its own member; valueText and assignGiven test
    // the pointers in turn and use the first that is set.
    bool tSettings::*flag = nullptr;
    double tSettings::*number = nullptr;
    int tSettings::*integer = nullptr;
    QString tSettings::*text = nullptr; // a path or a text
    // Points into the nested slice struct, so it has to be applied to settings.slice and not to
    // settings itself.
    double sSliceParameters::*slice = nullptr; // one of the slice parameters
    eStructureValue tSettings::*value = nullptr; // the value of the structure files
};

// A key of the configuration files and its place: the configuration writer, the reader and the
// batch tool's options all walk these tables.
template <typename tSettings> struct sKeyEntry {
    sSettingKey key;
    sKeyPlace<tSettings> place;
};

// The order of the rows is the order of the lines in a written configuration and of the keys from
// settingKeys. The first two numbers are the limits that typeValues checks, both allowed; equal
// ones, as in 0, 0, switch that check off. Kind and place must agree: typeValues picks the map to
// fill by the kind, assignGiven mostly picks the map to read by the place, and a row where they
// differ would silently leave its setting unchanged.
const sKeyEntry<sStructureSettings> structureEntries[] = {
    { { "analyze_bound", eValueKind::flag, 0, 0, 0, "analyse each structure as a whole (bound)" },
        { .flag = &sStructureSettings::analyzeBound } },
    { { "analyze_unbound", eValueKind::flag, 0, 0, 0, "analyse each chain as if it were alone (unbound)" },
        { .flag = &sStructureSettings::analyzeUnbound } },
    { { "calc_asa", eValueKind::flag, 0, 0, 0, "compute accessible surface areas" },
        { .flag = &sStructureSettings::calcAsa } },
    { { "z_slice", eValueKind::number, 0.1, 1.0, 0.05, "slice thickness of the ASA computation, A" },
        { .slice = &sSliceParameters::sliceThickness } },
    { { "r_solvent", eValueKind::number, 0.0, 2.0, 0.1, "solvent probe radius, A" },
        { .slice = &sSliceParameters::probeRadius } },
    { { "write_asa", eValueKind::flag, 0, 0, 0, "write the ASA values into the result files" },
        { .flag = &sStructureSettings::writeAsa } },
    { { "calc_rasa", eValueKind::flag, 0, 0, 0, "compute relative ASA (implies --calc-asa)" },
        { .flag = &sStructureSettings::calcRasa } },
    { { "standard_asa", eValueKind::path, 0, 0, 0, "standard ASA file" },
        { .text = &sStructureSettings::standardAsa } },
    { { "calc_dpx", eValueKind::flag, 0, 0, 0, "compute depth indices (implies --calc-asa)" },
        { .flag = &sStructureSettings::calcDpx } },
    { { "calc_cx", eValueKind::flag, 0, 0, 0, "compute protrusion indices" }, { .flag = &sStructureSettings::calcCx } },
    { { "cx_threshold", eValueKind::number, 5.0, 15.0, 0.5, "sphere radius of the protrusion index, A" },
        { .number = &sStructureSettings::cxThreshold } },
    { { "cx_volume", eValueKind::number, 15.0, 25.0, 0.1, "mean atom volume of the protrusion index, A^3" },
        { .number = &sStructureSettings::cxVolume } },
    { { "calc_hydro", eValueKind::flag, 0, 0, 0, "assign residue hydrophobicity" },
        { .flag = &sStructureSettings::calcHydro } },
    { { "hydro_file", eValueKind::path, 0, 0, 0, "hydrophobicity file" }, { .text = &sStructureSettings::hydroFile } },
    { { "radii_filename", eValueKind::path, 0, 0, 0, "van der Waals radii file" },
        { .text = &sStructureSettings::radiiFilename } },
    { { "write_xml", eValueKind::flag, 0, 0, 0, "write XML documents" }, { .flag = &sStructureSettings::writeXml } },
    { { "write_table", eValueKind::flag, 0, 0, 0, "write tables" }, { .flag = &sStructureSettings::writeTable } },
    { { "output_dir", eValueKind::path, 0, 0, 0, "existing directory for the result files" },
        { .text = &sStructureSettings::outputDir } },
    { { "write_csv", eValueKind::flag, 0, 0, 0, "write comma-separated tables (.csv)" },
        { .flag = &sStructureSettings::writeCsv } },
    { { "write_structure", eValueKind::flag, 0, 0, 0,
          "write the structure with a value in the B-factor column\n(.pdb from PDB input, .cif from mmCIF input)" },
        { .flag = &sStructureSettings::writeStructure } },
    { { "structure_value", eValueKind::choice, 0, 0, 0,
          "the value of those structure files: asa (per atom, A^2),\nrasa (per residue, %), dpx or cx (per atom), "
          "hydrophobicity\n(per residue); its attribute must be computed",
          structureValueNames },
        { .value = &sStructureSettings::structureValue } },
};

// The threshold's range depends on the criterion and is checked once that is known.
const sKeyEntry<sInteractionSettings> interactionEntries[] = {
    { { "contact_criterion", eValueKind::integer, 1, 4, 1,
          "1 maximum distance, 2 van der Waals distance, 3 ASA change, 4 atom-pair table" },
        { .integer = &sInteractionSettings::contactCriterion } },
    { { "threshold", eValueKind::number, 0, 0, 0.05, "distance threshold of criteria 1 (0 to 10) and 2 (0 to 5), A" },
        { .number = &sInteractionSettings::threshold } },
    { { "delta_asa", eValueKind::number, 0.05, 100.0, 0.05, "ASA change that makes a contact (criterion 3), A^2" },
        { .number = &sInteractionSettings::deltaAsa } },
    { { "z_slice", eValueKind::number, 0.1, 1.0, 0.05,
          "slice thickness of the ASA computation (criterion 3, interfaces), A" },
        { .slice = &sSliceParameters::sliceThickness } },
    { { "r_solvent", eValueKind::number, 0.0, 2.0, 0.05, "solvent probe radius (criterion 3, interfaces), A" },
        { .slice = &sSliceParameters::probeRadius } },
    { { "radii_filename", eValueKind::path, 0, 0, 0, "van der Waals radii file" },
        { .text = &sInteractionSettings::radiiFilename } },
    { { "write_contacts", eValueKind::flag, 0, 0, 0, "write the contacts (not with criterion 3)" },
        { .flag = &sInteractionSettings::writeContacts } },
    { { "write_binding_residues", eValueKind::flag, 0, 0, 0, "write the binding residues" },
        { .flag = &sInteractionSettings::writeBindingResidues } },
    { { "write_binding_state", eValueKind::flag, 0, 0, 0, "write the binding status of every residue" },
        { .flag = &sInteractionSettings::writeBindingState } },
    { { "write_xml", eValueKind::flag, 0, 0, 0, "write XML documents" }, { .flag = &sInteractionSettings::writeXml } },
    { { "write_table", eValueKind::flag, 0, 0, 0, "write tables" }, { .flag = &sInteractionSettings::writeTable } },
    { { "output_dir", eValueKind::path, 0, 0, 0, "existing directory for the result files" },
        { .text = &sInteractionSettings::outputDir } },
    { { "write_csv", eValueKind::flag, 0, 0, 0, "write comma-separated tables (.csv)" },
        { .flag = &sInteractionSettings::writeCsv } },
    { { "write_interfaces", eValueKind::flag, 0, 0, 0,
          "write the interface summary: buried area, residues and bonds\nof every pair of chains" },
        { .flag = &sInteractionSettings::writeInterfaces } },
    { { "partners", eValueKind::text, 0, 0, 0,
          "one pair of two sides instead, each a comma-separated list\nof chain ids taken as one body (H,L:A)" },
        { .text = &sInteractionSettings::partners } },
    { { "interface_min_delta", eValueKind::number, 0.0, 100.0, 0.1,
          "area drop that puts a residue at an interface, A^2" },
        { .number = &sInteractionSettings::interfaceMinDelta } },
};

QString analysisName(eAnalysisKind kind)
{
    return kind == eAnalysisKind::structure ? QStringLiteral("structure") : QStringLiteral("interaction");
}

QString flagText(bool flag) { return flag ? QStringLiteral("1") : QStringLiteral("0"); }

// The colon and tab are also what defaultValueText searches for when it takes a value back out of
// such a line, so the two must change together. readConfigurationFile is less strict and takes
// blanks or nothing in place of the tab.
QString line(const char* key, const QString& value) { return QLatin1String(key) + QLatin1String(":\t") + value; }

// The empty result lets the caller tell an unknown word from a false flag. Outer blanks and case
// don't count: " Yes " is true, "OFF" is false and "2" is neither.
std::optional<bool> parseFlag(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes")
        || word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no")
        || word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// Where a value came from, for the start of an error message.
QString at(const sRawValue& value, const char* key)
{
    // An origin that starts this way is used without the key's name. One from a file holds only
    // path and line, so the key is added, as in "run.cfg:7: z_slice: ".
    if (value.origin.startsWith(QLatin1String("option ")))
        return value.origin + QStringLiteral(": ");
    return value.origin + QStringLiteral(": ") + QString::fromLatin1(key) + QStringLiteral(": ");
}

// Checked values, sorted by the kind of their key. typeValues fills the maps and assignGiven reads
// them; a key that is missing from its map was not given, which is how defaults survive. Integers
// share the numbers map with the other numbers.
struct sTypedValues {
    std::map<QString, bool> flags;
    std::map<QString, double> numbers;
    std::map<QString, QString> paths;
    std::map<QString, QString> choices; // one of the key's words, in lower case
    std::map<QString, QString> texts;
};

QString choicesText(std::span<const std::string_view> choices)
{
    QStringList words;
    // A string_view need not end in a null character, so its length goes along with the pointer.
    for (const std::string_view word : choices)
        words << QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
    return words.join(QStringLiteral(", "));
}

// Checks and converts all raw values before a setting is touched, and stops at the first bad one
// with its origin in the error. On failure typed may be partly filled, so the callers return
// without using it.
bool typeValues(eAnalysisKind kind, const tRawValues& raw, sTypedValues& typed, QString& error)
{
    for (const auto& [key, value] : raw) {
        const sSettingKey* descriptor = findSettingKey(kind, key);
        if (!descriptor) {
            error = value.origin
                + QStringLiteral(": %1: not a key of the %2 configuration file").arg(key, analysisName(kind));
            return false;
        }
        switch (descriptor->kind) {
        case eValueKind::flag: {
            const std::optional<bool> flag = parseFlag(value.text);
            if (!flag) {
                error = at(value, descriptor->key) + QStringLiteral("\"%1\" is not a flag (1 or 0)").arg(value.text);
                return false;
            }
            typed.flags[key] = *flag;
            break;
        }
        case eValueKind::number:
        case eValueKind::integer: {
            bool ok = false;
            const QString text = value.text.trimmed();
            // toInt refuses "2.0" and numbers too large for an int by clearing ok; what it accepts
            // fits a double exactly, so one variable serves both kinds.
            const double number = descriptor->kind == eValueKind::integer ? text.toInt(&ok) : text.toDouble(&ok);
            if (!ok || !std::isfinite(number)) {
                error = at(value, descriptor->key)
                    + QStringLiteral("\"%1\" is not %2")
                          .arg(value.text,
                              descriptor->kind == eValueKind::integer ? QStringLiteral("an integer")
                                                                      : QStringLiteral("a number"));
                return false;
            }
            // Keys with equal limits are not checked here; the interaction threshold is such a
            // key, and applySettingValues checks it later. For z_slice, with limits 0.1 and 1.0,
            // the value 1.0 passes and 1.05 is refused.
            const bool ranged = descriptor->minimum != descriptor->maximum;
            if (ranged && (number < descriptor->minimum || number > descriptor->maximum)) {
                error = at(value, descriptor->key)
                    + QStringLiteral("%1 is out of range (%2 to %3)")
                          .arg(text, settingNumberText(descriptor->minimum), settingNumberText(descriptor->maximum));
                return false;
            }
            typed.numbers[key] = number;
            break;
        }
        case eValueKind::path:
            // Not trimmed, unlike the other kinds, because a blank at the end can be part of a
            // file name.
            typed.paths[key] = value.text;
            break;
        case eValueKind::text:
            typed.texts[key] = value.text.trimmed();
            break;
        case eValueKind::choice: {
            const QString word = value.text.trimmed().toLower();
            bool known = false;
            // The typed word is in lower case by now, so "RASA" matches "rasa", but a choice
            // listed with a capital letter could never be matched.
            for (const std::string_view choice : descriptor->choices)
                known = known || word == QLatin1String(choice.data(), static_cast<qsizetype>(choice.size()));
            if (!known) {
                error = at(value, descriptor->key)
                    + QStringLiteral("\"%1\" is not one of %2").arg(value.text, choicesText(descriptor->choices));
                return false;
            }
            typed.choices[key] = word;
            break;
        }
        }
    }
    return true;
}

// Overwrites target only when the key was given, so defaults stand for keys left out.
template <typename T> void assignIfGiven(const std::map<QString, T>& values, const char* key, T& target)
{
    if (auto it = values.find(QLatin1String(key)); it != values.end())
        target = it->second;
}

// The keys of one table without their places, for the callers that only read about them.
template <typename tSettings, std::size_t count>
std::array<sSettingKey, count> keysOf(const sKeyEntry<tSettings> (&entries)[count])
{
    // The array has the table's own length, deduced from the parameter, so a new row needs no
    // count to be changed.
    std::array<sSettingKey, count> keys;
    for (std::size_t k = 0; k < count; ++k)
        keys[k] = entries[k].key;
    return keys;
}

// The value at the key's place, as the configuration files write it.
template <typename tSettings> QString valueText(const tSettings& settings, const sKeyPlace<tSettings>& place)
{
    if (place.flag)
        return flagText(settings.*place.flag);
    if (place.number)
        return settingNumberText(settings.*place.number);
    if (place.integer)
        return QString::number(settings.*place.integer);
    if (place.text)
        return settings.*place.text;
    if (place.slice)
        return settingNumberText(settings.slice.*place.slice);
    // Reached when none of the other pointers is set, so a row without a place would dereference a
    // null member pointer here.
    return QLatin1String(structureValueText(settings.*place.value).data());
}

// Puts the key's checked value at its place when the key was given.
template <typename tSettings>
void assignGiven(const sTypedValues& typed, const sKeyEntry<tSettings>& entry, tSettings& settings)
{
    // The place decides both which map is searched and which member is written. Values have passed
    // typeValues by now, so nothing is checked again.
    const sKeyPlace<tSettings>& place = entry.place;
    const char* key = entry.key.key;
    if (place.flag) {
        assignIfGiven(typed.flags, key, settings.*place.flag);
    } else if (place.number) {
        assignIfGiven(typed.numbers, key, settings.*place.number);
    } else if (place.slice) {
        assignIfGiven(typed.numbers, key, settings.slice.*place.slice);
    } else if (place.integer) {
        // The numbers map holds doubles, so assignIfGiven does not fit an int member. The cast
        // loses nothing, because typeValues read the number with toInt.
        if (auto it = typed.numbers.find(QLatin1String(key)); it != typed.numbers.end())
            settings.*place.integer = static_cast<int>(it->second);
    } else if (place.text) {
        // Paths and texts are both QString members, so only the key's kind tells which map holds
        // the value.
        assignIfGiven(entry.key.kind == eValueKind::path ? typed.paths : typed.texts, key, settings.*place.text);
    } else if (auto it = typed.choices.find(QLatin1String(key)); it != typed.choices.end()) {
        // Dereferenced without a test because typeValues lets through only words from the key's
        // choices. A word added to structureValueNames must therefore also be known to
        // structureValueFromText.
        settings.*place.value = *structureValueFromText(it->second.toStdString());
    }
}

} // namespace

std::span<const sSettingKey> settingKeys(eAnalysisKind kind)
{
    // Built at the first call and kept until the program ends, so the returned spans, and the
    // pointers that findSettingKey takes from them, stay valid for callers to keep.
    static const auto structureKeys = keysOf(structureEntries);
    static const auto interactionKeys = keysOf(interactionEntries);
    if (kind == eAnalysisKind::structure)
        return structureKeys;
    return interactionKeys;
}

const sSettingKey* findSettingKey(eAnalysisKind kind, const QString& key)
{
    // Bound by reference because the address is returned: it must be that of the element in the
    // static array, not of a copy that ends with the loop. The comparison is exact, so case
    // counts, and an unknown key gives null.
    for (const sSettingKey& descriptor : settingKeys(kind)) {
        if (key == QLatin1String(descriptor.key))
            return &descriptor;
    }
    return nullptr;
}

// Only for keys that are in the table of that analysis: the result of the search is dereferenced
// untested. Text from a user goes through findSettingKey instead, where null can be checked.
const sSettingKey& settingKey(eAnalysisKind kind, const char* key) { return *findSettingKey(kind, QLatin1String(key)); }

// Six significant digits without trailing zeros: 5.0 becomes "5", 0.05 stays "0.05" and 1234567
// becomes "1.23457e+06". The decimal point doesn't depend on the locale, so written files read
// back everywhere.
QString settingNumberText(double value) { return QString::number(value, 'g', 6); }

QString defaultValueText(eAnalysisKind kind, const sSettingKey& key)
{
    const QString name = QLatin1String(key.key);
    // This key has no fixed default, since applySettingValues copies the final calcAsa when it is
    // left out.
    if (name == QLatin1String("write_asa"))
        return QStringLiteral("that of calc_asa");
    if (name == QLatin1String("output_dir"))
        return QStringLiteral("the current folder (made when missing)");
    if (name == QLatin1String("standard_asa"))
        return QStringLiteral("bundled standard.asa");
    if (name == QLatin1String("hydro_file"))
        return QStringLiteral("bundled kyte_doolittle.hpb");
    if (name == QLatin1String("radii_filename"))
        return QStringLiteral("bundled protor.radii");
    // Written only with the interfaces.
    if (name == QLatin1String("write_interfaces"))
        return QStringLiteral("0");
    if (name == QLatin1String("partners"))
        return QStringLiteral("none (every pair of chains)");
    // Taken straight from the struct because configurationLines writes this key only together with
    // the interfaces.
    if (name == QLatin1String("interface_min_delta"))
        return settingNumberText(sInteractionSettings().interfaceMinDelta);
    // Otherwise the value a default-constructed settings struct writes; the ASA change
    // parameters are written only with their criterion.
    QStringList lines;
    if (kind == eAnalysisKind::structure) {
        lines = configurationLines(sStructureSettings());
    } else {
        sInteractionSettings asaChange;
        asaChange.contactCriterion = criterionAsaChange;
        // The second set is there for delta_asa and the slice parameters. For keys that both sets
        // hold, the search below stops at the first line found, so the plain defaults win;
        // contact_criterion would otherwise show the ASA change criterion.
        lines = configurationLines(sInteractionSettings()) + configurationLines(asaChange);
    }
    // With the colon and tab in the prefix, a key cannot match a longer key that merely begins
    // with its name.
    const QString prefix = name + QLatin1String(":\t");
    QString value;
    for (const QString& text : lines) {
        if (text.startsWith(prefix)) {
            value = text.mid(prefix.size());
            break;
        }
    }
    // The value found so far belongs to the default criterion, and the van der Waals criterion has
    // its own default, so that one is added in brackets.
    if (name == QLatin1String("threshold"))
        value += QStringLiteral(" (criterion %1: %2)")
                     .arg(criterionVanDerWaals)
                     .arg(settingNumberText(sInteractionSettings::defaultThreshold(criterionVanDerWaals)));
    return value;
}

QStringList configurationLines(const sStructureSettings& settings)
{
    QStringList lines;
    // Each row is written, empty paths included; the overload for the interaction analysis leaves
    // lines out.
    for (const auto& entry : structureEntries)
        lines << line(entry.key.key, valueText(settings, entry.place));
    return lines;
}

QStringList configurationLines(const sInteractionSettings& settings)
{
    // Only the parameters of the chosen criterion are written, and the interface keys only when
    // the interfaces are written, so that the files of other runs keep their lines; the
    // interfaces take the probe and slices written after them unless the criterion wrote them.
    sInteractionSettings shown = settings;
    // With the ASA change criterion the line says 0 whatever the flag holds, in step with
    // interactionResultPlan, which plans no contacts then. The change is made in a copy, so the
    // caller's settings keep their flag.
    shown.writeContacts = settings.writeContacts && settings.contactCriterion != criterionAsaChange;
    const bool distance
        = settings.contactCriterion == criterionMaximumDistance || settings.contactCriterion == criterionVanDerWaals;
    const bool asaChange = settings.contactCriterion == criterionAsaChange;
    auto written = [&](const sKeyEntry<sInteractionSettings>& entry) {
        const QLatin1String key(entry.key.key);
        if (key == QLatin1String("threshold"))
            return distance;
        // The slice rows are recognised by their place and not by name, so a further slice
        // parameter would follow the same rule without a change here.
        if (key == QLatin1String("delta_asa") || entry.place.slice)
            return asaChange;
        if (key == QLatin1String("write_interfaces") || key == QLatin1String("interface_min_delta"))
            return settings.writeInterfaces;
        // An empty text stands for every pair of chains, so no line is written for it.
        if (key == QLatin1String("partners"))
            return settings.writeInterfaces && !settings.partners.isEmpty();
        return true;
    };
    QStringList lines;
    for (const auto& entry : interactionEntries) {
        if (written(entry))
            lines << line(entry.key.key, valueText(shown, entry.place));
    }
    // The interfaces need the probe and slices too. When the criterion is the ASA change, the loop
    // above has already written them, and writing them again would make a file that
    // readConfigurationFile refuses, since it allows a key only once.
    if (settings.writeInterfaces && !asaChange) {
        for (const auto& entry : interactionEntries) {
            if (entry.place.slice)
                lines << line(entry.key.key, valueText(shown, entry.place));
        }
    }
    return lines;
}

bool writeConfigurationFile(const QString& path, const QStringList& lines)
{
    QByteArray data;
    bool latin1 = true;
    for (const QString& text : lines) {
        // One encoding is chosen for the whole file before a byte is written. A single character
        // above 0xFF, such as a Greek letter, turns all lines to UTF-8; otherwise each character
        // is one Latin-1 byte, so "é" is written as 0xE9.
        for (const QChar c : text)
            latin1 = latin1 && c.unicode() <= 0xFF;
    }
    for (const QString& text : lines) {
        data += latin1 ? text.toLatin1() : text.toUtf8();
        data += '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Fewer bytes than asked for count as failure. The flush is part of the test because data may
    // still sit in the buffer, where a full disk would not show yet.
    return file.write(data) == data.size() && file.flush();
}

QString decodeSettingsText(const QByteArray& bytes)
{
    // Stateless makes a multi-byte character cut off at the end count as an error, instead of
    // being held back for a next call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns an object that converts only when it is assigned to a string, so the QString
    // type matters: with auto, hasError would be asked before a byte was decoded. The bytes 63 61
    // 66 E9 are not valid UTF-8, so they are read again as Latin-1 and give "café".
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Reads keys and raw texts only; the values themselves are checked later by applySettingValues.
// Entries already in values are replaced by those of the file. After a failure values still holds
// the lines read before the bad one.
bool readConfigurationFile(eAnalysisKind kind, const QString& path, tRawValues& values, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Could not open file ") + path;
        return false;
    }
    const eAnalysisKind otherKind
        = kind == eAnalysisKind::structure ? eAnalysisKind::interaction : eAnalysisKind::structure;
    // Kept apart from values, so that a key the caller had put there before the call doesn't count
    // as given twice.
    std::map<QString, int> firstLineOf;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        ++lineNumber;
        // Removes both characters, so files with Windows line ends read the same; the last line
        // may have no line end at all.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString text = decodeSettingsText(bytes);
        const QString origin = path + QLatin1Char(':') + QString::number(lineNumber);
        // A "#" starts a comment only as the first character that isn't blank. Later in a line it
        // belongs to the value, so a path may contain it.
        if (text.trimmed().isEmpty() || text.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // Splits at the first colon, which leaves later ones in the value: "partners:\tH,L:A"
        // gives the value "H,L:A", and a drive letter in a path survives too.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            error = origin + QStringLiteral(": expected a key, a colon, a tab and a value, found \"%1\"").arg(text);
            return false;
        }
        const QString key = text.left(colon).trimmed();
        // Values keep everything after the blanks that follow the colon, so a path may hold blanks.
        QString value = text.mid(colon + 1);
        while (value.startsWith(QLatin1Char('\t')) || value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        // typeValues would refuse the key as well, but only here is the other analysis searched,
        // so that the message can tell a file of the wrong kind from a misspelt key.
        if (!findSettingKey(kind, key)) {
            error
                = origin + QStringLiteral(": %1: not a key of the %2 configuration file").arg(key, analysisName(kind));
            if (findSettingKey(otherKind, key))
                error += QStringLiteral(" (it belongs to the %1 analysis)").arg(analysisName(otherKind));
            return false;
        }
        if (firstLineOf.contains(key)) {
            error = origin + QStringLiteral(": %1: given twice (first in line %2)").arg(key).arg(firstLineOf[key]);
            return false;
        }
        firstLineOf[key] = lineNumber;
        // The origin travels with the value, so that errors found later still name the file and
        // line.
        values[key] = { value, origin };
    }
    return true;
}

// Expects settings to hold the defaults already, since keys left out keep what is there. It can
// fail only before the first assignment, so settings is unchanged when it returns false.
bool applySettingValues(const tRawValues& values, sStructureSettings& settings, QString& error)
{
    sTypedValues typed;
    if (!typeValues(eAnalysisKind::structure, values, typed, error))
        return false;
    for (const auto& entry : structureEntries)
        assignGiven(typed, entry, settings);
    // Relative ASA and the depth index are computed from the atoms' ASA, so the window checks
    // and locks "Accessible Surface Area" while either is on; with ASA alone its "write" box
    // follows the ASA box.
    settings.calcAsa = settings.calcAsa || settings.calcRasa || settings.calcDpx;
    // Has to follow the line above, because it copies the final calcAsa: a file with nothing but
    // "calc_dpx: 1" ends with both calcAsa and writeAsa on. A given write_asa is left as it is.
    if (!typed.flags.contains(QStringLiteral("write_asa")))
        settings.writeAsa = settings.calcAsa;
    return true;
}

// Unlike the structure overload, this one can fail after settings has been changed, as the
// threshold and the partners are checked once the values are assigned. A caller that gets false
// must not go on with these settings.
bool applySettingValues(const tRawValues& values, sInteractionSettings& settings, QString& error)
{
    sTypedValues typed;
    if (!typeValues(eAnalysisKind::interaction, values, typed, error))
        return false;
    // Comes before the threshold steps because both its default and its upper limit depend on the
    // final contactCriterion.
    for (const auto& entry : interactionEntries)
        assignGiven(typed, entry, settings);
    // The window keeps one threshold per distance criterion.
    if (!typed.numbers.contains(QStringLiteral("threshold")))
        settings.threshold = sInteractionSettings::defaultThreshold(settings.contactCriterion);
    const double maximumThreshold = sInteractionSettings::maximumThreshold(settings.contactCriterion);
    // Only a given threshold is tested. With the ranges named in the key's help text, 7 passes for
    // criterion 1 (0 to 10) and is refused for criterion 2 (0 to 5).
    if (auto it = values.find(QStringLiteral("threshold"));
        it != values.end() && (settings.threshold < 0.0 || settings.threshold > maximumThreshold)) {
        error = at(it->second, "threshold")
            + QStringLiteral("%1 is out of range (0 to %2 for contact criterion %3)")
                  .arg(it->second.text.trimmed(), settingNumberText(maximumThreshold))
                  .arg(settings.contactCriterion);
        return false;
    }
    if (auto it = typed.texts.find(QStringLiteral("partners")); it != typed.texts.end()) {
        std::vector<std::string> side1;
        std::vector<std::string> side2;
        std::string reason;
        // An empty text means no chosen pair and skips the parser, which leaves both sides empty.
        if (!it->second.isEmpty() && !parseInterfacePartners(it->second.toStdString(), side1, side2, reason)) {
            // at() cannot throw here, because typed.texts gets its keys from values.
            error = at(values.at(QStringLiteral("partners")), "partners") + QString::fromStdString(reason);
            return false;
        }
        // Replaces the typed text, which assignGiven had stored, by one built from the two parsed
        // sides.
        settings.partners = QString::fromStdString(interfacePartnersText(side1, side2));
    }
    return true;
}
