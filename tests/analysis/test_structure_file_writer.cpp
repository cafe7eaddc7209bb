// SPDX-License-Identifier: GPL-3.0-or-later
// Structure files with a value in the B-factor column: read back by gemmi (Debian's
// python3-gemmi, an implementation independent of these writers' callers), and the column
// itself for every kind of value.
#include "../support/golden.h"
#include "../support/peptide_fixture.h"
#include "structure_file_writer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace {

const QString debianPython = QStringLiteral("/usr/bin/python3");

// Atom count, B-factor sum, chain names, first atom name and element of every file given.
const char* const readBackScript = R"(
import sys, gemmi
for path in sys.argv[1:]:
    model = gemmi.read_structure(path)[0]
    atoms = [atom for chain in model for residue in chain for atom in residue]
    print(len(atoms), repr(sum(atom.b_iso for atom in atoms)), ''.join(chain.name for chain in model),
          atoms[0].name, atoms[0].element.name)
)";

bool pythonHasGemmi()
{
    QProcess probe;
    probe.start(debianPython, { QStringLiteral("-c"), QStringLiteral("import gemmi") });
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

std::unique_ptr<cPdbPeptide> readEntry(const std::string& name)
{
    tRadiiTable radii;
    std::ifstream radiiInput(std::string(ZELKON_SOURCE_DIR) + "/data/protor.radii");
    EXPECT_EQ(getVdWrRadii(radiiInput, radii), 0);
    auto peptide = std::make_unique<cPdbPeptide>();
    std::ifstream input(std::string(ZELKON_TEST_DATA_DIR) + "/" + name);
    std::set<std::string> missing;
    EXPECT_EQ(peptide->loadFromStream(input, radii, missing), 0u) << name;
    return peptide;
}

std::string write(const cPdbPeptide& peptide, eStructureFileFormat format, const sStructureValueOptions& options)
{
    std::ostringstream output;
    std::string error;
    EXPECT_TRUE(writeStructureWithValues(output, peptide, format, options, error)) << error;
    return output.str();
}

struct sReadBack {
    std::size_t atoms = 0;
    double bFactorSum = 0;
    std::string chains;
    std::string firstAtom;
    std::string firstElement;
};

std::vector<sReadBack> readBack(const QStringList& paths)
{
    QProcess python;
    python.start(debianPython, QStringList { QStringLiteral("-c"), QString::fromLatin1(readBackScript) } + paths);
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::istringstream lines(python.readAllStandardOutput().toStdString());
    std::vector<sReadBack> files;
    sReadBack file;
    while (lines >> file.atoms >> file.bFactorSum >> file.chains >> file.firstAtom >> file.firstElement)
        files.push_back(file);
    EXPECT_EQ(files.size(), static_cast<std::size_t>(paths.size()));
    return files;
}

// Occupancy and B-factor columns (55-60, 61-66) of every ATOM record.
std::vector<std::pair<std::string, std::string>> occupancyAndBFactors(const std::string& pdb)
{
    std::vector<std::pair<std::string, std::string>> columns;
    std::istringstream lines(pdb);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ATOM  ", 0) == 0 && line.size() >= 66)
            columns.emplace_back(line.substr(54, 6), line.substr(60, 6));
    }
    return columns;
}

} // namespace

