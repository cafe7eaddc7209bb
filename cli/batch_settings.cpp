// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_settings.h"

#include "input_list.h"
#include "path_bytes.h"
#include "time_stamp_file.h"

#include <QDateTime>
#include <QFile>

#include <cstring>

namespace {

// Reads the batch tool's command line into an sBatchInvocation and writes its help text.
// parseBatchCommandLine takes the command word, then looks up each option first in the
// batchOptions table, whose entries act at once, and then among the configuration keys, whose
// values are only collected. After the loop the configuration file is read, the collected values
// are laid over it and the result is applied to the settings of the chosen analysis. Checks on
// combined options and the gathering of inputs come last, since they need the whole command line.
// batchUsage walks the same tables, so a new entry reaches both parser and help.
QString commandName(eBatchCommand command)
{
    return command == eBatchCommand::structure ? QStringLiteral("structure") : QStringLiteral("interaction");
}

// Maps a key to its spelling on the command line: output_dir becomes --output-dir. The parser does
// the reverse by turning dashes into underscores.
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
    // Lower-casing first makes TRUE and Off count as well.
    return words.contains(text.toLower());
}

// The most threads --jobs may ask for: more than any node has CPUs, few enough that a typo
// (100000) cannot start a thread per input.
constexpr int mostJobs = 4096;

// Accepts 1 to mostJobs and leaves count alone otherwise. toInt reports empty, non-numeric and
// overflowing text through ok; the range test comes before the cast, so -3 is refused and cannot
// wrap to a huge unsigned number. 4096 passes, 4097 does not.
bool parsePositiveCount(const QString& text, unsigned& count)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > mostJobs)
        return false;
    count = static_cast<unsigned>(value);
    return true;
}

} // namespace

bool readInputList(const QString& path, QStringList& files, QString& reason)
{
    // Entries are appended; files is not cleared first, so what the caller already had in it stays
    // in front.
    return readListEntries(
        path, [&files](QString&& entry) { files << std::move(entry); }, reason);
}

