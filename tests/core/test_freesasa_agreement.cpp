// SPDX-License-Identifier: GPL-3.0-or-later
// Total and per-residue areas against FreeSASA's Lee & Richards implementation on real entries,
// with the same radii given to both programs. The test is skipped when freesasa is not installed.
#include "../support/gzip_text.h"
#include "chain_interfaces.h"
#include "mmcif_reader.h"
#include "structure_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Both paths are fixed, so the search path plays no part. The test checks this one for execute
// permission and the configuration for read permission before it uses either.
const char* freesasaProgram = "/usr/bin/freesasa";
const char* protorConfig = "/usr/share/freesasa/protor.config";

// Radii of the ProtOr set (Tsai et al. 1999) by residue and atom name, read from the classifier
// configuration that freesasa ships: "types:" gives a radius per atom type, "atoms:" a type per
// residue atom.
std::map<std::string, double> protorRadii()
{
    // A file that cannot be opened makes the first getline fail, and the returned map is empty.
    // prepareEntry would then give 1.8 to every atom.
    std::ifstream input(protorConfig);
    std::map<std::string, double> typeRadius;
    std::map<std::string, double> radii;
    std::string line;
    std::string section;
    while (std::getline(input, line)) {
        // Without a '#', find returns npos and substr keeps the whole line. A line that is only a
        // comment becomes empty and is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string first, second, third;
        if (!(fields >> first))
            continue;
        if (first == "types:" || first == "atoms:" || first == "name:") {
            section = first;
            continue;
        }
        // In "types:" the second field is the radius, and stod throws if it is not a number. In
        // "atoms:" the fields are residue, atom and type, so "ALA CA" is stored under "ALA_CA".
        // The types have to come first in the file, because an atom whose type is not yet known is
        // dropped.
        fields >> second >> third;
        if (section == "types:")
            typeRadius[first] = std::stod(second);
        else if (section == "atoms:" && typeRadius.count(third))
            radii[first + "_" + second] = typeRadius[third];
    }
    return radii;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct sEntryFiles {
    tRadiiTable radii;
    std::filesystem::path pdb;
    std::filesystem::path config;
};

// The ATOM records of the first model, and one radius per residue atom for both programs:
// ProtOr where it has the atom, 1.8 A otherwise.
sEntryFiles prepareEntry(const std::string& name, const std::filesystem::path& folder, std::string source = {})
{
    sEntryFiles files;
    files.pdb = folder / (name + ".atoms.pdb");
    files.config = folder / (name + ".config");
    const std::map<std::string, double> protor = protorRadii();
    std::ifstream input(source.empty() ? fixtures::entryPath(name) : source);
    std::ofstream atomsOnly(files.pdb);
    std::string line;
    while (std::getline(input, line)) {
        if (line.rfind("END", 0) == 0)
            break;
        if (line.rfind("ATOM", 0) != 0)
            continue;
        atomsOnly << line << '\n';
        const std::string key = trimmed(line.substr(17, 3)) + "_" + trimmed(line.substr(12, 4));
        const auto found = protor.find(key);
        files.radii[key] = found != protor.end() ? found->second : 1.8;
    }
    atomsOnly << "END\n";

    std::map<double, std::string> typeOf;
    std::ofstream config(files.config);
    config << "name: zelkon-test\ntypes:\n";
    for (const auto& [key, radius] : files.radii) {
        if (!typeOf.count(radius)) {
            typeOf[radius] = "T" + std::to_string(typeOf.size());
            config << typeOf[radius] << ' ' << radius << " apolar\n";
        }
    }
    config << "atoms:\n";
    for (const auto& [key, radius] : files.radii) {
        const auto split = key.find('_');
        config << key.substr(0, split) << ' ' << key.substr(split + 1) << ' ' << typeOf[radius] << '\n';
    }
    return files;
}

struct sFreesasaResult {
    double total = 0;
    std::map<std::string, double> residues; // chain + ":" + residue identifier
};

sFreesasaResult runFreesasa(const sEntryFiles& files)
{
    // The resolution is a number of slices per atom, while the structure under test takes a
    // thickness. For an atom of radius 1.8 the sphere with the probe is 6.4 across, and 6.4 / 27
    // is about 0.24, close to the 0.25 used there.
    const std::string command = std::string(freesasaProgram)
        + " --lee-richards --resolution=27 --probe-radius=1.4 --n-threads=1 --format=seq --config-file="
        + files.config.string() + " " + files.pdb.string() + " 2>/dev/null";
    sFreesasaResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream fields(buffer);
        std::string tag, chain, residueId, residueName, colon;
        double area = 0;
        // A line that does not have this shape is ignored. The total is the sum of the residue
        // areas, not a figure printed by freesasa.
        if (fields >> tag >> chain >> residueId >> residueName >> colon >> area && tag == "SEQ") {
            result.residues[chain + ":" + residueId] = area;
            result.total += area;
        }
    }
    pclose(pipe);
    return result;
}

