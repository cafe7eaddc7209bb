// SPDX-License-Identifier: GPL-3.0-or-later
// Structures at the edges of what a PDB file can hold: atoms far from the origin, flat and
// linear structures, duplicated atoms, zero and negative radii, a probe of radius 0. Every
// computation must end, and every value must be finite except the protrusion index of an atom
// alone in its sphere, which is infinite by definition.
#include "addition.h"
#include "contact_table.h"
#include "pdb_peptide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes extreme structures as PDB text, loads them through the normal reader and runs the
// surface, index and contact computations on them. Each case supplies a list of atom lines, a
// probe radius and perhaps its own radii; the parameterised test loads it once and gives each way
// of computing its own copy of the peptide. A last test packs one residue's surroundings densely
// and compares the number of contacts with a direct count.
struct sAtomLine {
    char chain;
    const char* residueName;
    int residueNumber;
    const char* atomName;
    double x, y, z;
};

// A coordinate in its eight columns, with as many decimals as fit.
std::string coordinateField(double value)
{
    char field[32];
    // Tries the most decimals first. For -9999.999, three decimals take nine characters, two round
    // to -10000.00, also nine, and one gives -10000.0, which fits. Shorter values are padded to
    // eight on the first pass.
    for (int decimals = 3; decimals >= 0; --decimals) {
        std::snprintf(field, sizeof field, "%8.*f", decimals, value);
        if (std::string(field).size() == 8)
            break;
    }
    // A value that needs more than eight characters even without decimals comes back too long and
    // would shift the columns after it, so the cases must stay below that.
    return field;
}

// The part before the coordinates is 30 characters wide, so x starts in column 31. The remainders
// keep the serial within five digits and the residue number within four; serial 100000 is written
// as 0.
std::string pdbLine(const sAtomLine& atom, int serial)
{
    char start[40];
    std::snprintf(start, sizeof start, "ATOM  %5d %-4s %3s %c%4d    ", serial % 100000, atom.atomName, atom.residueName,
        atom.chain, atom.residueNumber % 10000);
    return start + coordinateField(atom.x) + coordinateField(atom.y) + coordinateField(atom.z) + "  1.00  0.00\n";
}

// Lines follow the order of the vector and serials run on from 1 across chains, so the caller's
// order decides how residues and chains follow each other in the file.
std::string pdbText(const std::vector<sAtomLine>& atoms)
{
    std::string text;
    int serial = 1;
    for (const sAtomLine& atom : atoms)
        text += pdbLine(atom, serial++);
    return text + "END\n";
}

// An alanine in the usual atom order, shifted to (x, y, z).
void addAlanine(std::vector<sAtomLine>& atoms, char chain, int number, double x, double y, double z)
{
    atoms.push_back({ chain, "ALA", number, "N", x, y, z });
    atoms.push_back({ chain, "ALA", number, "CA", x + 1.458, y, z });
    atoms.push_back({ chain, "ALA", number, "C", x + 2.009, y + 1.420, z });
    atoms.push_back({ chain, "ALA", number, "O", x + 1.251, y + 2.390, z + 0.1 });
    // CB lies below the given point in y and z. A shift to -9999.999 therefore gives y =
    // -10000.772, which is written as -10000.8.
    atoms.push_back({ chain, "ALA", number, "CB", x + 1.988, y - 0.773, z - 1.199 });
}

struct sEdgeCase {
    const char* name;
    // A function rather than a list, so the atoms are built only when the test of this case runs.
    std::function<std::vector<sAtomLine>()> atoms;
    double probeRadius = 1.4;
    // Left empty, it makes the test fall back to usualRadii().
    tRadiiTable radii = {};
};

tRadiiTable usualRadii()
{
    return { { "ALA_N", 1.65 }, { "ALA_CA", 1.87 }, { "ALA_C", 1.76 }, { "ALA_O", 1.4 }, { "ALA_CB", 1.87 } };
}

// Only CA and CB get the value; N, C and O keep their usual radii, so odd and normal atoms stand
// side by side.
tRadiiTable radiiWith(double value)
{
    tRadiiTable radii = usualRadii();
    radii["ALA_CA"] = value;
    radii["ALA_CB"] = value;
    return radii;
}