// The whole structure (1ubq) and each chain alone (the two subunits of 1hpv), in both formats:
// gemmi reads every atom back, and the B-factors add up to the structure's total area. The PDB
// column rounds each area to 0.01, so the sum may drift by up to 0.005 per atom; mmCIF keeps
// single precision, six significant digits.
TEST(StructureFile, ReadBackByGemmiTheAreasSumToTheTotal)
{
    if (!pythonHasGemmi())
        GTEST_SKIP() << "python3-gemmi is not installed (/usr/bin/python3 cannot import gemmi)";
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    struct sCase {
        const char* entry;
        bool unbound;
        const char* chains;
    };
    for (const sCase& row : { sCase { "1ubq.pdb", false, "A" }, sCase { "1hpv.pdb", true, "AB" } }) {
        SCOPED_TRACE(row.entry);
        auto peptide = readEntry(row.entry);
        if (row.unbound)
            peptide->setAccessibleSurfaceAreaUnbound({ 1.4, 0.25 });
        else
            peptide->setAccessibleSurfaceArea({ 1.4, 0.25 });
        ASSERT_GT(peptide->asaTotal, 1000.0);
        QStringList paths;
        for (eStructureFileFormat format : { eStructureFileFormat::pdb, eStructureFileFormat::mmcif }) {
            const QString path = directory.filePath(
                QString::fromLatin1(row.entry) + (format == eStructureFileFormat::pdb ? ".pdb" : ".cif"));
            std::ofstream(path.toStdString(), std::ios::binary) << write(*peptide, format, {});
            paths << path;
        }
        const std::vector<sReadBack> files = readBack(paths);
        ASSERT_EQ(files.size(), 2u);
        const double atomCount = static_cast<double>(peptide->atoms.size());
        const double tolerances[] = { 0.005 * atomCount, 1e-5 * peptide->asaTotal };
        for (std::size_t f = 0; f < files.size(); ++f) {
            SCOPED_TRACE(paths[f].toStdString());
            EXPECT_EQ(files[f].atoms, peptide->atoms.size());
            EXPECT_NEAR(files[f].bFactorSum, peptide->asaTotal, tolerances[f]);
            EXPECT_EQ(files[f].chains, row.chains);
            // The reader's NXT is the chain's first N again, an element a viewer knows.
            EXPECT_EQ(files[f].firstAtom, "N");
            EXPECT_EQ(files[f].firstElement, "N");
        }
    }
}

// Which number each kind of value puts on each atom: per-atom values as they are, residue
// values on every atom of the residue; an undefined value as -1.00 with occupancy 0; values
// beyond the column's range (an infinite protrusion index) at its ends.
TEST(StructureFile, BFactorColumnForEachValue)
{
    auto peptide = buildPeptide("1VAL",
        { { "A", "1", "ALA", { { "N", 0, 0, 0 }, { "CA", 1.5, 0, 0 } } },
            { "A", "2", "XYZ", { { "C1", 3, 0, 0 } }, RT_UNDEFINED }, { "A", "3", "GLY", { { "CA", 4.5, 0, 0 } } } });
    const double atomValues[][3] = {
        { 12.345, 0, 1.5 },
        { 0.004, 2.25, std::numeric_limits<double>::infinity() },
        { 7, 1.125, 2500 },
        { 130.2, 8.5, 0.75 },
    };
    for (std::size_t a = 0; a < peptide->atoms.size(); ++a) {
        peptide->atoms[a].asa = atomValues[a][0];
        peptide->atoms[a].depthIndex = atomValues[a][1];
        peptide->atoms[a].protrusionIndex = atomValues[a][2];
    }
    peptide->residues[0].relativeAsaTotal = 42.5;
    peptide->residues[0].hydrophobicity = 1.8;
    peptide->residues[0].hasHydrophobicity = true;
    peptide->residues[2].relativeAsaTotal = -1; // no standard area
    peptide->residues[2].hydrophobicity = -1; // off the scale

    struct sCase {
        eStructureValue value;
        std::vector<std::string> bFactors;
        std::vector<std::string> occupancies;
    };
    const std::string one = "  1.00";
    const std::string zero = "  0.00";
    const sCase cases[] = {
        { eStructureValue::asa, { " 12.35", "  0.00", "  7.00", "130.20" }, { one, one, one, one } },
        { eStructureValue::depthIndex, { "  0.00", "  2.25", "  1.13", "  8.50" }, { one, one, one, one } },
        { eStructureValue::protrusionIndex, { "  1.50", "999.99", "999.99", "  0.75" }, { one, one, one, one } },
        { eStructureValue::relativeAsa, { " 42.50", " 42.50", " -1.00", " -1.00" }, { one, one, zero, zero } },
        { eStructureValue::hydrophobicity, { "  1.80", "  1.80", " -1.00", " -1.00" }, { one, one, zero, zero } },
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(std::string(structureValueText(row.value)));
        EXPECT_EQ(structureValueFromText(structureValueText(row.value)), row.value);
        const auto columns = occupancyAndBFactors(write(*peptide, eStructureFileFormat::pdb, { row.value }));
        ASSERT_EQ(columns.size(), 4u);
        for (std::size_t a = 0; a < columns.size(); ++a) {
            EXPECT_EQ(columns[a].first, row.occupancies[a]) << "atom " << a + 1;
            EXPECT_EQ(columns[a].second, row.bFactors[a]) << "atom " << a + 1;
        }
    }
    EXPECT_EQ(structureValueFromText("volume"), std::nullopt);
}

