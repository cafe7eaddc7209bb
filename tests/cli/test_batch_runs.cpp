// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool's runs: status lines in input order whatever the number of threads, exit status 1
// when a file fails (partners it lacks included), compressed inputs, and the sharded GNU parallel recipe of the README.
// (That the window writes the same files is tests/gui/tst_front_ends.cpp.)
#include "batch_tool.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <fstream>

namespace {

// A fixed time stamp for runs whose results are compared or looked up by name. It becomes part of
// each result name, as in 1lcd_202612181200_bound.tbl, so stamps taken from the clock could make
// equal results differ in name.
const QString stamp = QStringLiteral("202612181200");

class BatchRuns : public BatchToolTest { };

// Lines that mark the progress of a file, the ones whose order the test checks.
QStringList progressLines(const QString& err)
{
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Radii notices are dropped because the expected list built by the test holds only file
        // lines and the closing counts. All other lines stay, so an unforeseen message still fails
        // the comparison.
        if (!line.startsWith(QLatin1String("The following radii")))
            lines << line;
    }
    return lines;
}

// The run with one thread is checked against a hand-built list of lines, then serves as the
// reference for the run with six threads. A fault in ordering thus shows in the second comparison
// and a fault in wording in the first.
TEST_F(BatchRuns, StatusLinesFollowTheInputListWhateverTheThreads)
{
    const QString inputs = folder(QStringLiteral("inputs"));
    // A file the reader rejects in its second line: an ATOM record cut before its coordinates.
    writeTextFile(inputs + QStringLiteral("/cut.pdb"),
        "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67           N\n"
        "ATOM      2  CA  MET A   1      26.266  25.413\n");
    // The finished order is copy0, copy1, absent, copy2, copy3, cut, copy4, copy5. Good entries
    // follow both bad ones, so a run that stopped at a failure would be noticed.
    QStringList list;
    for (int copy = 0; copy < 6; ++copy) {
        const QString name = QStringLiteral("%1/copy%2.pdb").arg(inputs).arg(copy);
        // Even copies are ubiquitin and odd ones the larger protease, so with several threads a
        // later entry can finish before an earlier one.
        QFile::copy(testData(copy % 2 ? "1hpv.pdb" : "1ubq.pdb"), name);
        list << name;
        // This path is listed but never created, which gives a failure on opening, while cut.pdb
        // opens and fails during reading.
        if (copy == 1)
            list << inputs + QStringLiteral("/absent.pdb");
        if (copy == 3)
            list << inputs + QStringLiteral("/cut.pdb");
    }
    const QString listPath = scratch.filePath(QStringLiteral("inputs.fls"));
    writeTextFile(listPath, (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());

    // Both runs share every argument except the thread count and the output folder, so these alone
    // can explain a difference.
    auto run = [&](const QString& threads, const QString& output) {
        return runBatchTool(
            { "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound", "--analyze-unbound", "--write-table",
                "--output-dir", folder(output), "--timestamp", stamp, "--jobs", threads, "--list", listPath });
    };
    const sToolResult serial = run(QStringLiteral("1"), QStringLiteral("serial"));
    const sToolResult parallel = run(QStringLiteral("6"), QStringLiteral("parallel"));

    // The expected text follows the list: one line for the absent file, two for the cut file and
    // two for each of the six good ones. With the counts at the end this makes 16 lines.
    QStringList expected;
    for (const QString& path : std::as_const(list)) {
        if (path.endsWith(QLatin1String("absent.pdb"))) {
            // The batch tool adds the system's reason to the window's text.
            expected << QStringLiteral("Could not open file ") + path + QStringLiteral(": No such file or directory");
            continue;
        }
        // This line is expected for every file that can be opened, so cut.pdb has it before its
        // error. The absent file never gets this far, hence the continue above.
        expected << QStringLiteral("Analysing structure of peptide from ") + path + QStringLiteral("...");
        if (path.endsWith(QLatin1String("cut.pdb")))
            expected << QStringLiteral("There was an error in PDB file ") + path + QStringLiteral(" at line 2");
        else
            expected << QStringLiteral("Structure of peptide from ") + path + QStringLiteral(" analyzed");
    }
    expected << QStringLiteral("6 analysed, 2 failed, 0 skipped");
    EXPECT_EQ(serial.exitCode, 1);
    EXPECT_EQ(parallel.exitCode, 1);
    // Joining the lines into one string checks their order, number and wording together, and a
    // failure prints both texts in full.
    EXPECT_EQ(progressLines(serial.err).join(QLatin1Char('\n')).toStdString(),
        expected.join(QLatin1Char('\n')).toStdString());
    // Here the whole of standard error is compared, radii notices included, so these too must come
    // out in the same place with six threads.
    EXPECT_EQ(parallel.err.toStdString(), serial.err.toStdString());
    expectSameFiles(scratch.filePath(QStringLiteral("serial")), scratch.filePath(QStringLiteral("parallel")));

    // Quiet keeps the two error lines only, without the closing counts.
    const sToolResult quiet = runBatchTool({ "structure", "--quiet", "--calc-asa", "--analyze-bound", "--write-table",
        "--z-slice", "1.0", "--output-dir", folder(QStringLiteral("quiet")), "--list", listPath });
    EXPECT_EQ(quiet.exitCode, 1);
    // The absent file precedes cut.pdb in the list, so its error comes first. The comparison is
    // exact: a progress line, a radii notice or the counts would fail it.
    EXPECT_EQ(quiet.err.toStdString(),
        (expected.filter(QStringLiteral("Could not open")).first() + QLatin1Char('\n')
            + expected.filter(QStringLiteral("There was an error")).first() + QLatin1Char('\n'))
            .toStdString());
}

// Partners naming a chain one input lacks fail that input alone, on one thread or several: a
// line naming the chain, none of its files, "failed" with the reason in the status file, exit 1.
TEST_F(BatchRuns, PartnersAChainTheFileLacksFailThatInput)
{
    for (const char* threads : { "1", "4" }) {
        const QString output = folder(QStringLiteral("out") + QLatin1String(threads));
        const QString status = scratch.filePath(QStringLiteral("status%1.tsv").arg(QLatin1String(threads)));
        const sToolResult result = runBatchTool({ "interaction", "--write-interfaces", "--write-contacts",
            "--write-xml", "--write-csv", "--partners", "A:C", "--jobs", threads, "--timestamp", stamp, "--output-dir",
            output, "--status-file", status, testData("1hpv.pdb"), testData("1tii.pdb") });
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        const QString reason = testData("1hpv.pdb") + QStringLiteral(": the structure has no chain C (partners A:C)");
        EXPECT_TRUE(result.err.contains(reason + QLatin1Char('\n'))) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("1 analysed, 1 failed, 0 skipped")));
        const QStringList files = filesIn(output);
        EXPECT_EQ(files.size(), 5) << files.join(QLatin1Char(' ')).toStdString();
        for (const QString& file : files)
            EXPECT_TRUE(file.startsWith(QStringLiteral("1tii_"))) << file.toStdString();
        const QString table = QString::fromUtf8(readWholeFile(status));
        EXPECT_TRUE(table.contains(testData("1hpv.pdb") + QStringLiteral("\tfailed\t") + reason + QLatin1Char('\t')))
            << table.toStdString();
        EXPECT_TRUE(table.contains(testData("1tii.pdb") + QStringLiteral("\tok\t"))) << table.toStdString();
    }
}