std::vector<sEdgeCase> edgeCases()
{
    std::vector<sEdgeCase> cases;
    // The two chains sit at opposite corners, which stretches the box to nearly 20000 A along each
    // axis.
    cases.push_back({ "far_corners", [] {
                         std::vector<sAtomLine> atoms;
                         addAlanine(atoms, 'A', 1, 9990.0, 9990.0, 9990.0);
                         addAlanine(atoms, 'B', 1, -9999.999, -9999.999, -9999.999);
                         addAlanine(atoms, 'B', 2, -9995.0, -9999.999, -9999.0);
                         return atoms;
                     } });
    cases.push_back({ "coordinates_filling_their_columns", [] {
                         // Eight digits without a point are a plain number too.
                         std::vector<sAtomLine> atoms;
                         addAlanine(atoms, 'A', 1, 0, 0, 0);
                         // These values fit their eight columns only with no decimals, so all
                         // three fields are written without a point.
                         atoms.push_back({ 'B', "ALA", 1, "CA", 9999999.0, -999999.0, 9999999.0 });
                         return atoms;
                     } });
    cases.push_back({ "plane_spanning_the_whole_range", [] {
                         // A flat box gives the smallest cells, so its area decides the grid's size.
                         std::vector<sAtomLine> atoms;
                         // x climbs by 499.9 A from -9999 to 9497.1, while y takes seven levels
                         // 2436.5 A apart, from 9999 down to -4620.
                         for (int i = 0; i < 40; ++i)
                             atoms.push_back({ i < 20 ? 'A' : 'B', "ALA", i, "CA", -9999.0 + 499.9 * i,
                                 9999.0 - 487.3 * (i % 7) * 5, 0.0 });
                         return atoms;
                     } });
    cases.push_back({ "dense_plane", [] {
                         std::vector<sAtomLine> atoms;
                         // j runs fastest, so the file changes chain every six lines. The chains
                         // meet between y = 7.5 and y = 9, where atoms are 1.5 A apart, and each
                         // atom is a residue of its own.
                         for (int i = 0; i < 12; ++i)
                             for (int j = 0; j < 12; ++j)
                                 atoms.push_back({ j < 6 ? 'A' : 'B', "ALA", i * 12 + j, (i + j) % 2 ? "CA" : "N",
                                     1.5 * i, 1.5 * j, 0.0 });
                         return atoms;
                     } });
    cases.push_back(
        { "line_along_x", [] {
             std::vector<sAtomLine> atoms;
             // Dividing i by 2 puts an N and a CA into each residue. The box has no extent in y
             // and z, and the chains meet in the middle of the line, 1.2 A apart.
             for (int i = 0; i < 60; ++i)
                 atoms.push_back({ i < 30 ? 'A' : 'B', "ALA", i / 2, i % 2 ? "CA" : "N", 1.2 * i, 0.0, 0.0 });
             return atoms;
         } });
    cases.push_back({ "line_along_z_far_out", [] {
                         std::vector<sAtomLine> atoms;
                         // Neighbours are 499 A apart, so each atom is alone in its 10 A sphere
                         // and has an infinite protrusion index.
                         for (int i = 0; i < 40; ++i)
                             atoms.push_back({ i < 20 ? 'A' : 'B', "ALA", i / 2, i % 2 ? "CA" : "N", 9999.999,
                                 -9999.999, -9999.0 + 499.0 * i });
                         return atoms;
                     } });
    // The twins agree in chain, residue number, atom name and position; only their serials differ.
    cases.push_back({ "every_atom_twice", [] {
                         std::vector<sAtomLine> atoms;
                         addAlanine(atoms, 'A', 1, 0, 0, 0);
                         addAlanine(atoms, 'A', 1, 0, 0, 0);
                         addAlanine(atoms, 'B', 1, 0, 0, 3.5);
                         addAlanine(atoms, 'B', 1, 0, 0, 3.5);
                         return atoms;
                     } });
    // Every distance is 0 and the box has no extent in any direction.
    cases.push_back({ "all_atoms_at_one_point", [] {
                         std::vector<sAtomLine> atoms;
                         for (int i = 0; i < 10; ++i)
                             atoms.push_back({ i < 5 ? 'A' : 'B', "ALA", i, "CA", 5.0, 5.0, 5.0 });
                         return atoms;
                     } });
    cases.push_back({ "single_atom", [] {
                         return std::vector<sAtomLine> { { 'A', "ALA", 1, "CA", 1.0, 2.0, 3.0 } };
                     } });
    cases.push_back({ "zero_radii",
        [] {
            std::vector<sAtomLine> atoms;
            addAlanine(atoms, 'A', 1, 0, 0, 0);
            addAlanine(atoms, 'B', 1, 0, 0, 4.0);
            return atoms;
        },
        1.4, radiiWith(0.0) });
    // The size of the radius is above that of the probe, so their sum is negative too: -2.5 + 1.4
    // = -1.1.
    cases.push_back({ "negative_radii",
        [] {
            std::vector<sAtomLine> atoms;
            addAlanine(atoms, 'A', 1, 0, 0, 0);
            addAlanine(atoms, 'B', 1, 0, 0, 4.0);
            return atoms;
        },
        1.4, radiiWith(-2.5) });
    cases.push_back({ "probe_zero",
        [] {
            std::vector<sAtomLine> atoms;
            addAlanine(atoms, 'A', 1, 0, 0, 0);
            addAlanine(atoms, 'B', 1, 0, 0, 4.0);
            return atoms;
        },
        0.0 });
    // A buried atom whose only exposed atom sits at its own centre: the widening search for the
    // nearest exposed atom never finds one.
    cases.push_back({ "zero_radius_under_a_twin_with_probe_zero",
        [] {
            return std::vector<sAtomLine> { { 'A', "ALA", 1, "CA", 0, 0, 0 }, { 'A', "ALA", 1, "CB", 0, 0, 0 } };
        },
        0.0, radiiWith(0.0) });
    // N keeps its 1.65 while CA gets -2.5. With the probe added, that is 3.05 and -1.1 around the
    // same centre.
    cases.push_back({ "negative_radius_under_a_twin",
        [] {
            return std::vector<sAtomLine> { { 'A', "ALA", 1, "N", 0, 0, 0 }, { 'A', "ALA", 1, "CA", 0, 0, 0 } };
        },
        1.4, radiiWith(-2.5) });
    return cases;
}