namespace {

// What the parser gathers beside the invocation until the whole command line is read.
struct sParsing {
    // A reference, so table entries write straight into the result; sParsing must not outlive the
    // invocation it was made with.
    sBatchInvocation& invocation;
    // Only remembered during the loop. The file is read afterwards, which lets options override it
    // wherever --config stands on the line.
    QString configPath;
    // Read after the loop too, because a --shard that follows --list must already be known then.
    QStringList listPaths;
};

// One option of the batch tool beside the configuration keys: its names as the help shows them,
// the name of its value (none: a switch), the section of the help that lists it (none: listed
// with the keys of its analysis), its help text (a line break continues in the help's column)
// and what it does with its value. The parser and the help both walk the table.
struct sBatchOption {
    // Several names are separated by exactly a comma and a space, the separator findBatchOption
    // splits at.
    const char* names; // "--config", or "-j, --jobs"
    // Also steers the parser: null means no argument is consumed and an attached =value is an
    // error.
    const char* value;
    // Entries of one section must be neighbours in the table, since batchUsage prints a heading
    // whenever the section changes.
    const char* section;
    const char* help;
    // A plain function pointer, so the lambdas in the table cannot capture and reach their state
    // through parsing. On false the entry must have set error, because the parser returns at once
    // without adding a message.
    bool (*apply)(sParsing& parsing, const QString& value, QString& error);
    // The analysis the option belongs to; another one does not know it.
    std::optional<eBatchCommand> only = std::nullopt;
};

// The member pointer picks the rule, so the switches for reading structures share one setter. It
// returns true so that an entry can return its result directly.
bool setReadingRule(sParsing& parsing, bool sReadingOptions::*rule)
{
    parsing.invocation.readOptions.rules.*rule = true;
    return true;
}

// An empty value can arrive as --status-file= or as an empty quoted argument; it is refused and
// the target keeps its former value.
bool setFileName(QString& target, const char* option, const QString& value, QString& error)
{
    if (value.isEmpty()) {
        error = QStringLiteral("option %1 needs a file name").arg(QLatin1String(option));
        return false;
    }
    target = value;
    return true;
}

// The order is the order of the help, and the parser takes the first entry whose name matches.
const sBatchOption batchOptions[] = {
    { "--config", "FILE", "General options",
        "read the settings from a configuration file written by the\nwindow's \"Create Config File\"; options "
        "override it",
        [](sParsing& parsing, const QString& value, QString& error) {
            // A path that is already set tells the second use; two files would leave open which
            // one wins.
            if (!parsing.configPath.isEmpty()) {
                error = QStringLiteral("option --config given twice");
                return false;
            }
            parsing.configPath = value;
            return true;
        } },
    { "--list", "FILE", "General options",
        "read input paths from a list file (.fls), one per line;\n- reads standard input, and a pipe is read to "
        "its end",
        [](sParsing& parsing, const QString& value, QString&) {
            // Repeated --list options add up in the order given.
            parsing.listPaths << value;
            return true;
        } },
    { "--timestamp", "STAMP", "General options", "time stamp of the result names, yyyyMMddhhmm (default: now)",
        [](sParsing& parsing, const QString& value, QString& error) {
            // Checked before it is stored, so the invocation holds no malformed stamp from this
            // option. The clash with --timestamp-file is tested after the loop, when both are
            // known.
            if (!isValidTimeStamp(value)) {
                error = QStringLiteral("option --timestamp: \"%1\" is not a date and time as yyyyMMddhhmm").arg(value);
                return false;
            }
            parsing.invocation.timeStamp = value;
            return true;
        } },
    { "--timestamp-file", "FILE", "General options",
        "read the stamp from FILE; when FILE does not exist, write the\nstamp of this run there, so that every "
        "shard and retry shares it",
        [](sParsing& parsing, const QString& value, QString& error) {
            // Only the name is kept; parsing neither reads nor writes the stamp file.
            return setFileName(parsing.invocation.timeStampFile, "--timestamp-file", value, error);
        } },
    { "-j, --jobs", "N", "General options",
        "files analysed at once, 1 to 4096 (default: the CPUs this process\nmay use, after its CPU affinity and cgroup "
        "quota)",
        [](sParsing& parsing, const QString& value, QString& error) {
            if (!parsePositiveCount(value, parsing.invocation.jobs)) {
                error = QStringLiteral("option --jobs: \"%1\" is not a number of threads from 1 to %2")
                            .arg(value)
                            .arg(mostJobs);
                return false;
            }
            return true;
        } },
    { "--models", "all|first", "General options",
        "analyse every model of an ensemble, each model's result\nnames ending in _m1, _m2, ... before the suffix "
        "(default:\nthe first model only)",
        [](sParsing& parsing, const QString& value, QString& error) {
            // The comparison is case-sensitive. As first stores false again, the last --models on
            // the line decides.
            if (value != QLatin1String("all") && value != QLatin1String("first")) {
                error = QStringLiteral("option --models: \"%1\" is neither all nor first").arg(value);
                return false;
            }
            parsing.invocation.readOptions.allModels = value == QLatin1String("all");
            return true;
        } },
    { "--shard", "K/N", "Many machines",
        "analyse only part K of N of the inputs (1 <= K <= N); parts\nare interleaved: entry i (from 0) is in part "
        "i mod N + 1",
        [](sParsing& parsing, const QString& value, QString& error) {
            // The optional result doubles as the success flag. With 2/3 the entries 1, 4, 7 and so
            // on are this part's, since 1 mod 3 + 1 is 2.
            parsing.invocation.shard = parseInputShard(value);
            if (!parsing.invocation.shard) {
                error = QStringLiteral("option --shard: \"%1\" is not K/N with 1 <= K <= N").arg(value);
                return false;
            }
            return true;
        } },
    { "--skip-existing", nullptr, "Many machines",
        "skip an input whose result files for these settings and this\nstamp all exist (with --models all, every "
        "model's)",
        [](sParsing& parsing, const QString&, QString&) {
            parsing.invocation.skipExisting = true;
            return true;
        } },
    { "--dry-run", nullptr, "Many machines",
        "with --skip-existing: analyse nothing, and report each input as\nskipped (its results exist) or not started",
        [](sParsing& parsing, const QString&, QString&) {
            // Needs --skip-existing, which may still follow on the line, so that is checked after
            // the loop.
            parsing.invocation.dryRun = true;
            return true;
        } },
    { "--status-file", "FILE", "Many machines",
        "write a tab-separated row per input: path, status (ok,\nfailed, skipped, not started), reason, atoms, "
        "seconds",
        [](sParsing& parsing, const QString& value, QString& error) {
            return setFileName(parsing.invocation.statusFile, "--status-file", value, error);
        } },
    { "--failed-list", "FILE", "Many machines", "write the failed inputs as a list file (retry: --list FILE)",
        [](sParsing& parsing, const QString& value, QString& error) {
            return setFileName(parsing.invocation.failedList, "--failed-list", value, error);
        } },
    { "--output-layout", "L", "Many machines",
        "flat (default); divided: results in subfolders by the entry id,\na PDB id's middle two characters "
        "(pdb1ubq.ent.gz, 1UBQ.cif.gz:\nub/), else two levels of its MD5 (AF-P69905-F1-model_v4: "
        "84/69/);\ndivided-legacy: the 2nd and 3rd characters of the name as given",
        [](sParsing& parsing, const QString& value, QString& error) {
            // Parsed into a local first, so a bad word leaves the layout of the invocation
            // unchanged.
            const std::optional<eOutputLayout> layout = parseOutputLayout(value);
            if (!layout) {
                error = QStringLiteral("option --output-layout: \"%1\" is not flat, divided or divided-legacy")
                            .arg(value);
                return false;
            }
            parsing.invocation.outputLayout = *layout;
            return true;
        } },
    { "-q, --quiet", nullptr, "Many machines", "print only errors",
        [](sParsing& parsing, const QString&, QString&) {
            parsing.invocation.quiet = true;
            return true;
        } },
    { "--all-altlocs", nullptr, "Reading structures",
        "keep every alternate location (default: the first one met in\neach residue, and every atom without one)",
        [](sParsing& parsing, const QString&, QString&) {
            return setReadingRule(parsing, &sReadingOptions::allAlternateLocations);
        } },
    { "--keep-hydrogens", nullptr, "Reading structures", "keep hydrogen and deuterium atoms (default: left out)",
        [](sParsing& parsing, const QString&, QString&) {
            return setReadingRule(parsing, &sReadingOptions::keepHydrogens);
        } },
    { "--hetatm", nullptr, "Reading structures",
        "read HETATM records other than water as ATOM records\n(default: skipped)",
        [](sParsing& parsing, const QString&, QString&) {
            return setReadingRule(parsing, &sReadingOptions::heteroAsAtoms);
        } },
    { "-h, --help", nullptr, "Reading structures", "show this help",
        [](sParsing& parsing, const QString&, QString&) {
            parsing.invocation.help = true;
            return true;
        } },
    { "--version", nullptr, "Reading structures", "show the version",
        [](sParsing& parsing, const QString&, QString&) {
            parsing.invocation.version = true;
            return true;
        } },
    { "--contact-table", "FILE", nullptr,
        "atom-pair contact table of criterion 4\ndefault aa_contacts.txt in the working directory, else the "
        "bundled one",
        [](sParsing& parsing, const QString& value, QString&) {
            // An empty value is accepted here, unlike for the status file: prepareBatchAnalysis
            // then looks for the default table.
            parsing.invocation.contactTable = value;
            return true;
        },
        eBatchCommand::interaction },
};

// The option of that name ("--jobs" or "-j") for the command; null when there is none.
const sBatchOption* findBatchOption(const QString& name, eBatchCommand command)
{
    for (const sBatchOption& option : batchOptions) {
        // An option of the other analysis is passed over, so the parser goes on to the
        // configuration keys with that name and reports it as unknown if no key fits either.
        if (option.only && *option.only != command)
            continue;
        // "-j, --jobs" yields the two names -j and --jobs, and a name must match in full: -j 8 and
        // -j=8 are found, -j8 is not.
        for (const QString& each : QString::fromLatin1(option.names).split(QStringLiteral(", "))) {
            if (each == name)
                return &option;
        }
    }
    return nullptr;
}

// The help's lines of one option or key: its names and value, then the help text in the column.
QString optionHelp(const QString& names, const QString& help, int column)
{
    const QString indent = QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    // Padding to column - 1 plus one space starts the help at the column: with 25, the 15
    // characters of "  --config FILE" are filled up to 24. Longer names are not cut; they push
    // their first help line to the right, still one space apart.
    return (QStringLiteral("  ") + names).leftJustified(column - 1) + QLatin1Char(' ')
        + QString(help).replace(QLatin1Char('\n'), indent) + QLatin1Char('\n');
}

} // namespace

