// SPDX-License-Identifier: GPL-3.0-or-later
// mmCIF input from outside, as a user runs the batch tool: an archive entry gives in mmCIF the
// result files it gives in PDB, byte for byte (with HETATM records read as atoms where the two
// files mark modified residues differently); chain ids of four characters keep the tables
// aligned; --models all writes every model's results under its own name.
#include "batch_tool.h"

#include <QDir>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

QByteArray gunzip(const QString& path)
{
    QByteArray text;
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return text;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, read);
    gzclose(file);
    return text;
}

const QStringList structureOptions { "--calc-asa", "--calc-rasa", "--calc-dpx", "--calc-cx", "--calc-hydro",
    "--analyze-bound", "--analyze-unbound", "--write-xml", "--write-table", "--timestamp", "202612181200" };

QStringList interactionOptions(int criterion)
{
    QStringList options { "--contact-criterion", QString::number(criterion), "--write-binding-residues",
        "--write-binding-state", "--write-xml", "--write-table", "--timestamp", "202612181200" };
    if (criterion != 3)
        options << "--write-contacts";
    return options;
}

// Runs the tool with the options on one input into a fresh folder under `root` and returns it.
QString runInto(
    const QString& root, const QString& name, const QString& command, QStringList options, const QString& input)
{
    const QString output = root + "/" + name;
    QDir().mkpath(output);
    const sToolResult result
        = runBatchTool(QStringList { command } + options + QStringList { "--output-dir", output, input });
    EXPECT_EQ(result.exitCode, 0) << name.toStdString() << ": " << result.err.toStdString();
    return output;
}

// 1LCD, lac repressor headpiece on an operator half-site: one protein and two DNA chains, three
// NMR models. The PDB copy starts at its TITLE records, so it gets back the HEADER record of the
// archive's file and both carry the identifier; every other byte is the archive's.
class TwinEntry : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        pdbInput = folder.filePath("pdb/1lcd.pdb");
        cifInput = folder.filePath("cif/1lcd.cif.gz");
        QDir().mkpath(folder.filePath("pdb"));
        QDir().mkpath(folder.filePath("cif"));
        const QByteArray header = "HEADER    GENE REGULATION/DNA                     16-JUL-93   1LCD              \n";
        writeTextFile(pdbInput, header + gunzip(testData("1lcd.pdb.gz")));
        ASSERT_TRUE(QFile::copy(testData("1lcd.cif.gz"), cifInput));
    }

    QTemporaryDir folder;
    QString pdbInput;
    QString cifInput;
};

TEST_F(TwinEntry, GivesTheSameResultsInBothFormats)
{
    const QString root = folder.filePath("out");
    expectSameFiles(runInto(root, "structure_pdb", "structure", structureOptions, pdbInput),
        runInto(root, "structure_cif", "structure", structureOptions, cifInput));
    for (int criterion = 1; criterion <= 4; ++criterion) {
        SCOPED_TRACE(criterion);
        const QString name = QStringLiteral("interaction_%1_").arg(criterion);
        expectSameFiles(runInto(root, name + "pdb", "interaction", interactionOptions(criterion), pdbInput),
            runInto(root, name + "cif", "interaction", interactionOptions(criterion), cifInput));
    }
}

// A structure file takes the input's format; --skip-existing finds it under that name.
TEST_F(TwinEntry, StructureFilesFollowTheInputFormat)
{
    const std::pair<QString, QString> cases[]
        = { { pdbInput, "1lcd_202612181200_bound.pdb" }, { cifInput, "1lcd_202612181200_bound.cif" } };
    for (const auto& [input, name] : cases) {
        const QString output = folder.filePath("out/" + name.right(3));
        const QStringList run { "structure", "--calc-asa", "--analyze-bound", "--write-structure", "--timestamp",
            "202612181200", "--output-dir", output, input };
        const sToolResult first = runBatchTool(run);
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_EQ(filesIn(output), QStringList { name });
        const sToolResult second = runBatchTool(QStringList(run) << "--skip-existing");
        EXPECT_TRUE(second.err.endsWith(QLatin1String("0 analysed, 0 failed, 1 skipped\n")))
            << second.err.toStdString();
    }
}

