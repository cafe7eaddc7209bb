// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies of the fuzz targets for the core readers, shared by the libFuzzer entry points and by
// the tests that replay every input the fuzzers found. Each body feeds the bytes to one reader
// and checks what must hold for any input; it returns an empty text when everything held,
// otherwise a description of the first broken invariant.
#pragma once

#include "addition.h"
#include "chain_residue.h"
#include "contact_table.h"
#include "mmcif_reader.h"
#include "pdb_peptide.h"
#include "protein_chain.h"
#include "residue_atom.h"
#include "structure_format.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcases {

inline std::string asText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Lines as a reader counts them: every line feed ends one, and a last line without one counts.
inline unsigned countLines(const std::string& text)
{
    unsigned lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n')
        ++lines;
    return lines;
}

// A few radii of the usual kind, so that lookups both hit and miss.
inline tRadiiTable smallRadiiTable()
{
    return { { "ALA_N", 1.65 }, { "ALA_CA", 1.87 }, { "ALA_C", 1.76 }, { "ALA_O", 1.4 }, { "ALA_CB", 1.87 },
        { "GLY_N", 1.65 }, { "GLY_CA", 1.87 }, { "GLY_C", 1.76 }, { "GLY_O", 1.4 }, { "LYS_NZ", 1.5 } };
}

// The residue and chain windows tile the atom and residue arrays in order, and every atom points
// back at the residue whose window holds it.
inline std::string checkWindows(const cPdbPeptide& peptide)
{
    const cResidueAtom* atomBase = peptide.atoms.data();
    size_t atomOffset = 0;
    for (size_t r = 0; r < peptide.residues.size(); ++r) {
        const cChainResidue& residue = peptide.residues[r];
        if (residue.atomCount > 0 && residue.atoms != atomBase + atomOffset)
            return "residue " + std::to_string(r) + " does not start where the previous one ended";
        for (unsigned a = 0; a < residue.atomCount; ++a) {
            if (peptide.atoms[atomOffset + a].residue != &residue)
                return "atom " + std::to_string(atomOffset + a) + " does not point at its residue";
        }
        atomOffset += residue.atomCount;
        if (atomOffset > peptide.atoms.size())
            return "residue windows run past the atom array";
    }
    if (atomOffset != peptide.atoms.size())
        return "residue windows do not cover every atom";

    size_t residueOffset = 0;
    size_t chainAtomOffset = 0;
    for (size_t c = 0; c < peptide.chains.size(); ++c) {
        const cProteinChain& chain = peptide.chains[c];
        if (chain.residueCount > 0 && chain.residues != peptide.residues.data() + residueOffset)
            return "chain " + std::to_string(c) + " does not start at the next residue";
        if (chain.atomCount > 0 && chain.atoms != atomBase + chainAtomOffset)
            return "chain " + std::to_string(c) + " does not start at the next atom";
        residueOffset += chain.residueCount;
        chainAtomOffset += chain.atomCount;
        if (residueOffset > peptide.residues.size() || chainAtomOffset > peptide.atoms.size())
            return "chain windows run past the arrays";
    }
    if (residueOffset != peptide.residues.size() || chainAtomOffset != peptide.atoms.size())
        return "chain windows do not cover every residue and atom";
    return {};
}

// loadFromStream on arbitrary bytes, then the copy constructor on what it built.
inline std::string pdbReader(const uint8_t* data, size_t size)
{
    const std::string text = asText(data, size);
    std::istringstream input(text);
    const tRadiiTable radii = smallRadiiTable();
    std::set<std::string> radiiNotFound;
    cPdbPeptide peptide;
    const unsigned stoppedAt = peptide.loadFromStream(input, radii, radiiNotFound);
    if (stoppedAt > countLines(text))
        return "the rejected line " + std::to_string(stoppedAt) + " lies beyond the input";
    if (stoppedAt != 0)
        return {};

    for (const cResidueAtom& atom : peptide.atoms) {
        if (!std::isfinite(atom.x) || !std::isfinite(atom.y) || !std::isfinite(atom.z))
            return "atom " + atom.atomId + " was accepted with a coordinate that is not finite";
    }
    if (std::string problem = checkWindows(peptide); !problem.empty())
        return problem;
    if (!peptide.atoms.empty()) {
        if (peptide.maxPoint.x < peptide.minPoint.x || peptide.maxPoint.y < peptide.minPoint.y
            || peptide.maxPoint.z < peptide.minPoint.z)
            return "the upper corner lies below the lower corner";
    }
    for (const std::string& key : radiiNotFound) {
        if (radii.count(key))
            return "the key " + key + " is in the table yet was reported missing";
    }

    const cPdbPeptide copy(peptide);
    if (copy.atoms.size() != peptide.atoms.size() || copy.residues.size() != peptide.residues.size()
        || copy.chains.size() != peptide.chains.size())
        return "the copy holds a different number of atoms, residues or chains";
    if (std::string problem = checkWindows(copy); !problem.empty())
        return "copy: " + problem;
    return {};
}

