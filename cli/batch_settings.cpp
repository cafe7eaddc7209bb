// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_settings.h"

#include "input_list.h"
#include "path_bytes.h"
#include "time_stamp_file.h"

#include <QDateTime>
#include <QFile>

namespace {

QString commandName(eBatchCommand command)
{
    return command == eBatchCommand::structure ? QStringLiteral("structure") : QStringLiteral("interaction");
}

QString optionName(const char* key)
{
    return QStringLiteral("--") + QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

// A word that a flag option takes as its value: 1, 0, true, false, yes, no, on or off.
bool isFlagWord(const QString& text)
{
    static const QStringList words
        = { QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("true"), QStringLiteral("false"),
              QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("on"), QStringLiteral("off") };
    return words.contains(text.toLower());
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

} // namespace

bool readInputList(const QString& path, QStringList& files, QString& reason)
{
    return readListEntries(
        path, [&files](QString&& entry) { files << std::move(entry); }, reason);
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
                error = QStringLiteral("option --output-layout: \"%1\" is not flat, divided or divided-legacy")
                            .arg(*value);
                return std::nullopt;
            }
            invocation.outputLayout = *layout;
            continue;
        }
        if (!attached) {
            bool sReadingOptions::*readingRule = nullptr;
            if (name == QLatin1String("--all-altlocs"))
                readingRule = &sReadingOptions::allAlternateLocations;
            else if (name == QLatin1String("--keep-hydrogens"))
                readingRule = &sReadingOptions::keepHydrogens;
            else if (name == QLatin1String("--hetatm"))
                readingRule = &sReadingOptions::heteroAsAtoms;
            if (readingRule) {
                invocation.readOptions.rules.*readingRule = true;
                continue;
            }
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
            if (const sSettingKey* d = findSettingKey(command, positive);
                d && d->kind == eValueKind::flag && !attached) {
                negated = true;
                key = key.mid(3);
            }
        }
        key.replace(QLatin1Char('-'), QLatin1Char('_'));
        const sSettingKey* descriptor = key.isEmpty() ? nullptr : findSettingKey(command, key);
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

    const bool applied = command == eBatchCommand::structure
        ? applySettingValues(values, invocation.structure, error)
        : applySettingValues(values, invocation.interaction, error);
    if (!applied)
        return std::nullopt;

    if (!invocation.timeStamp.isEmpty() && !invocation.timeStampFile.isEmpty()) {
        error = QStringLiteral("options --timestamp and --timestamp-file exclude each other");
        return std::nullopt;
    }
    // A shard keeps only its own entries while the lists are read.
    if (!gatherInputs(invocation.inputFiles, listPaths, invocation.shard, invocation.wholeInputCount, error))
        return std::nullopt;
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
                         "                         stamp all exist (with --models all, every model's)\n"
                         "  --status-file FILE     write a tab-separated row per input: path, status (ok,\n"
                         "                         failed, skipped), reason, atoms, seconds\n"
                         "  --failed-list FILE     write the failed inputs as a list file (retry: --list FILE)\n"
                         "  --output-layout L      flat (default); divided: results in subfolders by the entry id,\n"
                         "                         a PDB id's middle two characters (pdb1ubq.ent.gz, 1UBQ.cif.gz:\n"
                         "                         ub/), else two levels of its MD5 (AF-P69905-F1-model_v4: 84/69/);\n"
                         "                         divided-legacy: the 2nd and 3rd characters of the name as given\n"
                         "  -q, --quiet            print only errors\n"
                         "\n"
                         "Reading structures:\n"
                         "  --all-altlocs          keep every alternate location (default: the first one met in\n"
                         "                         each residue, and every atom without one)\n"
                         "  --keep-hydrogens       keep hydrogen and deuterium atoms (default: left out)\n"
                         "  --hetatm               read HETATM records other than water as ATOM records\n"
                         "                         (default: skipped)\n"
                         "  -h, --help             show this help\n"
                         "  --version              show the version\n"
                         "\n"
                         "Flags take an optional 1 or 0 (--calc-asa, --calc-asa 0, --calc-asa=1, --no-calc-asa).\n"
                         "An empty parameter-file path means the bundled file of that kind.\n");
    auto describe = [&](eBatchCommand command) {
        text += QStringLiteral("\n%1 options (configuration key in brackets):\n")
                    .arg(command == eBatchCommand::structure ? QStringLiteral("Structure")
                                                             : QStringLiteral("Interaction"));
        for (const sSettingKey& descriptor : settingKeys(command)) {
            QString option = QStringLiteral("  ") + optionName(descriptor.key);
            if (descriptor.kind == eValueKind::number || descriptor.kind == eValueKind::integer)
                option += QStringLiteral(" N");
            else if (descriptor.kind == eValueKind::path)
                option
                    += descriptor.key == QLatin1String("output_dir") ? QStringLiteral(" DIR") : QStringLiteral(" FILE");
            else if (descriptor.kind == eValueKind::choice)
                option += QStringLiteral(" VALUE");
            else if (descriptor.kind == eValueKind::text)
                option += QStringLiteral(" SIDE:SIDE");
            // A help text of several lines keeps the column.
            const QString help = QString::fromLatin1(descriptor.help)
                                     .replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(31, QLatin1Char(' ')));
            QString line = option.leftJustified(30) + QStringLiteral(" ") + help;
            QString detail = QStringLiteral("[%1] default %2")
                                 .arg(QString::fromLatin1(descriptor.key), defaultValueText(command, descriptor));
            if (descriptor.kind == eValueKind::number && descriptor.maximum != descriptor.minimum)
                detail += QStringLiteral(", %1 to %2")
                              .arg(settingNumberText(descriptor.minimum), settingNumberText(descriptor.maximum));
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
                           "was not, 2 for a usage, configuration or parameter-file error, inputs sharing a base\n"
                           "name or an output directory that cannot be written; 130 or 143 after SIGINT or\n"
                           "SIGTERM, which stop the run (a second one ends it at once).\n");
    return text;
}