// The mmCIF structure file keeps the entry's label_asym_id, label_seq_id and label_entity_id
// atom by atom (three entities: the protein and two DNA strands), read by Debian's gemmi.
TEST_F(TwinEntry, StructureFileKeepsTheLabelIds)
{
    const QString output = runInto(folder.filePath("out"), "labels", "structure",
        { "--calc-asa", "--analyze-bound", "--write-structure", "--timestamp", "202612181200" }, cifInput);
    const char* const script = R"(
import sys, gemmi
def labels(path):
    table = gemmi.cif.read(path).sole_block().find('_atom_site.', ['auth_asym_id', 'auth_seq_id',
        'label_atom_id', 'label_asym_id', 'label_seq_id', 'label_entity_id', '?pdbx_PDB_model_num'])
    return {(row[0], row[1], row[2]): (row[3], row[4], row[5]) for row in table
            if not row.has(6) or row[6] == '1'}
entry, written = labels(sys.argv[1]), labels(sys.argv[2])
print(len(written), sum(entry.get(key) == ids for key, ids in written.items()),
      len({ids[0] for ids in written.values()}), len({ids[2] for ids in written.values()}))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), cifInput,
            output + QStringLiteral("/1lcd_202612181200_bound.cif") });
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Every atom written (NXT written back as N), all of them with the entry's ids.
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), "844 844 3 3");
}

TEST_F(TwinEntry, EveryModelGetsItsOwnResults)
{
    const QString root = folder.filePath("out");
    const QString firstOnly = runInto(root, "first", "structure", structureOptions, cifInput);
    const QString everyModel
        = runInto(root, "all", "structure", structureOptions + QStringList { "--models", "all" }, cifInput);
    QStringList expected;
    for (const char* model : { "_m1", "_m2", "_m3" })
        for (const char* suffix : { "_bound.tbl", "_bound.xml", "_unbound.tbl", "_unbound.xml" })
            expected << QStringLiteral("1lcd_202612181200") + model + suffix;
    expected.sort();
    EXPECT_EQ(filesIn(everyModel), expected);
    // Model 1 is what a run without the option reads, with its number in the documents; the
    // other models have other coordinates.
    for (const char* suffix : { "_bound.tbl", "_bound.xml", "_unbound.tbl", "_unbound.xml" }) {
        const QByteArray first = readWholeFile(firstOnly + "/1lcd_202612181200" + suffix);
        QByteArray modelOne = readWholeFile(everyModel + "/1lcd_202612181200_m1" + suffix);
        const QByteArray numbered = QByteArray(suffix).endsWith(".xml") ? "  <model>1</model>\n" : "model: 1\n";
        EXPECT_TRUE(modelOne.contains(numbered)) << suffix;
        EXPECT_EQ(modelOne.replace(numbered, ""), first) << suffix;
        const QByteArray modelTwo = readWholeFile(everyModel + "/1lcd_202612181200_m2" + suffix);
        EXPECT_TRUE(modelTwo.contains(QByteArray(numbered).replace('1', '2'))) << suffix;
    }
    // Every CSV of such a run has the model after pdb_id, those of the interaction run too.
    const QString csvModels = runInto(root, "csv", "structure",
        { "--calc-asa", "--analyze-bound", "--write-csv", "--models", "all", "--timestamp", "202612181200" }, cifInput);
    const QByteArray csv = readWholeFile(csvModels + "/1lcd_202612181200_m3_bound.csv");
    EXPECT_TRUE(csv.startsWith("source_file,pdb_id,model,analysis_type,chain,")) << csv.left(80).toStdString();
    EXPECT_TRUE(csv.contains(",1LCD,3,bound,")) << csv.left(300).toStdString();
    const QString contactModels = runInto(root, "contacts", "interaction",
        { "--contact-criterion", "1", "--write-contacts", "--write-binding-state", "--write-csv", "--models", "all",
            "--timestamp", "202612181200" },
        cifInput);
    for (const QString& name : filesIn(contactModels)) {
        if (name.endsWith(QLatin1String(".csv")) && name.contains(QLatin1String("_m2_"))) {
            const QByteArray text = readWholeFile(contactModels + "/" + name);
            EXPECT_TRUE(text.startsWith("model,") || text.startsWith("source_file,pdb_id,model,"))
                << name.toStdString();
        }
    }
    // The PDB twin's MODEL records give the same models.
    expectSameFiles(everyModel,
        runInto(root, "all_pdb", "structure", structureOptions + QStringList { "--models", "all" }, pdbInput));
    const sToolResult refused = runBatchTool({ "structure", "--calc-asa", "--models", "some", cifInput });
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("--models")) << refused.err.toStdString();
}