std::optional<sBatchInvocation> parseBatchCommandLine(const QStringList& arguments, QString& error)
{
    sBatchInvocation invocation;
    if (arguments.isEmpty()) {
        error = QStringLiteral("missing command: structure or interaction (see --help)");
        return std::nullopt;
    }
    const QString& commandWord = arguments.first();
    // Help and version work without a command, so they are tested before the word is matched
    // against the two analyses.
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

    sParsing parsing { invocation, {}, {} };
    tRawValues optionValues;
    // Set by "--"; from then on even words that begin with a dash are input files.
    bool onlyFiles = false;
    // Starts behind the command word. The body moves i forward itself when an option consumes the
    // following argument.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone dash is kept as an input and not taken for an option.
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
        // Splits at the first equals sign, so --config=a=b gives the name --config and the value
        // a=b. An empty value after the sign still counts as attached, which is different from
        // none.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals > 0) {
            name = argument.left(equals);
            attached = argument.mid(equals + 1);
        }
        // Prefers the attached value, else consumes the next argument by advancing the loop's i.
        // That argument is taken whatever it looks like, so --list - and negative numbers work. It
        // fails only when the line ends here.
        auto takeValue = [&]() -> std::optional<QString> {
            if (attached)
                return attached;
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("option %1 needs a value").arg(name);
                return std::nullopt;
            }
            return arguments[++i];
        };

        if (const sBatchOption* option = findBatchOption(name, command)) {
            if (!option->value && attached) {
                error = QStringLiteral("option %1 takes no value").arg(name);
                return std::nullopt;
            }
            // A switch gets an empty string inside the optional, so an empty optional can only
            // mean a missing value, for which takeValue has set the error.
            std::optional<QString> value = option->value ? takeValue() : QString();
            if (!value || !option->apply(parsing, *value, error))
                return std::nullopt;
            // Help or version ends the parsing on the spot: later arguments are not checked, and
            // neither configuration nor input lists are read.
            if (invocation.help || invocation.version)
                return invocation;
            continue;
        }

        bool negated = false;
        // Names with a single dash leave the key empty and end as unknown options below, since
        // configuration keys have only the long form.
        QString key = name.startsWith(QLatin1String("--")) ? name.mid(2) : QString();
        if (key.startsWith(QLatin1String("no-"))) {
            const QString positive = key.mid(3).replace(QLatin1Char('-'), QLatin1Char('_'));
            // The prefix is dropped only when the rest names a flag and no value is attached.
            // --no-calc-asa becomes calc_asa with the value 0; in other cases the key keeps its
            // no- and is looked up whole.
            if (const sSettingKey* d = findSettingKey(command, positive);
                d && d->kind == eValueKind::flag && !attached) {
                negated = true;
                key = key.mid(3);
            }
        }
        // Makes --calc-asa and --calc_asa the same key, and the same entry in optionValues.
        key.replace(QLatin1Char('-'), QLatin1Char('_'));
        const sSettingKey* descriptor = key.isEmpty() ? nullptr : findSettingKey(command, key);
        if (!descriptor) {
            error
                = QStringLiteral("unknown option %1 for the %2 analysis (see --help)").arg(name, commandName(command));
            return std::nullopt;
        }
        QString text;
        // A bare flag means 1. The next argument is consumed only if it is a flag word, so in
        // "--calc-asa 1ubq.pdb" the file stays an input, while an input named just "on" or "1"
        // needs to stand elsewhere or after "--".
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
        // A repeated key overwrites its earlier value, so the last one wins. The text is not
        // checked yet; it travels with its origin, such as "option --calc-asa", to
        // applySettingValues.
        optionValues[key] = { text, QStringLiteral("option ") + optionName(descriptor->key) };
    }

    tRawValues values;
    if (!parsing.configPath.isEmpty() && !readConfigurationFile(command, parsing.configPath, values, error))
        return std::nullopt;
    // Runs after the file is read, so the command line wins key by key, and keys set only in the
    // file keep their values.
    for (const auto& [key, value] : optionValues)
        values[key] = value;

    // Only the settings of the chosen analysis are written; those of the other keep their initial
    // values.
    const bool applied = command == eBatchCommand::structure
        ? applySettingValues(values, invocation.structure, error)
        : applySettingValues(values, invocation.interaction, error);
    if (!applied)
        return std::nullopt;

    if (invocation.dryRun && !invocation.skipExisting) {
        error = QStringLiteral("option --dry-run needs --skip-existing: it reports which inputs would be skipped");
        return std::nullopt;
    }
    // Each would fix the stamp of the run, so giving both is refused and neither is preferred
    // silently.
    if (!invocation.timeStamp.isEmpty() && !invocation.timeStampFile.isEmpty()) {
        error = QStringLiteral("options --timestamp and --timestamp-file exclude each other");
        return std::nullopt;
    }
    // A shard keeps only its own entries while the lists are read.
    if (!gatherInputs(invocation.inputFiles, parsing.listPaths, invocation.shard, invocation.wholeInputCount, error))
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
                         "arguments come first, then the entries of every --list.\n");
    // Table options have shorter names than the keys, hence two columns. The line breaks inside
    // the help texts are set by hand and do not adapt to these widths.
    constexpr int optionColumn = 25;
    constexpr int keyColumn = 31;
    const char* section = nullptr;
    for (const sBatchOption& option : batchOptions) {
        // Entries without a section are left to describe, which lists them with their analysis.
        if (!option.section)
            continue;
        // Compares the text and not the pointer, because equal string literals need not share an
        // address. The null test covers the first entry.
        if (!section || std::strcmp(section, option.section) != 0) {
            section = option.section;
            text += QStringLiteral("\n%1:\n").arg(QLatin1String(section));
        }
        const QString names
            = QLatin1String(option.names) + (option.value ? QLatin1Char(' ') + QLatin1String(option.value) : QString());
        text += optionHelp(names, QLatin1String(option.help), optionColumn);
    }
    text += QStringLiteral("\n"
                           "Flags take an optional 1 or 0 (--calc-asa, --calc-asa 0, --calc-asa=1, --no-calc-asa).\n"
                           "An empty parameter-file path means the bundled file of that kind.\n");
    // Appends the key list of one analysis to text, which it captures by reference, so the order
    // of the two calls below is the order in the help.
    auto describe = [&](eBatchCommand command) {
        text += QStringLiteral("\n%1 options (configuration key in brackets):\n")
                    .arg(command == eBatchCommand::structure ? QStringLiteral("Structure")
                                                             : QStringLiteral("Interaction"));
        for (const sSettingKey& descriptor : settingKeys(command)) {
            QString option = optionName(descriptor.key);
            // A flag matches none of these branches and is shown bare, as its value is optional.
            if (descriptor.kind == eValueKind::number || descriptor.kind == eValueKind::integer)
                option += QStringLiteral(" N");
            else if (descriptor.kind == eValueKind::path)
                option
                    += descriptor.key == QLatin1String("output_dir") ? QStringLiteral(" DIR") : QStringLiteral(" FILE");
            else if (descriptor.kind == eValueKind::choice)
                option += QStringLiteral(" VALUE");
            else if (descriptor.kind == eValueKind::text)
                option += QStringLiteral(" SIDE:SIDE");
            QString detail = QStringLiteral("[%1] default %2")
                                 .arg(QString::fromLatin1(descriptor.key), defaultValueText(command, descriptor));
            // Equal bounds mean the key has no range to show.
            if (descriptor.kind == eValueKind::number && descriptor.maximum != descriptor.minimum)
                detail += QStringLiteral(", %1 to %2")
                              .arg(settingNumberText(descriptor.minimum), settingNumberText(descriptor.maximum));
            // The line break puts the key and its default on a line of their own, which optionHelp
            // indents to the same column.
            text += optionHelp(option, QString::fromLatin1(descriptor.help) + QLatin1Char('\n') + detail, keyColumn);
        }
        // The options of this analysis alone that are no configuration keys.
        for (const sBatchOption& option : batchOptions) {
            // An empty optional never equals a command, so general options are left out here. An
            // entry limited to one analysis must keep its section null, or the help would list it
            // twice.
            if (option.only == command)
                text += optionHelp(QLatin1String(option.names) + QLatin1Char(' ') + QLatin1String(option.value),
                    QLatin1String(option.help), keyColumn);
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