// The same two entries are analysed plain and compressed, in the same order and with the same
// stamp, so the two output folders can be compared directly.
TEST_F(BatchRuns, CompressedEntriesGiveTheResultsOfThePlainOnes)
{
    const QString inputs = folder(QStringLiteral("inputs"));
    gzipCopy(testData("1hpv.pdb"), inputs + QStringLiteral("/1hpv.pdb.gz"));
    // This copy changes from .pdb to .ent as well as gaining .gz. Its results must still be named
    // after 1ubq to match those of the plain run.
    gzipCopy(testData("1ubq.pdb"), inputs + QStringLiteral("/1ubq.ent.gz"));
    auto run = [&](const QStringList& files, const QString& output) {
        return runBatchTool(QStringList { "interaction", "--contact-criterion", "2", "--write-binding-state",
                                "--write-xml", "--output-dir", folder(output), "--timestamp", stamp }
            + files);
    };
    const sToolResult plain = run({ testData("1hpv.pdb"), testData("1ubq.pdb") }, QStringLiteral("plain"));
    const sToolResult compressed
        = run({ inputs + QStringLiteral("/1hpv.pdb.gz"), inputs + QStringLiteral("/1ubq.ent.gz") },
            QStringLiteral("compressed"));
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(compressed.exitCode, 0) << compressed.err.toStdString();
    expectSameFiles(scratch.filePath(QStringLiteral("plain")), scratch.filePath(QStringLiteral("compressed")));
}