// The total area of each chain group, in the order given ("A+B+AB"), after that of the whole.
std::vector<double> freesasaGroupTotals(const sEntryFiles& files, const std::string& groups)
{
    const std::string command = std::string(freesasaProgram)
        + " --lee-richards --resolution=27 --probe-radius=1.4 --n-threads=1 --config-file=" + files.config.string()
        + " --chain-groups=" + groups + " " + files.pdb.string() + " 2>/dev/null";
    std::vector<double> totals;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return totals;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream fields(buffer);
        std::string tag, colon;
        double area = 0;
        if (fields >> tag >> colon >> area && tag == "Total" && colon == ":")
            totals.push_back(area);
    }
    pclose(pipe);
    return totals;
}

} // namespace

TEST(FreesasaAgreement, TotalAndResidueAreasOnRealEntries)
{
    if (access(freesasaProgram, X_OK) != 0 || access(protorConfig, R_OK) != 0)
        GTEST_SKIP() << "freesasa is not installed";
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("zelkon-freesasa-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    for (const std::string name : { "1ubq.pdb", "1hpv.pdb", "1tii.pdb" }) {
        const sEntryFiles files = prepareEntry(name, folder);
        const sFreesasaResult reference = runFreesasa(files);
        // A failed run yields an empty result. Without this check no residue would be compared,
        // and the residue counts below would agree at zero.
        ASSERT_GT(reference.residues.size(), 50u) << name;

        auto structure = fixtures::loadEntry(name, files.radii);
        structure->setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
        double total = 0;
        for (const cResidueAtom& atom : structure->atoms)
            total += atom.asa;
        // Both are Lee & Richards with similar slice spacing: the totals agree within 1 %.
        EXPECT_NEAR(total, reference.total, 0.01 * reference.total) << name;

        // Residue by residue, within 5 % or 2 A^2, whichever is larger, for 95 % of residues.
        unsigned agreeing = 0;
        unsigned compared = 0;
        for (const cProteinChain& chain : structure->chains) {
            for (unsigned r = 0; r < chain.residueCount; ++r) {
                const cChainResidue& residue = chain.residues[r];
                double area = 0;
                for (unsigned i = 0; i < residue.atomCount; ++i)
                    area += residue.atoms[i].asa;
                // The key has to be built exactly as in runFreesasa, or no residue is found.
                const auto found = reference.residues.find(chain.chainId + ":" + residue.residueId);
                if (found == reference.residues.end())
                    continue;
                ++compared;
                // The comparison adds 1 or 0. The two limits meet at 40 A^2: a residue of 100 may
                // differ by 5, one of 10 by 2 and not by 0.5.
                agreeing += std::fabs(area - found->second) <= std::max(0.05 * found->second, 2.0);
            }
        }
        std::printf("%s: total %.2f, freesasa %.2f (%+.2f %%); %u of %u residues agree\n", name.c_str(), total,
            reference.total, 100 * (total - reference.total) / reference.total, agreeing, compared);
        // Residues without a partner are skipped above, so this count is what reveals a reference
        // residue that was not matched.
        EXPECT_EQ(compared, reference.residues.size()) << name;
        EXPECT_GE(agreeing, 0.95 * compared) << name << ": " << agreeing << " of " << compared;
    }
    std::filesystem::remove_all(folder);
}