// gemmi refuses chain names longer than the PDB format's two columns; the writer says so
// instead of throwing.
TEST(StructureFile, ChainNameTooLongForPdbIsAnError)
{
    auto peptide = buildPeptide("1LNG", { { "LONG", "1", "ALA", { { "CA", 0, 0, 0 } } } });
    std::ostringstream output;
    std::string error;
    EXPECT_FALSE(writeStructureWithValues(output, *peptide, eStructureFileFormat::pdb, {}, error));
    EXPECT_NE(error.find("LONG"), std::string::npos) << error;
    EXPECT_TRUE(writeStructureWithValues(output, *peptide, eStructureFileFormat::mmcif, {}, error)) << error;
}

// The element goes out as the file gave it (the selenium of MSE, a ligand's chlorine, an ion);
// without an element column, as the atom's name implies it. Ligands stay HETATM records.
TEST(StructureFile, ElementsAndHeteroRecordsAsRead)
{
    const std::string entry = "ATOM      1  N   MET A   1       0.000   0.000   0.000  1.00  0.00           N\n"
                              "HETATM    2 SE   MSE A   2       3.000   0.000   0.000  1.00  0.00          SE\n"
                              "HETATM    3 CL1  LIG A 101       9.000   0.000   0.000  1.00  0.00          CL\n"
                              "HETATM    4 ZN    ZN A 102      12.000   0.000   0.000  1.00  0.00          ZN\n"
                              "HETATM    5 ZN    ZN A 103      15.000   0.000   0.000  1.00  0.00\n"
                              "END\n";
    tRadiiTable radii;
    std::ifstream radiiInput(std::string(ZELKON_SOURCE_DIR) + "/data/protor.radii");
    ASSERT_EQ(getVdWrRadii(radiiInput, radii), 0);
    cPdbPeptide peptide;
    std::istringstream input(entry);
    std::set<std::string> missing;
    sReadingOptions reading;
    reading.heteroAsAtoms = true;
    ASSERT_EQ(peptide.loadFromStream(input, radii, missing, reading), 0u);
    ASSERT_EQ(peptide.atoms.size(), 5u);

    const std::vector<std::pair<std::string, std::string>> expected
        = { { "ATOM", "N" }, { "ATOM", "SE" }, { "HETATM", "CL" }, { "HETATM", "ZN" }, { "HETATM", "ZN" } };
    std::vector<std::pair<std::string, std::string>> pdbRecords;
    std::istringstream pdb(write(peptide, eStructureFileFormat::pdb, {}));
    for (std::string line; std::getline(pdb, line);) {
        if ((line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() >= 78) {
            std::string element = line.substr(76, 2);
            element.erase(0, element.find_first_not_of(' '));
            std::string record = line.substr(0, 6);
            record.erase(record.find_last_not_of(' ') + 1);
            pdbRecords.emplace_back(record, element);
        }
    }
    EXPECT_EQ(pdbRecords, expected);

    // mmCIF: group_PDB, id and type_symbol open every atom row.
    std::vector<std::pair<std::string, std::string>> cifRecords;
    std::istringstream cif(write(peptide, eStructureFileFormat::mmcif, {}));
    for (std::string line; std::getline(cif, line);) {
        if (line.rfind("ATOM ", 0) == 0 || line.rfind("HETATM ", 0) == 0) {
            std::istringstream fields(line);
            std::string record, id, element;
            fields >> record >> id >> element;
            cifRecords.emplace_back(record, element);
        }
    }
    EXPECT_EQ(cifRecords, expected);
}