// 1lcd (lac repressor headpiece on DNA, NMR) carries polar hydrogens, a sodium ion and waters:
// by default every heavy atom has its bundled radius; --keep-hydrogens brings the hydrogens
// back (without radii), --hetatm the ion but not the waters.
TEST_F(BatchRuns, ReadingOptionsReachTheReader)
{
    auto run = [&](const QStringList& options, const QString& output) {
        return runBatchTool(QStringList { "structure", "--calc-asa", "--analyze-bound", "--write-table", "--output-dir",
                                folder(output), "--timestamp", stamp }
            + options + QStringList { testData("1lcd.pdb") });
    };
    const sToolResult plain = run({}, QStringLiteral("plain"));
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains(QLatin1String("The following radii"))) << plain.err.toStdString();

    const sToolResult hydrogens = run({ "--keep-hydrogens", "--all-altlocs" }, QStringLiteral("hydrogens"));
    EXPECT_EQ(hydrogens.exitCode, 0) << hydrogens.err.toStdString();
    EXPECT_TRUE(hydrogens.err.contains(QLatin1String("DA_H61 (given 1.6 A); "))) << hydrogens.err.toStdString();

    const sToolResult hetero = run({ "--hetatm" }, QStringLiteral("hetero"));
    EXPECT_EQ(hetero.exitCode, 0) << hetero.err.toStdString();
    EXPECT_TRUE(hetero.err.contains(QLatin1String("radii file: NA_NA (given 2.27 A); \n"))) << hetero.err.toStdString();
    EXPECT_FALSE(hetero.err.contains(QLatin1String("HOH"))) << hetero.err.toStdString();

    const QString table = QStringLiteral("/1lcd_") + stamp + QStringLiteral("_bound.tbl");
    EXPECT_NE(readWholeFile(scratch.filePath(QStringLiteral("plain")) + table),
        readWholeFile(scratch.filePath(QStringLiteral("hydrogens")) + table));
}

TEST_F(BatchRuns, ContactTableIsReadFromTheWorkingDirectoryFirst)
{
    // A table there that is too short to hold an entry in its second line must be the one read.
    writeTextFile(scratch.filePath(QStringLiteral("aa_contacts.txt")), "RS1 I1 AT1\nALA 4\n");
    // The last argument is the working directory of the tool. No --contact-table is given, so the
    // file is found by its name alone.
    const sToolResult result
        = runBatchTool({ "interaction", "--contact-criterion", "4", "--write-binding-state", "--write-xml",
                           "--output-dir", folder(QStringLiteral("out")), testData("1hpv.pdb") },
            scratch.path());
    // Status 2 and not 1: a malformed table stops the run as a whole, whereas 1 reports input
    // files that failed.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QLatin1String("aa_contacts.txt: Contact definition file not properly formatted!\n"
                                                  "Error in line: 2")))
        << result.err.toStdString();
}