namespace {

// An entry as the batch tool reads it with --hetatm: HETATM residues other than water, parents
// of modified residues from the file or the bundled table, element radii for the rest.
std::unique_ptr<cPdbPeptide> loadWithHetero(const std::string& name)
{
    const std::string text = gunzippedFile(fixtures::entryPath(name));
    auto structure = std::make_unique<cPdbPeptide>();
    std::set<std::string> missing;
    sReadingOptions options;
    options.heteroAsAtoms = true;
    if (name.find(".cif") != std::string::npos) {
        cMmcifFile file;
        sStructureReadError error;
        EXPECT_TRUE(file.parse(text, error)) << name << ": " << error.message;
        EXPECT_TRUE(file.loadModel(0, *structure, fixtures::bundledRadii(), missing, error, options)) << name;
    } else {
        std::istringstream input(text);
        EXPECT_EQ(structure->loadFromStream(input, fixtures::bundledRadii(), missing, options), 0u) << name;
    }
    return structure;
}

// The atoms as read, each with its radius in the occupancy column, for freesasa's
// --radius-from-occupancy: both programs then see the same spheres.
double freesasaTotalWithTheSameRadii(const cPdbPeptide& structure, const std::filesystem::path& pdb)
{
    {
        std::ofstream output(pdb);
        unsigned serial = 0;
        for (const cProteinChain& chain : structure.chains) {
            for (unsigned r = 0; r < chain.residueCount; ++r) {
                const cChainResidue& residue = chain.residues[r];
                for (unsigned a = 0; a < residue.atomCount; ++a) {
                    const cResidueAtom& atom = residue.atoms[a];
                    char line[96];
                    std::snprintf(line, sizeof line, "ATOM  %5u %-4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f\n",
                        ++serial % 100000, atom.atomName.substr(0, 4).c_str(), residue.residueName.substr(0, 3).c_str(),
                        chain.chainId[0], std::atoi(residue.residueId.c_str()) % 10000, atom.x, atom.y, atom.z,
                        atom.radius, 0.0);
                    output << line;
                }
            }
        }
        output << "END\n";
    }
    const std::string command = std::string(freesasaProgram)
        + " --lee-richards --resolution=27 --probe-radius=1.4 --n-threads=1 --radius-from-occupancy " + pdb.string()
        + " 2>/dev/null";
    double total = 0;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return total;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream fields(buffer);
        std::string tag, colon;
        if (fields >> tag >> colon >> total && tag == "Total")
            break;
    }
    pclose(pipe);
    return total;
}

} // namespace

// Modified residues (MSE of 1A8O by MODRES, HYP of 1AS5 by the mmCIF table, SEP and PCA by the
// bundled table) and ligands (the inhibitor of 1HPV, NAG) read with the hetero records: every residue has its area,
// the totals of both modes count every atom read, and they agree with freesasa on the same
// spheres.
TEST(FreesasaAgreement, ModifiedResiduesAndLigandsCountInBothModes)
{
    if (access(freesasaProgram, X_OK) != 0)
        GTEST_SKIP() << "freesasa is not installed";
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("zelkon-freesasa-hetero-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    struct sCase {
        const char* name;
        const char* modified;
        eResidueType kind;
        const char* parent;
        // Biopython's test file holds duplicated atoms on purpose, which the two programs treat
        // apart; its residues serve the kinds and the sums only.
        bool compared = true;
    };
    for (const sCase& entry :
        { sCase { "1a8o.pdb.gz", "MSE", RT_AMINO_ACID, "MET" }, sCase { "1as5.cif.gz", "HYP", RT_AMINO_ACID, "PRO" },
            // HIV-1 protease with its inhibitor, whose atoms take their elements' radii.
            sCase { "1hpv.pdb", "478", RT_LIGAND, "" },
            sCase { "sep_pca_nag.pdb.gz", "SEP", RT_AMINO_ACID, "SER", false },
            sCase { "sep_pca_nag.pdb.gz", "PCA", RT_AMINO_ACID, "GLU", false },
            sCase { "sep_pca_nag.pdb.gz", "NAG", RT_LIGAND, "", false } }) {
        SCOPED_TRACE(std::string(entry.name) + " " + entry.modified);
        auto structure = loadWithHetero(entry.name);
        unsigned found = 0;
        for (const cChainResidue& residue : structure->residues) {
            if (residue.residueName != entry.modified)
                continue;
            ++found;
            EXPECT_EQ(residue.residueType, entry.kind);
            EXPECT_EQ(residue.standardName, entry.parent);
        }
        EXPECT_GT(found, 0u);

        const sSliceParameters slicing { .probeRadius = 1.4, .sliceThickness = 0.25 };
        structure->setAccessibleSurfaceArea(slicing);
        double atomSum = 0;
        for (const cResidueAtom& atom : structure->atoms)
            atomSum += atom.asa;
        double residueSum = 0;
        for (const cChainResidue& residue : structure->residues) {
            EXPECT_GE(residue.asaTotal, 0) << residue.residueName << " " << residue.residueId;
            residueSum += residue.asaTotal;
        }
        EXPECT_NEAR(structure->asaTotal, atomSum, 1e-6 * atomSum);
        EXPECT_NEAR(residueSum, atomSum, 1e-6 * atomSum);
        const double bound = structure->asaTotal;
        if (entry.compared) {
            const double reference = freesasaTotalWithTheSameRadii(*structure, folder / "atoms.pdb");
            std::printf("%s: bound %.2f, freesasa %.2f (%+.2f %%)\n", entry.name, bound, reference,
                100 * (bound - reference) / reference);
            EXPECT_NEAR(bound, reference, 0.01 * reference);
        }

        // A single chain has the same totals alone as in the structure.
        structure->setAccessibleSurfaceAreaUnbound(slicing);
        if (structure->chains.size() == 1)
            EXPECT_DOUBLE_EQ(structure->asaTotal, bound);
        else
            EXPECT_GE(structure->asaTotal, bound);
    }
    std::filesystem::remove_all(folder);
}