// The residues of a structure table, as "id name", in the table's order.
QStringList tableResidues(const QString& table)
{
    QStringList residues;
    bool rows = false;
    for (const QByteArray& line : readWholeFile(table).split('\n')) {
        if (rows && line.size() > 112)
            residues << QString::fromLatin1(line.mid(90, 11).trimmed() + ' ' + line.mid(101, 11).trimmed());
        rows = rows || line.trimmed().endsWith('|');
    }
    return residues;
}

// 1A8O, the C-terminal domain of the HIV capsid protein, with four selenomethionines (MSE). Its
// older mmCIF file marks them ATOM where the PDB file has HETATM records. With HETATM records
// read as atoms both files give the same results; without, the PDB reading lacks the four MSE
// residues and the mmCIF reading has them, since its only HETATM records are waters.
TEST(SelenomethionineTwin, AgreesWhenHetatmRecordsAreReadAsAtoms)
{
    QTemporaryDir folder;
    const QString pdbInput = folder.filePath("pdb/1a8o.pdb.gz");
    const QString cifInput = folder.filePath("cif/1a8o.cif.gz");
    QDir().mkpath(folder.filePath("pdb"));
    QDir().mkpath(folder.filePath("cif"));
    ASSERT_TRUE(QFile::copy(testData("1a8o.pdb.gz"), pdbInput));
    ASSERT_TRUE(QFile::copy(testData("1a8o.cif.gz"), cifInput));
    const QString root = folder.filePath("out");
    const QStringList hetatm = structureOptions + QStringList { "--hetatm" };
    const QString cifResults = runInto(root, "cif_hetatm", "structure", hetatm, cifInput);
    expectSameFiles(runInto(root, "pdb_hetatm", "structure", hetatm, pdbInput), cifResults);
    expectSameFiles(runInto(root, "cif", "structure", structureOptions, cifInput), cifResults);

    const QString table = QStringLiteral("/1a8o_202612181200_bound.tbl");
    const QStringList withSelenomethionine = tableResidues(cifResults + table);
    QStringList withoutSelenomethionine = withSelenomethionine;
    for (const char* residue : { "151 MSE", "185 MSE", "214 MSE", "215 MSE" })
        EXPECT_EQ(withoutSelenomethionine.removeAll(QString::fromLatin1(residue)), 1) << residue;
    EXPECT_EQ(withSelenomethionine.size(), 70);
    EXPECT_EQ(
        tableResidues(runInto(root, "pdb", "structure", structureOptions, pdbInput) + table), withoutSelenomethionine);
}

