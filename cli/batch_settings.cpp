// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_settings.h"

#include "path_bytes.h"
#include "time_stamp_file.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>

namespace {

enum class eValueKind { flag, number, integer, path };

// One key of a configuration file. The ranges are those of the window's spin boxes, so that a
// file the window writes is always accepted and a value the window cannot hold is refused.
struct sKeyDescriptor {
    const char* key;
    eValueKind kind;
    double minimum;
    double maximum;
    const char* defaultText;
    const char* help;
};

constexpr double unbounded = 0;

const sKeyDescriptor structureKeys[] = {
    { "analyze_bound", eValueKind::flag, 0, 0, "0", "analyse each structure as a whole (bound)" },
    { "analyze_unbound", eValueKind::flag, 0, 0, "0", "analyse each chain as if it were alone (unbound)" },
    { "calc_asa", eValueKind::flag, 0, 0, "0", "compute accessible surface areas" },
    { "z_slice", eValueKind::number, 0.1, 1.0, "0.25", "slice thickness of the ASA computation, A" },
    { "r_solvent", eValueKind::number, 0.0, 2.0, "1.4", "solvent probe radius, A" },
    { "write_asa", eValueKind::flag, 0, 0, "that of calc_asa", "write the ASA values into the result files" },
    { "calc_rasa", eValueKind::flag, 0, 0, "0", "compute relative ASA (implies --calc-asa)" },
    { "standard_asa", eValueKind::path, 0, 0, "bundled standard.asa", "standard ASA file" },
    { "calc_dpx", eValueKind::flag, 0, 0, "0", "compute depth indices (implies --calc-asa)" },
    { "calc_cx", eValueKind::flag, 0, 0, "0", "compute protrusion indices" },
    { "cx_threshold", eValueKind::number, 5.0, 15.0, "10", "sphere radius of the protrusion index, A" },
    { "cx_volume", eValueKind::number, 15.0, 25.0, "20.1", "mean atom volume of the protrusion index, A^3" },
    { "calc_hydro", eValueKind::flag, 0, 0, "0", "assign residue hydrophobicity" },
    { "hydro_file", eValueKind::path, 0, 0, "bundled kyte_doolittle.hpb", "hydrophobicity file" },
    { "radii_filename", eValueKind::path, 0, 0, "bundled protor.radii", "van der Waals radii file" },
    { "write_xml", eValueKind::flag, 0, 0, "0", "write XML documents" },
    { "write_table", eValueKind::flag, 0, 0, "0", "write tables" },
    { "output_dir", eValueKind::path, 0, 0, "none", "existing directory for the result files" },
};

// The threshold's range depends on the criterion and is checked once that is known.
const sKeyDescriptor interactionKeys[] = {
    { "contact_criterion", eValueKind::integer, 1, 4, "1",
        "1 maximum distance, 2 van der Waals distance, 3 ASA change, 4 atom-pair table" },
    { "threshold", eValueKind::number, unbounded, unbounded, "4.5 (criterion 2: 0.5)",
        "distance threshold of criteria 1 (0 to 10) and 2 (0 to 5), A" },
    { "delta_asa", eValueKind::number, 0.05, 100.0, "1", "ASA change that makes a contact (criterion 3), A^2" },
    { "z_slice", eValueKind::number, 0.1, 1.0, "0.25", "slice thickness of the ASA computation (criterion 3), A" },
    { "r_solvent", eValueKind::number, 0.0, 2.0, "1.4", "solvent probe radius (criterion 3), A" },
    { "radii_filename", eValueKind::path, 0, 0, "bundled protor.radii", "van der Waals radii file" },
    { "write_contacts", eValueKind::flag, 0, 0, "0", "write the contacts (not with criterion 3)" },
    { "write_binding_residues", eValueKind::flag, 0, 0, "0", "write the binding residues" },
    { "write_binding_state", eValueKind::flag, 0, 0, "0", "write the binding status of every residue" },
    { "write_xml", eValueKind::flag, 0, 0, "0", "write XML documents" },
    { "write_table", eValueKind::flag, 0, 0, "0", "write tables" },
    { "output_dir", eValueKind::path, 0, 0, "none", "existing directory for the result files" },
};

std::span<const sKeyDescriptor> keysOf(eBatchCommand command)
{
    if (command == eBatchCommand::structure)
        return structureKeys;
    return interactionKeys;
}

const sKeyDescriptor* findKey(eBatchCommand command, const QString& key)
{
    for (const sKeyDescriptor& descriptor : keysOf(command)) {
        if (key == QLatin1String(descriptor.key))
            return &descriptor;
    }
    return nullptr;
}

QString commandName(eBatchCommand command)
{
    return command == eBatchCommand::structure ? QStringLiteral("structure") : QStringLiteral("interaction");
}

QString optionName(const char* key)
{
    return QStringLiteral("--") + QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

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

QString formatNumber(double value) { return QString::number(value, 'g', 6); }

// Where a value came from, for the start of an error message.
QString at(const sRawValue& value, const char* key)
{
    if (value.origin.startsWith(QLatin1String("option ")))
        return value.origin + QStringLiteral(": ");
    return value.origin + QStringLiteral(": ") + QString::fromLatin1(key) + QStringLiteral(": ");
}

using tRawValues = std::map<QString, sRawValue>;

// The window writes its list and configuration files in Latin-1; lists made with other tools
// are UTF-8, which Latin-1 text with accented letters almost never is.
QString decodeFileText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

struct sTypedValues {
    std::map<QString, bool> flags;
    std::map<QString, double> numbers;
    std::map<QString, QString> paths;
};

bool typeValues(eBatchCommand command, const tRawValues& raw, sTypedValues& typed, QString& error)
{
    for (const auto& [key, value] : raw) {
        const sKeyDescriptor* descriptor = findKey(command, key);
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
            const double number = descriptor->kind == eValueKind::integer ? text.toInt(&ok) : text.toDouble(&ok);
            if (!ok || !std::isfinite(number)) {
                error = at(value, descriptor->key)
                    + QStringLiteral("\"%1\" is not %2")
                          .arg(value.text,
                              descriptor->kind == eValueKind::integer ? QStringLiteral("an integer")
                                                                      : QStringLiteral("a number"));
                return false;
            }
            const bool ranged = descriptor->minimum != unbounded || descriptor->maximum != unbounded;
            if (ranged && (number < descriptor->minimum || number > descriptor->maximum)) {
                error = at(value, descriptor->key)
                    + QStringLiteral("%1 is out of range (%2 to %3)")
                          .arg(text, formatNumber(descriptor->minimum), formatNumber(descriptor->maximum));
                return false;
            }
            typed.numbers[key] = number;
            break;
        }
        case eValueKind::path:
            typed.paths[key] = value.text;
            break;
        }
    }
    return true;
}

