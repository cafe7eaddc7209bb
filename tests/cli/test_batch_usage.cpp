// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool's command line, configuration and list files and the checks made before a
// run: every rejected invocation exits with status 2, names what is wrong and writes nothing.
#include "batch_tool.h"

#include <QTemporaryDir>

namespace {

// A structure configuration file as the window writes it, with every flag that a run needs on.
QByteArray structureConfig(const QString& outputDir)
{
    return "analyze_bound:\t1\n"
           "analyze_unbound:\t0\n"
           "calc_asa:\t1\n"
           "z_slice:\t0.25\n"
           "r_solvent:\t1.4\n"
           "write_asa:\t1\n"
           "calc_rasa:\t0\n"
           "standard_asa:\t\n"
           "calc_dpx:\t0\n"
           "calc_cx:\t0\n"
           "cx_threshold:\t10\n"
           "cx_volume:\t20.1\n"
           "calc_hydro:\t0\n"
           "hydro_file:\t\n"
           "radii_filename:\t\n"
           "write_xml:\t1\n"
           "write_table:\t0\n"
           "output_dir:\t"
        + outputDir.toLatin1() + "\n";
}

// One row of the table: the input of a single run and the text it must provoke. The rows fill the
// fields by position, so a new field belongs at the end, or every row has to change. An empty {}
// leaves a field empty, as in no_command, which passes no arguments at all.
struct sRejectedCase {
    // Becomes the last part of the test's name through the lambda that closes the table, so it
    // must be unique there and hold only letters, digits and underscores; GoogleTest refuses to
    // run with other names.
    const char* name;
    QStringList arguments; // "{dir}" is replaced by the scratch folder
    // The bytes go to disk as they stand: {dir} is not replaced in them. Not every case means a
    // configuration by it. Some need a plain file where a folder should be ("not a folder"), and
    // one uses it as a time stamp file in the wrong format.
    QByteArray configFile; // written to {dir}/run.cfg when not empty
    // A fragment is enough, and {dir} in it is replaced as in the arguments. Keep it specific: all
    // cases share the same exit status, so this text alone shows that the run was stopped for the
    // intended reason.
    QString expectedMessage; // must appear in standard error
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of sRejectedCase. Without it a failure would show the raw bytes of the struct instead of the
// case name.
void PrintTo(const sRejectedCase& rejected, std::ostream* os) { *os << rejected.name; }

// Holds no state and only ties the test body to its parameter type. The body makes its own scratch
// folder, so cases do not depend on the order they run in.
class BatchRejects : public ::testing::TestWithParam<sRejectedCase> { };

// Runs once per row: lays out a fresh folder, puts its path in place of {dir}, runs the tool and
// compares. The checks after the run are EXPECT and not ASSERT, so a wrong status does not hide a
// wrong message or stray files.
TEST_P(BatchRejects, WithStatusTwoAndAMessage)
{
    QTemporaryDir scratch;
    // Fatal, because every path below is built on this folder.
    ASSERT_TRUE(scratch.isValid());
    const sRejectedCase& rejected = GetParam();
    // Made before the run so that "{dir}/out" is a valid output directory and cannot be what stops
    // the tool. It starts empty, so a file found in it at the end was written during the run.
    QDir(scratch.path()).mkdir(QStringLiteral("out"));
    // Exists but is no directory, which is what output_dir_that_is_a_file needs.
    writeTextFile(scratch.filePath(QStringLiteral("plain.txt")), "not a directory\n");
    // Two lines that parse come before the broken one, so radii_file_malformed_in_line_3 also
    // proves the count: a reader that counts from 0 or stops at the first line would name another
    // number.
    writeTextFile(scratch.filePath(QStringLiteral("bad.radii")), "ALA_N   1.64\nALA_CA  1.88\nALA_C   x.yz\n");
    // Empty content means no file rather than an empty file, so a row cannot ask for an empty
    // run.cfg this way.
    if (!rejected.configFile.isEmpty())
        writeTextFile(scratch.filePath(QStringLiteral("run.cfg")), rejected.configFile);
    QStringList arguments;
    // Each argument is copied because replace() changes the string in place and the rows are
    // const. "{dir}/absent.fls" turns into the scratch path followed by "/absent.fls"; an argument
    // without the mark goes through unchanged.
    for (QString argument : rejected.arguments)
        arguments << argument.replace(QStringLiteral("{dir}"), scratch.path());

    const sToolResult result = runBatchTool(arguments, scratch.path());
    // Asked separately from the status, since a process ended by a signal has no exit status of
    // its own to compare.
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    // The messages quote paths as the tool received them, so the expected text needs the same
    // replacement. With a scratch folder /tmp/x, "{dir}/run.cfg:4: z_slice" is looked for as
    // "/tmp/x/run.cfg:4: z_slice".
    QString expected = rejected.expectedMessage;
    expected.replace(QStringLiteral("{dir}"), scratch.path());
    EXPECT_TRUE(result.err.contains(expected))
        << "expected: " << expected.toStdString() << "\nstderr: " << result.err.toStdString();
    // Looks into the prepared folder only. For a row that names another output directory, or none,
    // the status and the message carry the test.
    EXPECT_TRUE(filesIn(scratch.filePath(QStringLiteral("out"))).isEmpty());
}

// A complete run with attribute, analysis type, format, output folder and input, so that whatever
// a case adds is the one reason for its rejection. The list is built during static initialisation,
// before a scratch folder exists, hence the {dir} mark; testData() has to work that early too.
const QStringList structureRun = { "structure", "--calc-asa", "--analyze-bound", "--write-xml", "--output-dir",
    "{dir}/out", testData("1ubq.pdb") };
// Names no contact criterion, so a threshold added alone is measured against criterion 1 with its
// range 0 to 10, and it takes 10.5 to be rejected. With "--contact-criterion 2" added the limit
// drops to 5, and 6 is already too much.
const QStringList interactionRun
    = { "interaction", "--write-binding-residues", "--write-xml", "--output-dir", "{dir}/out", testData("1tii.pdb") };

// The additions land behind the input file, so these cases also rely on options being accepted
// after a FILE argument. An option given again relies on the later value counting: with
// "--output-dir {dir}/plain.txt" added, "{dir}/out" is still earlier in the list, yet the case
// expects the second path to be judged.
QStringList plus(QStringList arguments, const QStringList& more) { return arguments + more; }

// Changes its own copy, and the cases swap text within one line, so the line numbers stay as they
// were. When `from` does not occur, the text comes back unchanged and the case would run on a
// valid value; its key, tab and value must therefore match structureConfig() exactly.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) { return text.replace(from, to); }

// Rows that lack several things pin the order of the checks. "structure x.pdb" has no attribute,
// analysis type or format and must report the attribute; adding --calc-cx moves the complaint to
// the type, and --analyze-unbound then moves it to the format. The test does not create x.pdb, so
// these answers must come before the input is opened. Several values lie just past a limit, such
// as 0.05 below 0.1, and 202502291200 has the right number of digits but names 29 February in a
// year without one.
INSTANTIATE_TEST_SUITE_P(CommandLine, BatchRejects,
    ::testing::Values(sRejectedCase { "no_command", {}, {}, "missing command" },
        sRejectedCase { "unknown_command", { "surface" }, {}, "unknown command \"surface\"" },
        sRejectedCase { "unknown_option", plus(structureRun, { "--probe", "1.4" }), {}, "unknown option --probe" },
        // An interaction key is no structure option.
        sRejectedCase { "option_of_the_other_analysis", plus(structureRun, { "--threshold", "4" }), {},
            "unknown option --threshold" },
        sRejectedCase { "tool_option_of_the_other_analysis", plus(structureRun, { "--contact-table", "t.txt" }), {},
            "unknown option --contact-table" },
        sRejectedCase { "switch_given_a_value", plus(structureRun, { "--skip-existing=1" }), {},
            "option --skip-existing takes no value" },
        sRejectedCase {
            "option_without_value", plus(structureRun, { "--z-slice" }), {}, "option --z-slice needs a value" },
        sRejectedCase { "number_that_does_not_parse", plus(structureRun, { "--r-solvent", "1,4" }), {},
            "option --r-solvent: \"1,4\" is not a number" },
        sRejectedCase { "slice_below_the_spin_box", plus(structureRun, { "--z-slice", "0.05" }), {},
            "option --z-slice: 0.05 is out of range (0.1 to 1)" },
        sRejectedCase { "atom_volume_above_the_spin_box", plus(structureRun, { "--calc-cx", "--cx-volume=30" }), {},
            "option --cx-volume: 30 is out of range (15 to 25)" },
        sRejectedCase { "flag_that_is_not_0_or_1", plus(structureRun, { "--write-table=maybe" }), {},
            "option --write-table: \"maybe\" is not a flag" },
        sRejectedCase { "criterion_out_of_range", plus(interactionRun, { "--contact-criterion", "5" }), {},
            "option --contact-criterion: 5 is out of range (1 to 4)" },
        // One spin box, two ranges: 0 to 10 for the maximum distance, 0 to 5 for PRISM.
        sRejectedCase { "prism_threshold_above_five",
            plus(interactionRun, { "--contact-criterion", "2", "--threshold", "6" }), {},
            "option --threshold: 6 is out of range (0 to 5 for contact criterion 2)" },
        sRejectedCase { "distance_threshold_above_ten", plus(interactionRun, { "--threshold", "10.5" }), {},
            "option --threshold: 10.5 is out of range (0 to 10 for contact criterion 1)" },
        sRejectedCase { "time_stamp_not_a_date", plus(structureRun, { "--timestamp", "202613011200" }), {},
            "option --timestamp: \"202613011200\" is not a date" },
        sRejectedCase {
            "time_stamp_too_short", plus(structureRun, { "--timestamp", "2026121812" }), {}, "is not a date" },
        sRejectedCase { "time_stamp_past_the_month_end", plus(structureRun, { "--timestamp", "202502291200" }), {},
            "option --timestamp: \"202502291200\" is not a date" },
        sRejectedCase { "time_stamp_hour_24", plus(structureRun, { "--timestamp", "202612182400" }), {},
            "option --timestamp: \"202612182400\" is not a date" },
        sRejectedCase { "time_stamp_minute_60", plus(structureRun, { "--timestamp", "202612181260" }), {},
            "option --timestamp: \"202612181260\" is not a date" },
        sRejectedCase {
            "no_threads", plus(structureRun, { "--jobs", "0" }), {}, "option --jobs: \"0\" is not a number" },
        sRejectedCase { "threads_past_the_limit", plus(structureRun, { "--jobs", "100000" }), {},
            "option --jobs: \"100000\" is not a number of threads from 1 to 4096" },
        sRejectedCase { "list_that_does_not_exist", plus(structureRun, { "--list", "{dir}/absent.fls" }), {},
            "Could not open file {dir}/absent.fls" },
        sRejectedCase { "config_that_does_not_exist", { "structure", "--config", "{dir}/absent.cfg" }, {},
            "Could not open file {dir}/absent.cfg" },
        // Configuration file errors name the file, the line and the key.
        sRejectedCase { "config_value_that_does_not_parse", { "structure", "--config", "{dir}/run.cfg", "x.pdb" },
            replaced(structureConfig("out"), "z_slice:\t0.25", "z_slice:\tfine"),
            "{dir}/run.cfg:4: z_slice: \"fine\" is not a number" },
        sRejectedCase { "config_value_out_of_range", { "structure", "--config", "{dir}/run.cfg", "x.pdb" },
            replaced(structureConfig("out"), "cx_threshold:\t10", "cx_threshold:\t4.5"),
            "{dir}/run.cfg:11: cx_threshold: 4.5 is out of range (5 to 15)" },
        sRejectedCase { "config_unknown_key", { "structure", "--config", "{dir}/run.cfg", "x.pdb" },
            replaced(structureConfig("out"), "calc_cx:", "calc_xc:"),
            "{dir}/run.cfg:10: calc_xc: not a key of the structure configuration file" },
        sRejectedCase { "config_of_the_other_analysis", { "interaction", "--config", "{dir}/run.cfg", "x.pdb" },
            structureConfig("out"),
            "{dir}/run.cfg:1: analyze_bound: not a key of the interaction configuration file "
            "(it belongs to the structure analysis)" },
        sRejectedCase { "config_line_without_key", { "structure", "--config", "{dir}/run.cfg", "x.pdb" },
            structureConfig("out") + "stray words\n", "{dir}/run.cfg:19: expected a key" },
        sRejectedCase { "config_key_given_twice", { "structure", "--config", "{dir}/run.cfg", "x.pdb" },
            structureConfig("out") + "z_slice:\t0.5\n", "{dir}/run.cfg:19: z_slice: given twice (first in line 4)" },
        sRejectedCase { "config_threshold_of_prism", { "interaction", "--config", "{dir}/run.cfg", "x.pdb" },
            "contact_criterion:\t2\nthreshold:\t7.5\nwrite_xml:\t1\n",
            "{dir}/run.cfg:2: threshold: 7.5 is out of range (0 to 5 for contact criterion 2)" },
        // The window's checks, in the window's order and words, with the options that settle them.
        sRejectedCase { "structure_without_files", { "structure", "--calc-asa" }, {},
            "No files loaded for analysis (FILE arguments or --list FILE)" },
        sRejectedCase { "structure_without_attributes", { "structure", "x.pdb" }, {},
            "No attributes selected for analysis! (--calc-asa, --calc-rasa, --calc-dpx, --calc-cx or --calc-hydro)" },
        sRejectedCase { "structure_without_analysis_type", { "structure", "--calc-cx", "x.pdb" }, {},
            "Please choose an analysis type! (--analyze-bound or --analyze-unbound)" },
        sRejectedCase { "structure_without_format", { "structure", "--calc-cx", "--analyze-unbound", "x.pdb" }, {},
            "Please choose an output file format (XML or Table)! (--write-xml, --write-table, --write-csv or "
            "--write-structure)" },
        // The structure file's value names the words it takes, and its attribute must be computed.
        sRejectedCase { "structure_value_unknown",
            plus(structureRun, { "--write-structure", "--structure-value", "volume" }), {},
            "option --structure-value: \"volume\" is not one of asa, rasa, dpx, cx, hydrophobicity" },
        sRejectedCase { "config_structure_value_unknown", { "structure", "--config", "{dir}/run.cfg", "x.pdb" },
            structureConfig("out") + "write_structure:\t1\nstructure_value:\tb-factor\n",
            "{dir}/run.cfg:20: structure_value: \"b-factor\" is not one of asa, rasa, dpx, cx, hydrophobicity" },
        sRejectedCase { "structure_value_not_computed",
            plus(structureRun, { "--write-structure", "--structure-value", "dpx" }), {},
            "The structure files are to hold the depth index (dpx), which is not computed! Please select Depth "
            "Index (calc_dpx) or choose another value." },
        sRejectedCase { "output_dir_that_is_a_file", plus(structureRun, { "--output-dir", "{dir}/plain.txt" }), {},
            "The output directory path is invalid! Please specify a valid directory" },
        sRejectedCase { "radii_file_that_does_not_exist",
            plus(structureRun, { "--radii-filename", "{dir}/absent.radii" }), {},
            "Could not open file {dir}/absent.radii\nNot a valid radii file path!\n"
            "Please make sure that the path of the specified radii file is correct!" },
        sRejectedCase { "radii_file_malformed_in_line_3", plus(structureRun, { "--radii-filename", "{dir}/bad.radii" }),
            {}, "{dir}/bad.radii: Radii file not properly formatted!\nError in line: 3" },
        sRejectedCase { "standard_asa_file_that_does_not_exist",
            plus(structureRun, { "--calc-rasa", "--standard-asa", "{dir}/absent.asa" }), {},
            "Not a valid standard asa file path!" },
        sRejectedCase { "hydrophobicity_file_that_does_not_exist",
            plus(structureRun, { "--calc-hydro", "--hydro-file", "{dir}/absent.hpb" }), {},
            "Not a valid hydrophobicity file path!" },
        sRejectedCase {
            "interaction_without_files", { "interaction", "--write-xml" }, {}, "No files loaded for analysis!" },
        sRejectedCase { "interaction_without_format", { "interaction", "--write-contacts", "x.pdb" }, {},
            "Please choose an output file format (XML or Table)!" },
        // Under the ASA-change criterion the contacts are never written.
        sRejectedCase { "asa_change_with_only_contacts",
            { "interaction", "--contact-criterion", "3", "--write-contacts", "--write-xml", "x.pdb" }, {},
            "Please choose an output file type (Contacts, Binding Residues or Binding State)!" },
        // The batch tool makes a missing output directory; a file in its place stays an error.
        sRejectedCase { "interaction_output_dir_a_file", plus(interactionRun, { "--output-dir", "{dir}/run.cfg" }),
            "not a folder\n", "The output directory path is invalid! Please specify a valid directory!" },
        sRejectedCase { "output_dir_that_cannot_be_made", plus(structureRun, { "--output-dir", "{dir}/run.cfg/out" }),
            "not a folder\n", "{dir}/run.cfg/out: Could not create the output directory" },
        // The options for many machines.
        sRejectedCase { "shard_past_the_count", plus(structureRun, { "--shard", "4/3" }), {},
            "option --shard: \"4/3\" is not K/N with 1 <= K <= N" },
        sRejectedCase { "shard_counted_from_zero", plus(structureRun, { "--shard", "0/3" }), {}, "is not K/N" },
        sRejectedCase { "shard_without_count", plus(structureRun, { "--shard", "2" }), {}, "is not K/N" },
        sRejectedCase { "unknown_layout", plus(structureRun, { "--output-layout", "hashed" }), {},
            "option --output-layout: \"hashed\" is not flat, divided or divided-legacy" },
        sRejectedCase { "stamp_and_stamp_file",
            plus(structureRun, { "--timestamp", "202612181200", "--timestamp-file", "{dir}/stamp" }), {},
            "options --timestamp and --timestamp-file exclude each other" },
        sRejectedCase { "stamp_file_without_a_stamp", plus(structureRun, { "--timestamp-file", "{dir}/run.cfg" }),
            "2026-12-18 12:00\n", "{dir}/run.cfg: \"2026-12-18 12:00\" is not a time stamp as yyyyMMddhhmm" },
        // A missing folder is made for the stamp file; one that cannot hold it stops the run.
        sRejectedCase { "stamp_file_under_a_file", plus(structureRun, { "--timestamp-file", "{dir}/run.cfg/stamp" }),
            "not a folder\n", "{dir}/run.cfg/stamp: could not read the time stamp file: Not a directory" },
        sRejectedCase { "status_file_that_cannot_be_made",
            plus(structureRun, { "--status-file", "{dir}/absent/status.tsv" }), {},
            "Could not open file {dir}/absent/status.tsv" },
        // Partners that cannot be two sides of distinct chains stop the run before any file.
        sRejectedCase { "partners_chain_on_both_sides",
            plus(interactionRun, { "--write-interfaces", "--partners", "D,E:E" }), {},
            "option --partners: chain E is on both sides of \"D,E:E\"" },
        sRejectedCase { "partners_not_two_sides", plus(interactionRun, { "--write-interfaces", "--partners", "D:E:H" }),
            {}, "option --partners: \"D:E:H\" is not two sides SIDE:SIDE" },
        sRejectedCase { "partners_empty_chain_id", plus(interactionRun, { "--write-interfaces", "--partners=D,:E" }),
            {}, "option --partners: \"D,:E\" has an empty side or chain id" },
        sRejectedCase { "config_partners_chain_on_both_sides", { "interaction", "--config", "{dir}/run.cfg", "x.pdb" },
            "write_interfaces:\t1\npartners:\tA:A\n",
            "{dir}/run.cfg:2: partners: chain A is on both sides of \"A:A\"" },
        sRejectedCase { "contact_table_that_does_not_exist",
            plus(interactionRun, { "--contact-criterion", "4", "--contact-table", "{dir}/absent.txt" }), {},
            "Could not open file {dir}/absent.txt" }),
    [](const ::testing::TestParamInfo<sRejectedCase>& info) { return std::string(info.param.name); });

// Looks for pieces of text anywhere in the help, so its wording and layout may change, but not the
// option names or the form "[key] default value". A changed default has to be changed here as
// well.
TEST(BatchHelp, ListsEveryOptionWithItsDefault)
{
    // No command and no file are given. Help must be answered before the check for a missing
    // command, which would end the run with status 2.
    const sToolResult result = runBatchTool({ "--help" });
    EXPECT_EQ(result.exitCode, 0);
    // The last entry includes its placeholder VALUE, so it also checks that the help shows this
    // option as one that takes a value.
    const char* options[] = { "--config", "--list", "--timestamp", "--jobs", "--quiet", "--contact-table",
        "--analyze-bound", "--analyze-unbound", "--calc-asa", "--z-slice", "--r-solvent", "--write-asa", "--calc-rasa",
        "--standard-asa", "--calc-dpx", "--calc-cx", "--cx-threshold", "--cx-volume", "--calc-hydro", "--hydro-file",
        "--radii-filename", "--write-xml", "--write-table", "--output-dir", "--contact-criterion", "--threshold",
        "--delta-asa", "--write-contacts", "--write-binding-residues", "--write-binding-state", "--shard",
        "--timestamp-file", "--skip-existing", "--status-file", "--failed-list", "--output-layout", "--write-csv",
        "--write-structure", "--structure-value VALUE" };
    // EXPECT goes on after a miss, so a single run names all the options that are absent.
    for (const char* option : options)
        EXPECT_TRUE(result.out.contains(QLatin1String(option))) << option;
    // The window's initial values are the defaults.
    for (const char* value : { "[z_slice] default 0.25", "[r_solvent] default 1.4", "[cx_threshold] default 10",
             "[cx_volume] default 20.1", "[delta_asa] default 1", "[threshold] default 4.5",
             "[structure_value] default asa", "[write_csv] default 0" })
        EXPECT_TRUE(result.out.contains(QLatin1String(value))) << value;
}

} // namespace