// Two short strands 4 A apart, one with a chain id of four characters as large mmCIF entries
// have them.
QByteArray twoStrandsWithALongChainId()
{
    QByteArray text = "data_LONG\n_entry.id LONG\nloop_\n_atom_site.group_PDB\n_atom_site.id\n"
                      "_atom_site.type_symbol\n_atom_site.auth_atom_id\n_atom_site.auth_comp_id\n"
                      "_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
                      "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n";
    const struct {
        const char* name;
        double x, y;
    } backbone[] = { { "N", 0, 0 }, { "CA", 1.458, 0 }, { "C", 2.009, 1.42 }, { "O", 1.251, 2.393 } };
    int serial = 0;
    for (const char* chain : { "ABCD", "B" }) {
        const double z = chain[1] ? 0.0 : 4.0;
        for (int residue = 1; residue <= 3; ++residue) {
            for (const auto& atom : backbone) {
                text += QStringLiteral("ATOM %1 %2 %3 GLY %4 %5 ? %6 %7 %8 1\n")
                            .arg(++serial)
                            .arg(QChar(atom.name[0]))
                            .arg(atom.name)
                            .arg(chain)
                            .arg(residue * 10)
                            .arg(atom.x + 3.8 * residue, 0, 'f', 3)
                            .arg(atom.y, 0, 'f', 3)
                            .arg(z, 0, 'f', 3)
                            .toLatin1();
            }
        }
    }
    return text + "#\n";
}

TEST(MmcifChains, FourCharacterIdsStayWholeAndAligned)
{
    QTemporaryDir folder;
    const QString input = folder.filePath("long.cif");
    writeTextFile(input, twoStrandsWithALongChainId());
    const QString structure = runInto(folder.path(), "structure", "structure",
        { "--calc-asa", "--analyze-bound", "--write-xml", "--write-table", "--timestamp", "202612181200" }, input);
    const QString interaction = runInto(folder.path(), "interaction", "interaction",
        { "--contact-criterion", "1", "--write-contacts", "--write-binding-residues", "--write-binding-state",
            "--write-xml", "--write-table", "--timestamp", "202612181200" },
        input);

    EXPECT_TRUE(readWholeFile(structure + "/long_202612181200_bound.xml").contains("<serial_id>ABCD</serial_id>"));
    EXPECT_TRUE(
        readWholeFile(interaction + "/long_202612181200_contacts.xml").contains("<chain_id_1>ABCD</chain_id_1>"));

    const QList<QByteArray> residueIds { "10", "20", "30" };
    // Structure table: the chain cell is ten wide, right-aligned.
    int structureRows = 0;
    for (const QByteArray& line : readWholeFile(structure + "/long_202612181200_bound.tbl").split('\n')) {
        if (line.startsWith("      ABCD") || line.startsWith("         B")) {
            ++structureRows;
            EXPECT_TRUE(residueIds.contains(line.mid(10 + 5 * 16, 11).trimmed())) << line.toStdString();
        }
    }
    EXPECT_EQ(structureRows, 6);

    // Interaction tables: the chain column is as wide as the longest id, so that the residue
    // columns start at the same place on every line, whichever chain a line names.
    const struct {
        const char* suffix;
        int rows;
    } tables[] = { { "_contacts.tbl", 0 }, { "_binding_residues.tbl", 0 }, { "_binding_status.tbl", 6 } };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.suffix);
        QList<QByteArray> rows;
        for (const QByteArray& line : readWholeFile(interaction + "/long_202612181200" + table.suffix).split('\n'))
            if (line.startsWith("ABCD ") || line.startsWith("B    "))
                rows << line;
        EXPECT_GE(rows.size(), std::max(table.rows, 2));
        for (const QByteArray& row : rows) {
            // chain (4), residue id (6), residue name (5)
            EXPECT_TRUE(residueIds.contains(row.mid(4, 6).trimmed())) << row.toStdString();
            EXPECT_EQ(row.mid(10, 5).trimmed(), "GLY") << row.toStdString();
            if (QByteArray(table.suffix) == "_contacts.tbl") {
                // then the second chain (right-aligned in 6), its residue id and name
                const QByteArray partner = row.mid(15, 6).trimmed();
                EXPECT_TRUE(partner == "ABCD" || partner == "B") << row.toStdString();
                EXPECT_TRUE(residueIds.contains(row.mid(21, 6).trimmed())) << row.toStdString();
                EXPECT_EQ(row.mid(27, 5).trimmed(), "GLY") << row.toStdString();
            }
        }
    }
}

} // namespace