// Holds no state; the case comes from GetParam().
class EdgeCoordinates : public testing::TestWithParam<sEdgeCase> { };

// The mode goes into the trace of a failure, since the same peptide is checked both bound and
// unbound.
void expectFiniteAtoms(const cPdbPeptide& peptide, const char* mode)
{
    for (const cResidueAtom& atom : peptide.atoms) {
        SCOPED_TRACE(std::string(mode) + " atom " + atom.atomId + " " + atom.atomName);
        EXPECT_TRUE(std::isfinite(atom.asa) && atom.asa >= 0) << atom.asa;
        EXPECT_TRUE(std::isfinite(atom.depthIndex) && atom.depthIndex >= 0) << atom.depthIndex;
        // Infinity passes here, as it is the right value for an atom without neighbours; only NaN
        // and negative values fail.
        EXPECT_TRUE(!std::isnan(atom.protrusionIndex) && atom.protrusionIndex >= 0) << atom.protrusionIndex;
    }
    for (const cChainResidue& residue : peptide.residues) {
        SCOPED_TRACE(std::string(mode) + " residue " + residue.residueId);
        EXPECT_TRUE(std::isfinite(residue.asaTotal)) << residue.asaTotal;
        EXPECT_TRUE(std::isfinite(residue.relativeAsaTotal)) << residue.relativeAsaTotal;
        EXPECT_TRUE(std::isfinite(residue.depthIndexAverage)) << residue.depthIndexAverage;
        EXPECT_TRUE(std::isfinite(residue.depthIndexAverageDeviation)) << residue.depthIndexAverageDeviation;
    }
    EXPECT_TRUE(std::isfinite(peptide.asaTotal)) << peptide.asaTotal;
}