// Reads "key:<tab>value" lines; blank lines and lines starting with "#" are skipped. Values
// keep everything after the blanks that follow the colon, so a path may hold blanks.
bool readConfigurationFile(eBatchCommand command, const QString& path, tRawValues& values, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Could not open file ") + path;
        return false;
    }
    const eBatchCommand otherCommand
        = command == eBatchCommand::structure ? eBatchCommand::interaction : eBatchCommand::structure;
    std::map<QString, int> firstLineOf;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        ++lineNumber;
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = decodeFileText(bytes);
        const QString origin = path + QLatin1Char(':') + QString::number(lineNumber);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            error = origin + QStringLiteral(": expected a key, a colon, a tab and a value, found \"%1\"").arg(line);
            return false;
        }
        const QString key = line.left(colon).trimmed();
        QString text = line.mid(colon + 1);
        while (text.startsWith(QLatin1Char('\t')) || text.startsWith(QLatin1Char(' ')))
            text.remove(0, 1);
        const sKeyDescriptor* descriptor = findKey(command, key);
        if (!descriptor) {
            error = origin
                + QStringLiteral(": %1: not a key of the %2 configuration file").arg(key, commandName(command));
            if (findKey(otherCommand, key))
                error += QStringLiteral(" (it belongs to the %1 analysis)").arg(commandName(otherCommand));
            return false;
        }
        if (firstLineOf.contains(key)) {
            error = origin + QStringLiteral(": %1: given twice (first in line %2)").arg(key).arg(firstLineOf[key]);
            return false;
        }
        firstLineOf[key] = lineNumber;
        values[key] = { text, origin };
    }
    return true;
}

