// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the geometry tests: atoms built by hand and real entries read with
// the bundled radii.
#pragma once

#include "addition.h"
#include "pdb_peptide.h"
#include "residue_atom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fixtures {

inline cResidueAtom atomAt(double x, double y, double z, double radius = 1.6, const std::string& name = "CA")
{
    return cResidueAtom(name, "1", x, y, z, radius);
}

inline sPoint maxCorner(const std::vector<cResidueAtom>& atoms)
{
    sPoint maxPoint, minPoint;
    setMinMaxPoints(atoms.data(), static_cast<unsigned>(atoms.size()), &maxPoint, &minPoint);
    return maxPoint;
}

inline sPoint minCorner(const std::vector<cResidueAtom>& atoms)
{
    sPoint maxPoint, minPoint;
    setMinMaxPoints(atoms.data(), static_cast<unsigned>(atoms.size()), &maxPoint, &minPoint);
    return minPoint;
}

inline tRadiiTable bundledRadii()
{
    std::ifstream input(std::string(ZELKON_SOURCE_DIR) + "/data/protor.radii");
    tRadiiTable radii;
    EXPECT_EQ(getVdWrRadii(input, radii), 0);
    return radii;
}

inline std::string entryPath(const std::string& name) { return std::string(ZELKON_TEST_DATA_DIR) + "/" + name; }

// A real entry with the bundled radii; reading must succeed.
inline std::unique_ptr<cPdbPeptide> loadEntry(const std::string& name, const tRadiiTable& radii)
{
    std::ifstream input(entryPath(name));
    auto structure = std::make_unique<cPdbPeptide>();
    std::set<std::string> missing;
    EXPECT_EQ(structure->loadFromStream(input, radii, missing), 0u) << name;
    return structure;
}

inline std::unique_ptr<cPdbPeptide> loadEntry(const std::string& name) { return loadEntry(name, bundledRadii()); }

} // namespace fixtures