// UTF-8 file names from the command line, from a UTF-8 list and from a Latin-1 list as the
// window writes it are all opened, and give UTF-8 result names and status lines.
TEST_F(BatchRuns, NonAsciiPathsReachTheFileSystem)
{
    // The accented letter is the single byte E9 in Latin-1 and the two bytes C3 A9 in UTF-8. The
    // folder name carries it too, so directories as well as file names are tested.
    const QString inputs = folder(QStringLiteral("donn\u00e9es"));
    const QString output = folder(QStringLiteral("r\u00e9sultats"));
    const QString ubiquitin = inputs + QStringLiteral("/ubiquitin\u00e9.pdb");
    const QString protease = inputs + QStringLiteral("/prot\u00e9ase.pdb");
    const QString copy = inputs + QStringLiteral("/copi\u00e9.pdb");
    ASSERT_TRUE(QFile::copy(testData("1ubq.pdb"), ubiquitin));
    ASSERT_TRUE(QFile::copy(testData("1hpv.pdb"), protease));
    ASSERT_TRUE(QFile::copy(testData("1ubq.pdb"), copy));
    const QString utf8List = scratch.filePath(QStringLiteral("utf8.fls"));
    const QString latin1List = scratch.filePath(QStringLiteral("latin1.fls"));
    writeTextFile(utf8List, copy.toUtf8() + "\n");
    // In this list E9 is followed by a plain letter, which is not valid UTF-8. Reading the list as
    // UTF-8 would therefore lose the name.
    writeTextFile(latin1List, protease.toLatin1() + "\n");

    // Each of the three files arrives by a different route: ubiquitin as an argument, the protease
    // through the Latin-1 list and the copy through the UTF-8 list.
    const sToolResult result
        = runBatchTool({ "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound", "--write-table",
            "--output-dir", output, "--timestamp", stamp, ubiquitin, "--list", latin1List, "--list", utf8List });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList expected;
    // The names are in alphabetical order, as the folder listing is expected to give them, and not
    // in the input order of ubiquitin, protease, copy.
    for (const char* base : { "copi\u00e9", "prot\u00e9ase", "ubiquitin\u00e9" })
        expected << QString::fromUtf8(base) + QLatin1Char('_') + stamp + QStringLiteral("_bound.tbl");
    EXPECT_EQ(filesIn(output).join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(result.err.contains(QStringLiteral("Analysing structure of peptide from ") + protease))
        << result.err.toStdString();
}

// On a terminal (here a pseudo-terminal from script(1)) the red line is coloured and a progress
// bar redraws itself in place; NO_COLOR keeps the bar and drops the colours.
TEST_F(BatchRuns, TerminalGetsColoursAndAProgressBar)
{
    const QString scriptTool = QStandardPaths::findExecutable(QStringLiteral("script"));
    ASSERT_FALSE(scriptTool.isEmpty()) << "script(1) is needed (Debian package bsdutils)";
    auto runOnTerminal = [&](bool noColour) {
        QProcess terminal;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The terminal type is set because the environment of a test runner may have none, or one
        // without colours.
        environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
        // An inherited NO_COLOR would turn the colours off in the first run too, so it is removed
        // before the flag decides.
        environment.remove(QStringLiteral("NO_COLOR"));
        if (noColour)
            environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
        terminal.setProcessEnvironment(environment);
        // script(1) hands this text to a shell, so the paths are in single quotes to survive
        // blanks. The second input is never created and supplies the red line.
        const QString command
            = QStringLiteral("'%1' interaction --contact-criterion 2 --write-binding-state --write-xml "
                             "--output-dir '%2' '%3' '%4/absent.pdb'")
                  .arg(QStringLiteral(ZELKON_BATCH_TOOL), folder(QStringLiteral("out")), testData("1ubq.pdb"),
                      scratch.path());
        // With -q script adds no messages of its own, -e passes on the exit status of the command,
        // and /dev/null takes the typescript. The status checked below depends on -e.
        terminal.start(scriptTool, { "-q", "-e", "-c", command, "/dev/null" });
        EXPECT_TRUE(terminal.waitForFinished(120000));
        EXPECT_EQ(terminal.exitCode(), 1);
        // The pseudo-terminal merges both output streams of the tool, so error lines and progress
        // bar are all found in the standard output of script.
        return terminal.readAllStandardOutput();
    };
    const QByteArray coloured = runOnTerminal(false);
    // Code 31 switches to red and 0 resets. The reset must follow the text at once, so that the
    // colour does not run into the bar.
    EXPECT_TRUE(coloured.contains("\033[31mCould not open file " + scratch.path().toLocal8Bit()
        + "/absent.pdb: No such file or directory\033[0m"))
        << coloured.toStdString();
    // The carriage return goes back to the first column and the escape sequence clears to the end
    // of the line, which lets the bar be redrawn in place.
    EXPECT_TRUE(coloured.contains("\r\033[K")) << coloured.toStdString();
    // The count covers both entries, so a failed file advances the bar like a good one.
    EXPECT_TRUE(coloured.contains("] 2/2")) << coloured.toStdString();

    const QByteArray plain = runOnTerminal(true);
    EXPECT_FALSE(plain.contains("\033[31m")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("] 2/2")) << plain.toStdString();
}

// The README's recipe for many machines, run here with two shards on this one.
TEST_F(BatchRuns, GnuParallelShardsWriteTheFilesOfOneRun)
{
    const QString parallelTool = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    ASSERT_FALSE(parallelTool.isEmpty()) << "GNU parallel is needed (Debian package parallel)";
    const QString inputs = folder(QStringLiteral("inputs"));
    QStringList list;
    for (const char* entry : { "1ubq.pdb", "1hpv.pdb", "1a0q.pdb" }) {
        QFile::copy(testData(entry), inputs + QLatin1Char('/') + QLatin1String(entry));
        list << inputs + QLatin1Char('/') + QLatin1String(entry);
    }
    // A second copy of ubiquitin, compressed and under another base name, gives a fourth entry
    // whose results cannot overwrite those of 1ubq.pdb.
    gzipCopy(testData("1ubq.pdb"), inputs + QStringLiteral("/ubiquitin.pdb.gz"));
    list << inputs + QStringLiteral("/ubiquitin.pdb.gz");
    writeTextFile(
        scratch.filePath(QStringLiteral("all.fls")), (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    // Bound and unbound analysis, each written as XML and as a table, make the four files per
    // entry counted below. The output directory is relative and resolves against the working
    // directory of the run.
    writeTextFile(scratch.filePath(QStringLiteral("qor.cfg")),
        "analyze_bound:\t1\nanalyze_unbound:\t1\ncalc_asa:\t1\nz_slice:\t0.5\nr_solvent:\t1.4\n"
        "write_asa:\t1\ncalc_rasa:\t0\nstandard_asa:\t\ncalc_dpx:\t0\ncalc_cx:\t0\ncx_threshold:\t10\n"
        "cx_volume:\t20.1\ncalc_hydro:\t1\nhydro_file:\t\nradii_filename:\t\nwrite_xml:\t1\n"
        "write_table:\t1\noutput_dir:\tshared_out\n");
    folder(QStringLiteral("shared_out"));

    QProcess shell;
    shell.setWorkingDirectory(scratch.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The recipe names the tool through this variable, which bash and the jobs started by parallel
    // inherit.
    environment.insert(QStringLiteral("ZELKON_BATCH"), QStringLiteral(ZELKON_BATCH_TOOL));
    shell.setProcessEnvironment(environment);
    // Three shards run, two at a time. The braces become 1, 2 and 3, giving --shard 1/3 with
    // status-1.tsv and so on. All shards name the same stamp file, since their results must carry
    // one common stamp. With -u bash stops on an unset variable.
    shell.start(QStringLiteral("bash"),
        { "-euc",
            "parallel --will-cite --jobs 2 --joblog shards.log \"$ZELKON_BATCH\" structure --config qor.cfg"
            " --list all.fls --output-dir shared_out --timestamp-file stamp --skip-existing --jobs 1 --quiet"
            " --shard {}/3 --status-file status-{}.tsv ::: 1 2 3\n" });
    ASSERT_TRUE(shell.waitForFinished(300000));
    // GNU parallel returns a nonzero status when a job fails, so zero covers all three shards.
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // The job log has a header and one line per shard; every status file its rows and counts.
    EXPECT_EQ(readWholeFile(scratch.filePath(QStringLiteral("shards.log"))).count('\n'), 4);
    // Four entries over three shards leave a single one for the third.
    EXPECT_TRUE(readWholeFile(scratch.filePath(QStringLiteral("status-3.tsv")))
                    .endsWith("# 1 analysed, 0 failed, 0 skipped\n"));
    // The single run needs the stamp the shards used, or its result names would differ. Trimming
    // removes a line end that must not enter the option value.
    const QString sharedStamp = QString::fromLatin1(readWholeFile(scratch.filePath(QStringLiteral("stamp"))).trimmed());

    const QString single = folder(QStringLiteral("single_out"));
    // The command line and the configuration file name different output directories. The 16 files
    // expected in single_out show that the command line wins.
    const sToolResult one = runBatchTool({ "structure", "--config", scratch.filePath(QStringLiteral("qor.cfg")),
        "--output-dir", single, "--timestamp", sharedStamp, "--list", scratch.filePath(QStringLiteral("all.fls")) });
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    // Four entries of four files each: ubiquitin.pdb.gz and 1ubq.pdb have different base names.
    EXPECT_EQ(filesIn(single).size(), 16);
    expectSameFiles(single, scratch.filePath(QStringLiteral("shared_out")));
}

} // namespace

namespace {

// A residue name of a PDB line replaced in columns 18-20.
QByteArray renamedResidues(const QByteArray& text, const QHash<QByteArray, QByteArray>& names)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.size() < 20 || !(line.startsWith("ATOM") || line.startsWith("HETATM")))
            continue;
        const auto found = names.find(line.mid(17, 3));
        if (found != names.end())
            line.replace(17, 3, found.value());
    }
    return lines.join('\n');
}

} // namespace