TEST_P(EdgeCoordinates, EveryComputationEndsWithFiniteValues)
{
    const sEdgeCase& edge = GetParam();
    const tRadiiTable radii = edge.radii.empty() ? usualRadii() : edge.radii;
    std::istringstream input(pdbText(edge.atoms()));
    std::set<std::string> radiiNotFound;
    cPdbPeptide peptide;
    ASSERT_EQ(peptide.loadFromStream(input, radii, radiiNotFound), 0u);

    const tStandardAsaTable standardAsa = { { "ALA", { 107.95, 69.41, 38.54, 38.54, 69.41 } } };
    const tHydrophobicityTable hydrophobicities = { { "ALA", 1.8 } };
    constexpr double sliceThickness = 0.25;
    {
        // Working on a copy leaves the loaded peptide untouched for the contact runs below.
        cPdbPeptide bound(peptide);
        // Areas come first, because the depth index is measured to atoms whose area is not 0.
        bound.setAccessibleSurfaceArea({ .probeRadius = edge.probeRadius, .sliceThickness = sliceThickness });
        bound.setRelativeAccessibleSurfaceArea(standardAsa);
        bound.setDepthIndex();
        bound.setProtrusionIndex(10.0, 20.1);
        bound.setHydrophobicity(hydrophobicities);
        expectFiniteAtoms(bound, "bound");

        bound.setAccessibleSurfaceAreaUnbound({ .probeRadius = edge.probeRadius, .sliceThickness = sliceThickness });
        // The areas have just been replaced, so the values that depend on them are computed again,
        // this time chain by chain.
        for (cProteinChain& chain : bound.chains) {
            chain.setRelativeAccessibleSurfaceArea(standardAsa);
            chain.setDepthIndex();
            chain.setProtrusionIndex(10.0, 20.1);
        }
        expectFiniteAtoms(bound, "unbound");
    }

    // The single entry has ALL on both sides, so two alanines are in contact as soon as any atom
    // of one is within 4 A of any atom of the other.
    std::istringstream contactText("title\nALA   0  ALL  ALA   0  ALL   4.00  1\n");
    tContactMap contactMap;
    createStringContactMap(contactText, contactMap);
    // Each method resolves on its own copy, so no contacts of one are mixed with those of another.
    cPdbPeptide byDistance(peptide);
    byDistance.resolveThresholdContacts(4.5);
    cPdbPeptide byPrism(peptide);
    byPrism.resolvePRISMContacts(0.5);
    cPdbPeptide byTable(peptide);
    byTable.resolveOskelNYMContacts(1.125, 6.0, contactMap);
    cPdbPeptide byAreaChange(peptide);
    byAreaChange.setAccessibleSurfaceArea({ .probeRadius = edge.probeRadius, .sliceThickness = sliceThickness });
    byAreaChange.resolveHalvikContacts(1.0, { .probeRadius = edge.probeRadius, .sliceThickness = sliceThickness });
    // Contacts may only join different chains. A case with one chain, such as single_atom, must
    // therefore give none.
    for (const cPdbPeptide* resolved : { &byDistance, &byPrism, &byTable })
        for (const cResidueContact& contact : resolved->residueContacts)
            EXPECT_NE(contact.chainId1, contact.chainId2);
}

// The case name becomes the last part of the test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Structures, EdgeCoordinates, testing::ValuesIn(edgeCases()),
    [](const testing::TestParamInfo<sEdgeCase>& info) { return std::string(info.param.name); });

// More residues within reach of one residue than any fixed neighbour buffer holds: 1200
// two-atom residues of chain B packed around one residue of chain A.
TEST(EdgeCoordinates, CrowdedContactNeighbourhood)
{
    std::vector<sAtomLine> atoms;
    addAlanine(atoms, 'A', 1, 0, 0, 0);
    // Never reset inside the loops, so chain B gets the numbers 1 to 1200 and no two of its
    // residues merge.
    int number = 1;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k, ++number) {
                const double x = -6.0 + 1.1 * i, y = -5.0 + 1.1 * j, z = 3.0 + 1.1 * k;
                atoms.push_back({ 'B', "GLY", number, "N", x, y, z });
                atoms.push_back({ 'B', "GLY", number, "CA", x + 0.3, y + 0.3, z + 0.3 });
            }
    std::istringstream input(pdbText(atoms));
    std::set<std::string> radiiNotFound;
    cPdbPeptide peptide;
    ASSERT_EQ(peptide.loadFromStream(input, usualRadii(), radiiNotFound), 0u);
    // One alanine and 1200 residues of B. The count below relies on the alanine being residue 0
    // and on nothing having been merged or dropped.
    ASSERT_EQ(peptide.residues.size(), 1201u);

    cPdbPeptide byDistance(peptide);
    byDistance.resolveThresholdContacts(10.0);
    // Every residue of B within 10 A of the alanine is one contact each way.
    unsigned expected = 0;
    // Starts at 1 to leave out the alanine itself.
    for (size_t r = 1; r < peptide.residues.size(); ++r)
        expected += peptide.residues[0].isWithinRange(peptide.residues[r], 10.0) ? 2 : 0;
    // Keeps the case crowded: more than 1000 contacts means over 500 residues of B in reach, so
    // the equality below cannot pass on a handful.
    EXPECT_GT(expected, 1000u);
    // Equality also rules out contacts within chain B, whose residues lie only about 1 A apart.
    EXPECT_EQ(byDistance.residueContacts.size(), expected);
}

} // namespace