bool isFlagWord(const QString& text)
{
    return parseFlag(text).has_value() && !text.trimmed().isEmpty() && text == text.trimmed();
}

bool parsePositiveCount(const QString& text, unsigned& count)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 4096)
        return false;
    count = static_cast<unsigned>(value);
    return true;
}

// Overwrites target only when the key was given, so defaults stand for keys left out.
template <typename T> void assignIfGiven(const std::map<QString, T>& values, const char* key, T& target)
{
    if (auto it = values.find(QLatin1String(key)); it != values.end())
        target = it->second;
}

void applyStructure(const sTypedValues& typed, sStructureSettings& settings)
{
    auto flag = [&](const char* key, bool& target) { assignIfGiven(typed.flags, key, target); };
    auto number = [&](const char* key, double& target) { assignIfGiven(typed.numbers, key, target); };
    auto path = [&](const char* key, QString& target) { assignIfGiven(typed.paths, key, target); };
    flag("analyze_bound", settings.analyzeBound);
    flag("analyze_unbound", settings.analyzeUnbound);
    flag("calc_asa", settings.calcAsa);
    number("z_slice", settings.zSlice);
    number("r_solvent", settings.rSolvent);
    flag("write_asa", settings.writeAsa);
    flag("calc_rasa", settings.calcRasa);
    path("standard_asa", settings.standardAsa);
    flag("calc_dpx", settings.calcDpx);
    flag("calc_cx", settings.calcCx);
    number("cx_threshold", settings.cxThreshold);
    number("cx_volume", settings.cxVolume);
    flag("calc_hydro", settings.calcHydro);
    path("hydro_file", settings.hydroFile);
    path("radii_filename", settings.radiiFilename);
    flag("write_xml", settings.writeXml);
    flag("write_table", settings.writeTable);
    path("output_dir", settings.outputDir);
    // Relative ASA and the depth index are computed from the atoms' ASA, so the window checks
    // and locks "Accessible Surface Area" while either is on; with ASA alone its "write" box
    // follows the ASA box.
    settings.calcAsa = settings.calcAsa || settings.calcRasa || settings.calcDpx;
    if (!typed.flags.contains(QStringLiteral("write_asa")))
        settings.writeAsa = settings.calcAsa;
}

bool applyInteraction(const sTypedValues& typed, const tRawValues& raw, sInteractionSettings& settings, QString& error)
{
    auto flag = [&](const char* key, bool& target) { assignIfGiven(typed.flags, key, target); };
    auto number = [&](const char* key, double& target) { assignIfGiven(typed.numbers, key, target); };
    auto path = [&](const char* key, QString& target) { assignIfGiven(typed.paths, key, target); };
    double criterion = settings.contactCriterion;
    number("contact_criterion", criterion);
    settings.contactCriterion = static_cast<int>(criterion);
    // The window keeps one threshold per distance criterion and starts the van der Waals one
    // at 0.5; its spin box allows 0 to 10 for the first and 0 to 5 for the second.
    settings.threshold = settings.contactCriterion == 2 ? 0.5 : 4.5;
    number("threshold", settings.threshold);
    const double maximumThreshold = settings.contactCriterion == 2 ? 5.0 : 10.0;
    if (auto it = raw.find(QStringLiteral("threshold"));
        it != raw.end() && (settings.threshold < 0.0 || settings.threshold > maximumThreshold)) {
        error = at(it->second, "threshold")
            + QStringLiteral("%1 is out of range (0 to %2 for contact criterion %3)")
                  .arg(it->second.text.trimmed(), formatNumber(maximumThreshold))
                  .arg(settings.contactCriterion);
        return false;
    }
    number("delta_asa", settings.deltaAsa);
    number("z_slice", settings.zSlice);
    number("r_solvent", settings.rSolvent);
    path("radii_filename", settings.radiiFilename);
    flag("write_contacts", settings.writeContacts);
    flag("write_binding_residues", settings.writeBindingResidues);
    flag("write_binding_state", settings.writeBindingState);
    flag("write_xml", settings.writeXml);
    flag("write_table", settings.writeTable);
    path("output_dir", settings.outputDir);
    return true;
}

} // namespace