// The mmCIF reader on arbitrary bytes: a refused text names a line inside it and says why; every
// model of an accepted one is read, and what it built holds together as after a PDB file.
inline std::string mmcifReader(const uint8_t* data, size_t size)
{
    const std::string text = asText(data, size);
    detectStructureFormat(text);
    cMmcifFile file;
    sStructureReadError error;
    const unsigned lines = countLines(text);
    const bool parsed = file.parse(text, error);
    // Read again in blocks of a line or two, whose rows are packed apart from the tokenizer's
    // reading: the same outcome, the same error and the same first model.
    cMmcifFile inBlocks;
    sStructureReadError blockError;
    sComputeOptions oneThread;
    oneThread.threadCount = 1;
    if (inBlocks.parse(text, blockError, oneThread, 16) != parsed || blockError.line != error.line
        || blockError.message != error.message || inBlocks.modelCount() != file.modelCount())
        return "read in blocks: " + std::to_string(blockError.line) + " " + blockError.message + " against "
            + std::to_string(error.line) + " " + error.message;
    if (parsed && file.modelCount() > 0) {
        cPdbPeptide whole;
        cPdbPeptide blocks;
        std::set<std::string> missing;
        sStructureReadError wholeError;
        const bool loaded = file.loadModel(0, whole, smallRadiiTable(), missing, wholeError);
        const bool blocksLoaded = inBlocks.loadModel(0, blocks, smallRadiiTable(), missing, blockError);
        if (loaded != blocksLoaded || wholeError.line != blockError.line || whole.atoms.size() != blocks.atoms.size())
            return "read in blocks: another first model";
        for (std::size_t i = 0; i < whole.atoms.size(); ++i) {
            const cResidueAtom& a = whole.atoms[i];
            const cResidueAtom& b = blocks.atoms[i];
            if (a.atomName != b.atomName || a.atomId != b.atomId || a.x != b.x || a.y != b.y || a.z != b.z)
                return "read in blocks: atom " + std::to_string(i) + " differs";
        }
    }
    if (!parsed) {
        if (error.line > lines)
            return "the rejected line " + std::to_string(error.line) + " lies beyond the input";
        if (error.message.empty())
            return "a refused text without a reason";
        return {};
    }
    const tRadiiTable radii = smallRadiiTable();
    // A few models are enough to reach every branch; many tiny ones only slow the fuzzer.
    for (std::size_t model = 0; model < std::min<std::size_t>(file.modelCount(), 4); ++model) {
        cPdbPeptide peptide;
        std::set<std::string> radiiNotFound;
        if (!file.loadModel(model, peptide, radii, radiiNotFound, error)) {
            if (error.line == 0 || error.line > lines)
                return "a refused value on line " + std::to_string(error.line) + " of " + std::to_string(lines);
            continue;
        }
        for (const cResidueAtom& atom : peptide.atoms) {
            if (!std::isfinite(atom.x) || !std::isfinite(atom.y) || !std::isfinite(atom.z))
                return "atom " + atom.atomId + " was accepted with a coordinate that is not finite";
        }
        if (std::string problem = checkWindows(peptide); !problem.empty())
            return problem;
        const cPdbPeptide copy(peptide);
        if (std::string problem = checkWindows(copy); !problem.empty())
            return "copy: " + problem;
    }
    return {};
}

template <typename Table, typename Reader>
std::string parameterReader(const uint8_t* data, size_t size, Reader reader, const char* what)
{
    const std::string text = asText(data, size);
    std::istringstream input(text);
    Table table;
    const int stoppedAt = reader(input, table);
    if (stoppedAt < 0 || static_cast<unsigned>(stoppedAt) > countLines(text))
        return std::string(what) + " reader returned line " + std::to_string(stoppedAt) + " of "
            + std::to_string(countLines(text));
    if (stoppedAt != 0 && !table.empty())
        return std::string(what) + " reader rejected line " + std::to_string(stoppedAt)
            + " yet left entries in its table";
    return {};
}