// The buried area of a pair of chain groups, A + B - AB of freesasa's totals, against the
// interface's bsa_total: a protein dimer, the largest interfaces of a seven-chain toxin, a
// repressor on both DNA strands and a nanobody on the G protein it holds.
TEST(FreesasaAgreement, BuriedAreaOfChainGroups)
{
    if (access(freesasaProgram, X_OK) != 0 || access(protorConfig, R_OK) != 0)
        GTEST_SKIP() << "freesasa is not installed";
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("zelkon-freesasa-groups-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "7cfn.pdb") << gunzippedFile(fixtures::entryPath("7cfn.pdb.gz"));

    struct sCase {
        std::string name;
        std::string side1;
        std::string side2;
    };
    const sCase cases[] = {
        { "1hpv.pdb", "A", "B" },
        { "1tii.pdb", "A", "C" },
        { "1tii.pdb", "D", "E" },
        { "1tii.pdb", "DEFGH", "AC" },
        { "1lcd.pdb", "A", "BC" },
        { "7cfn.pdb", "N", "AB" },
        { "7cfn.pdb", "A", "R" },
    };
    for (const sCase& entry : cases) {
        const std::string label = entry.name + " " + entry.side1 + ":" + entry.side2;
        const sEntryFiles files = prepareEntry(entry.name, folder,
            entry.name == "7cfn.pdb" ? (folder / "7cfn.pdb").string() : fixtures::entryPath(entry.name));
        const std::vector<double> totals
            = freesasaGroupTotals(files, entry.side1 + "+" + entry.side2 + "+" + entry.side1 + entry.side2);
        ASSERT_EQ(totals.size(), 4u) << label;
        const double reference = totals[1] + totals[2] - totals[3];

        std::ifstream input(files.pdb);
        cPdbPeptide structure;
        std::set<std::string> missing;
        ASSERT_EQ(structure.loadFromStream(input, files.radii, missing), 0u) << label;
        sInterfaceSettings settings;
        settings.slicing = { .probeRadius = 1.4, .sliceThickness = 0.25 };
        for (const char id : entry.side1)
            settings.side1.push_back(std::string(1, id));
        for (const char id : entry.side2)
            settings.side2.push_back(std::string(1, id));
        const sInterfaceSummary summary = findChainInterfaces(structure, settings, {});
        ASSERT_EQ(summary.pairs.size(), 1u) << label << ": " << summary.error;
        const double buried = summary.pairs[0].bsaTotal();
        std::printf("%s: buried %.1f, freesasa %.1f (%+.2f %%)\n", label.c_str(), buried, reference,
            100 * (buried - reference) / reference);
        EXPECT_GT(reference, 200.0) << label;
        EXPECT_NEAR(buried, reference, 0.03 * reference) << label;
    }
    std::filesystem::remove_all(folder);
}