bool readInputList(const QString& path, QStringList& files, QString& reason)
{
    // Read through the descriptor to its end: a pipe, standard input ("-") or a process
    // substitution has no size to ask for, and is empty only once its writer closes it.
    const bool standardInput = path == QLatin1String("-");
    const int fd = standardInput ? STDIN_FILENO : ::open(pathToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QByteArray content;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            if (!standardInput)
                ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    if (!standardInput)
        ::close(fd);
    const QList<QByteArray> lines = content.split('\n');
    for (QByteArray bytes : lines) {
        while (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.trimmed().isEmpty())
            continue;
        // A line that is not UTF-8 is a name's own bytes when the file system holds that name
        // (a list made with ls or find); otherwise it is the window's Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            files << text;
        else if (::access(bytes.constData(), F_OK) == 0)
            files << pathFromBytes(bytes);
        else
            files << QString::fromLatin1(bytes);
    }
    return true;
}

std::optional<sBatchInvocation> parseBatchCommandLine(const QStringList& arguments, QString& error)
{
    sBatchInvocation invocation;
    if (arguments.isEmpty()) {
        error = QStringLiteral("missing command: structure or interaction (see --help)");
        return std::nullopt;
    }
    const QString& commandWord = arguments.first();
    if (commandWord == QLatin1String("--help") || commandWord == QLatin1String("-h")) {
        invocation.help = true;
        return invocation;
    }
    if (commandWord == QLatin1String("--version")) {
        invocation.version = true;
        return invocation;
    }
    if (commandWord == QLatin1String("structure"))
        invocation.command = eBatchCommand::structure;
    else if (commandWord == QLatin1String("interaction"))
        invocation.command = eBatchCommand::interaction;
    else {
        error = QStringLiteral("unknown command \"%1\": structure or interaction (see --help)").arg(commandWord);
        return std::nullopt;
    }
    const eBatchCommand command = invocation.command;

    QString configPath;
    QStringList listPaths;
    tRawValues optionValues;
    bool onlyFiles = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (onlyFiles || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            invocation.inputFiles << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> attached;
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals > 0) {
            name = argument.left(equals);
            attached = argument.mid(equals + 1);
        }
        auto takeValue = [&]() -> std::optional<QString> {
            if (attached)
                return attached;
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("option %1 needs a value").arg(name);
                return std::nullopt;
            }
            return arguments[++i];
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            invocation.help = true;
            return invocation;
        }
        if (name == QLatin1String("--version")) {
            invocation.version = true;
            return invocation;
        }
        if (name == QLatin1String("--quiet") || name == QLatin1String("-q")) {
            invocation.quiet = true;
            continue;
        }
        if (name == QLatin1String("--config")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            if (!configPath.isEmpty()) {
                error = QStringLiteral("option --config given twice");
                return std::nullopt;
            }
            configPath = *value;
            continue;
        }
        if (name == QLatin1String("--list")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            listPaths << *value;
            continue;
        }
        if (name == QLatin1String("--timestamp")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            if (!isValidTimeStamp(*value)) {
                error = QStringLiteral("option --timestamp: \"%1\" is not a date and time as yyyyMMddhhmm").arg(*value);
                return std::nullopt;
            }
            invocation.timeStamp = *value;
            continue;
        }
        if (name == QLatin1String("--timestamp-file")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            if (value->isEmpty()) {
                error = QStringLiteral("option --timestamp-file needs a file name");
                return std::nullopt;
            }
            invocation.timeStampFile = *value;
            continue;
        }
        if (name == QLatin1String("--shard")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            invocation.shard = parseInputShard(*value);
            if (!invocation.shard) {
                error = QStringLiteral("option --shard: \"%1\" is not K/N with 1 <= K <= N").arg(*value);
                return std::nullopt;
            }
            continue;
        }
        if (name == QLatin1String("--output-layout")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            const std::optional<eOutputLayout> layout = parseOutputLayout(*value);
            if (!layout) {
                error = QStringLiteral("option --output-layout: \"%1\" is not flat or divided").arg(*value);
                return std::nullopt;
            }
            invocation.outputLayout = *layout;
            continue;
        }
        if (name == QLatin1String("--skip-existing") && !attached) {
            invocation.skipExisting = true;
            continue;
        }
        if (name == QLatin1String("--status-file") || name == QLatin1String("--failed-list")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            if (value->isEmpty()) {
                error = QStringLiteral("option %1 needs a file name").arg(name);
                return std::nullopt;
            }
            (name == QLatin1String("--status-file") ? invocation.statusFile : invocation.failedList) = *value;
            continue;
        }
        if (name == QLatin1String("--jobs") || name == QLatin1String("-j")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            if (!parsePositiveCount(*value, invocation.jobs)) {
                error = QStringLiteral("option --jobs: \"%1\" is not a number of threads (1 or more)").arg(*value);
                return std::nullopt;
            }
            continue;
        }
        if (name == QLatin1String("--models")) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            if (*value != QLatin1String("all") && *value != QLatin1String("first")) {
                error = QStringLiteral("option --models: \"%1\" is neither all nor first").arg(*value);
                return std::nullopt;
            }
            invocation.readOptions.allModels = *value == QLatin1String("all");
            continue;
        }
        if (name == QLatin1String("--contact-table") && command == eBatchCommand::interaction) {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            invocation.contactTable = *value;
            continue;
        }

        bool negated = false;
        QString key = name.startsWith(QLatin1String("--")) ? name.mid(2) : QString();
        if (key.startsWith(QLatin1String("no-"))) {
            const QString positive = key.mid(3).replace(QLatin1Char('-'), QLatin1Char('_'));
            if (const sKeyDescriptor* d = findKey(command, positive); d && d->kind == eValueKind::flag && !attached) {
                negated = true;
                key = key.mid(3);
            }
        }
        key.replace(QLatin1Char('-'), QLatin1Char('_'));
        const sKeyDescriptor* descriptor = key.isEmpty() ? nullptr : findKey(command, key);
        if (!descriptor) {
            error
                = QStringLiteral("unknown option %1 for the %2 analysis (see --help)").arg(name, commandName(command));
            return std::nullopt;
        }
        QString text;
        if (descriptor->kind == eValueKind::flag) {
            if (negated)
                text = QStringLiteral("0");
            else if (attached)
                text = *attached;
            else if (i + 1 < arguments.size() && isFlagWord(arguments[i + 1]))
                text = arguments[++i];
            else
                text = QStringLiteral("1");
        } else {
            const std::optional<QString> value = takeValue();
            if (!value)
                return std::nullopt;
            text = *value;
        }
        optionValues[key] = { text, QStringLiteral("option ") + optionName(descriptor->key) };
    }

    tRawValues values;
    if (!configPath.isEmpty() && !readConfigurationFile(command, configPath, values, error))
        return std::nullopt;
    for (const auto& [key, value] : optionValues)
        values[key] = value;

    sTypedValues typed;
    if (!typeValues(command, values, typed, error))
        return std::nullopt;
    if (command == eBatchCommand::structure)
        applyStructure(typed, invocation.structure);
    else if (!applyInteraction(typed, values, invocation.interaction, error))
        return std::nullopt;

    if (!invocation.timeStamp.isEmpty() && !invocation.timeStampFile.isEmpty()) {
        error = QStringLiteral("options --timestamp and --timestamp-file exclude each other");
        return std::nullopt;
    }
    for (const QString& listPath : std::as_const(listPaths)) {
        QString reason;
        if (!readInputList(listPath, invocation.inputFiles, reason)) {
            error = QStringLiteral("Could not open file ") + listPath + QStringLiteral(": ") + reason;
            return std::nullopt;
        }
    }
    return invocation;
}