inline std::string radiiReader(const uint8_t* data, size_t size)
{
    std::string problem = parameterReader<tRadiiTable>(data, size, getVdWrRadii, "radii");
    if (!problem.empty())
        return problem;
    std::istringstream input(asText(data, size));
    tRadiiTable radii;
    getVdWrRadii(input, radii);
    for (const auto& [key, radius] : radii) {
        if (!std::isfinite(radius))
            return "radius of " + key + " is not finite";
    }
    return {};
}

inline std::string standardAsaReader(const uint8_t* data, size_t size)
{
    std::string problem = parameterReader<tStandardAsaTable>(data, size, getStandardAsa, "standard ASA");
    if (!problem.empty())
        return problem;
    std::istringstream input(asText(data, size));
    tStandardAsaTable table;
    getStandardAsa(input, table);
    for (const auto& [key, asa] : table) {
        if (!std::isfinite(asa.total) || !std::isfinite(asa.sideChain) || !std::isfinite(asa.backbone)
            || !std::isfinite(asa.polar) || !std::isfinite(asa.nonPolar))
            return "standard ASA of " + key + " is not finite";
    }
    return {};
}

inline std::string hydrophobicityReader(const uint8_t* data, size_t size)
{
    std::string problem = parameterReader<tHydrophobicityTable>(data, size, getHydrophobicity, "hydrophobicity");
    if (!problem.empty())
        return problem;
    std::istringstream input(asText(data, size));
    tHydrophobicityTable table;
    getHydrophobicity(input, table);
    for (const auto& [key, value] : table) {
        if (!std::isfinite(value))
            return "hydrophobicity of " + key + " is not finite";
    }
    return {};
}

// Four residues, ALA and GLY on chain A and GLY and ALA on chain B, close enough that "ALL"
// entries match; built by hand so that the table target needs nothing but the table code.
struct sContactPartners {
    std::vector<cResidueAtom> atoms;
    std::vector<cChainResidue> residues;
};

inline const sContactPartners& contactPartners()
{
    static const sContactPartners* partners = [] {
        auto* built = new sContactPartners;
        const struct {
            const char* residueName;
            const char* atomName;
            double x, y, z;
        } atoms[] = { { "ALA", "N", 0, 0, 0 }, { "ALA", "CA", 1.458, 0, 0 }, { "ALA", "C", 2.009, 1.42, 0 },
            { "GLY", "N", 3.326, 1.536, 0 }, { "GLY", "CA", 3.941, 2.861, 0 }, { "GLY", "N", 0, 0, 4 },
            { "GLY", "CA", 1.458, 0, 4 }, { "ALA", "N", 2.009, 1.42, 4 }, { "ALA", "CA", 3.326, 1.536, 4 } };
        built->atoms.reserve(std::size(atoms));
        for (const auto& atom : atoms)
            built->atoms.emplace_back(atom.atomName, "1", atom.x, atom.y, atom.z, 1.7);
        cResidueAtom* base = built->atoms.data();
        built->residues.emplace_back("ALA", "1", base, 3, RT_AMINO_ACID);
        built->residues.emplace_back("GLY", "2", base + 3, 2, RT_AMINO_ACID);
        built->residues.emplace_back("GLY", "1", base + 5, 2, RT_AMINO_ACID);
        built->residues.emplace_back("ALA", "2", base + 7, 2, RT_AMINO_ACID);
        return built;
    }();
    return *partners;
}

// createStringContactMap on arbitrary bytes, then every residue pair of two chains against the
// table it built, in both orders.
inline std::string contactTable(const uint8_t* data, size_t size)
{
    std::istringstream input(asText(data, size));
    tContactMap contactMap;
    const int stoppedAt = createStringContactMap(input, contactMap);
    if (stoppedAt != 0 && !contactMap.empty())
        return "contact table rejected line " + std::to_string(stoppedAt) + " yet kept entries";
    for (const auto& [key, entries] : contactMap) {
        for (const sResidueAtomContact& entry : entries) {
            if (key != entry.residueName1 + "_" + entry.residueName2)
                return "entry " + entry.residueName1 + "_" + entry.residueName2 + " filed under " + key;
        }
    }
    const sContactPartners& partners = contactPartners();
    for (const cChainResidue& first : partners.residues) {
        for (const cChainResidue& second : partners.residues) {
            std::set<eContactType> types;
            const bool found = doTheyFormContact(first, second, contactMap, types);
            if (found != !types.empty())
                return "doTheyFormContact's result disagrees with the types it added";
        }
    }
    return {};
}

} // namespace fuzzcases