// A molecular dynamics file whose residues carry force-field names gives every value of every
// output that the standard names give, hydrophobicity included: the files differ only in the
// names, as read.
TEST_F(BatchRuns, ForceFieldNamesGiveTheValuesOfTheStandardNames)
{
    const QHash<QByteArray, QByteArray> forward { { "HIS", "HIE" }, { "CYS", "CYX" }, { "ASP", "ASH" },
        { "GLU", "GLH" }, { "LYS", "LYN" } };
    QHash<QByteArray, QByteArray> back;
    for (auto it = forward.begin(); it != forward.end(); ++it)
        back.insert(it.value(), it.key());
    const QString inputs = folder(QStringLiteral("inputs"));
    const QByteArray original = readWholeFile(testData("1a0q.pdb"));
    QDir(inputs).mkpath(QStringLiteral("standard"));
    QDir(inputs).mkpath(QStringLiteral("renamed"));
    writeTextFile(inputs + QStringLiteral("/standard/1a0q.pdb"), original);
    writeTextFile(inputs + QStringLiteral("/renamed/1a0q.pdb"), renamedResidues(original, forward));

    for (const char* value : { "asa", "hydrophobicity", "rasa" }) {
        SCOPED_TRACE(value);
        auto run = [&](const QString& name) {
            return runBatchTool({ "structure", "--calc-rasa", "--calc-hydro", "--calc-dpx", "--analyze-bound",
                "--analyze-unbound", "--write-xml", "--write-table", "--write-csv", "--write-structure",
                "--structure-value", value, "--output-dir", folder(name + QLatin1String(value)), "--timestamp", stamp,
                inputs + QLatin1Char('/') + name + QStringLiteral("/1a0q.pdb") });
        };
        const sToolResult standard = run(QStringLiteral("standard"));
        const sToolResult renamed = run(QStringLiteral("renamed"));
        ASSERT_EQ(standard.exitCode, 0) << standard.err.toStdString();
        ASSERT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
        const QString standardFolder = folder(QStringLiteral("standard") + QLatin1String(value));
        const QString renamedFolder = folder(QStringLiteral("renamed") + QLatin1String(value));
        const QStringList files = filesIn(standardFolder);
        ASSERT_EQ(files.size(), 8);
        ASSERT_EQ(filesIn(renamedFolder), files);
        for (const QString& file : files) {
            QByteArray renamedText = readWholeFile(renamedFolder + QLatin1Char('/') + file);
            QByteArray standardText = readWholeFile(standardFolder + QLatin1Char('/') + file);
            // The names as read, back to the standard ones; the paths, to one folder.
            for (auto it = back.begin(); it != back.end(); ++it)
                renamedText.replace(it.key(), it.value());
            renamedText.replace("/renamed/", "/standard/");
            EXPECT_TRUE(renamedText == standardText) << file.toStdString();
        }
    }
}

// Without an output folder the results go into the working directory; --help says so.
TEST_F(BatchRuns, WithoutAnOutputFolderTheCurrentOneHoldsTheResults)
{
    const QString here = folder(QStringLiteral("here"));
    const sToolResult result = runBatchTool(
        { "structure", "--calc-asa", "--analyze-bound", "--write-xml", "--timestamp", stamp, testData("1ubq.pdb") },
        here);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(filesIn(here), QStringList { QStringLiteral("1ubq_202612181200_bound.xml") });
    EXPECT_TRUE(runBatchTool({ "--help" }).out.contains(QLatin1String("default the current folder")));
}