QString batchUsage()
{
    QString text
        = QStringLiteral("Usage: zelkon-batch structure [options] [FILE...]\n"
                         "       zelkon-batch interaction [options] [FILE...]\n"
                         "\n"
                         "Analyses PDB and mmCIF files (also .pdb.gz, .ent.gz, .cif.gz and .mmcif.gz) without the\n"
                         "window and writes the same result files; the format is told by the content. FILE\n"
                         "arguments come first, then the entries of every --list.\n"
                         "\n"
                         "General options:\n"
                         "  --config FILE          read the settings from a configuration file written by the\n"
                         "                         window's \"Create Config File\"; options override it\n"
                         "  --list FILE            read input paths from a list file (.fls), one per line;\n"
                         "                         - reads standard input, and a pipe is read to its end\n"
                         "  --timestamp STAMP      time stamp of the result names, yyyyMMddhhmm (default: now)\n"
                         "  --timestamp-file FILE  read the stamp from FILE; when FILE does not exist, write the\n"
                         "                         stamp of this run there, so that every shard and retry shares it\n"
                         "  -j, --jobs N           files analysed at once (default: the CPUs this process may use,\n"
                         "                         after its CPU affinity and cgroup quota)\n"
                         "  --models all|first     analyse every model of an ensemble, each model's result\n"
                         "                         names ending in _m1, _m2, ... before the suffix (default:\n"
                         "                         the first model only)\n"
                         "\n"
                         "Many machines:\n"
                         "  --shard K/N            analyse only part K of N of the inputs (1 <= K <= N); parts\n"
                         "                         are interleaved: entry i (from 0) is in part i mod N + 1\n"
                         "  --skip-existing        skip an input whose result files for these settings and this\n"
                         "                         stamp all exist\n"
                         "  --status-file FILE     write a tab-separated row per input: path, status (ok,\n"
                         "                         failed, skipped), reason, atoms, seconds\n"
                         "  --failed-list FILE     write the failed inputs as a list file (retry: --list FILE)\n"
                         "  --output-layout L      flat (default), or divided: results in subfolders named by\n"
                         "                         the 2nd and 3rd characters of the entry id (pdb1ubq.ent.gz: ub/)\n"
                         "  -q, --quiet            print only errors\n"
                         "  -h, --help             show this help\n"
                         "  --version              show the version\n"
                         "\n"
                         "Flags take an optional 1 or 0 (--calc-asa, --calc-asa 0, --calc-asa=1, --no-calc-asa).\n"
                         "An empty parameter-file path means the bundled file of that kind.\n");
    auto describe = [&](eBatchCommand command) {
        text += QStringLiteral("\n%1 options (configuration key in brackets):\n")
                    .arg(command == eBatchCommand::structure ? QStringLiteral("Structure")
                                                             : QStringLiteral("Interaction"));
        for (const sKeyDescriptor& descriptor : keysOf(command)) {
            QString option = QStringLiteral("  ") + optionName(descriptor.key);
            if (descriptor.kind == eValueKind::number || descriptor.kind == eValueKind::integer)
                option += QStringLiteral(" N");
            else if (descriptor.kind == eValueKind::path)
                option
                    += descriptor.key == QLatin1String("output_dir") ? QStringLiteral(" DIR") : QStringLiteral(" FILE");
            QString line = option.leftJustified(30) + QStringLiteral(" ") + QString::fromLatin1(descriptor.help);
            QString detail = QStringLiteral("[%1] default %2")
                                 .arg(QString::fromLatin1(descriptor.key), QString::fromLatin1(descriptor.defaultText));
            if (descriptor.kind == eValueKind::number && descriptor.maximum != unbounded)
                detail += QStringLiteral(", %1 to %2")
                              .arg(formatNumber(descriptor.minimum), formatNumber(descriptor.maximum));
            text += line + QLatin1Char('\n') + QString(31, QLatin1Char(' ')) + detail + QLatin1Char('\n');
        }
        if (command == eBatchCommand::interaction) {
            text += QStringLiteral("  --contact-table FILE").leftJustified(30)
                + QStringLiteral(" atom-pair contact table of criterion 4\n") + QString(31, QLatin1Char(' '))
                + QStringLiteral("default aa_contacts.txt in the working directory, else the bundled one\n");
        }
    };
    describe(eBatchCommand::structure);
    describe(eBatchCommand::interaction);
    text += QStringLiteral("\nThe batch tool creates a missing output directory. Unless --quiet, the run ends with\n"
                           "\"N analysed, M failed, K skipped\" on standard error.\n"
                           "Exit status: 0 when every file was analysed and written (or skipped), 1 when some file\n"
                           "was not, 2 for a usage, configuration or parameter-file error.\n");
    return text;
}
