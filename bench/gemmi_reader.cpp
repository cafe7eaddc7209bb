// SPDX-License-Identifier: GPL-3.0-or-later
#include "gemmi_reader.h"

#define GEMMI_READ_COOR_IMPLEMENTATION
#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/pdb.hpp>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts atoms as gemmi reads them and builds the enlarged mmCIF input. Both counting functions
// parse the text into a gemmi structure and pass it to firstModelAtoms, which sums over chains and
// residues and gives 0 for a structure without models. tiledMmcifEntry works on the CIF table
// directly, without a structure model.
std::size_t firstModelAtoms(const gemmi::Structure& structure)
{
    std::size_t atoms = 0;
    if (!structure.models.empty()) {
        for (const gemmi::Chain& chain : structure.models.front().chains) {
            for (const gemmi::Residue& residue : chain.residues)
                atoms += residue.atoms.size();
        }
    }
    return atoms;
}

} // namespace

std::size_t gemmiAtomCount(const char* text, std::size_t size)
{
    return firstModelAtoms(gemmi::read_pdb_from_memory(text, size, "tiled"));
}

std::size_t gemmiMmcifAtomCount(const char* text, std::size_t size)
{
    return firstModelAtoms(gemmi::make_structure(gemmi::cif::read_memory(text, size, "tiled")));
}

std::string tiledMmcifEntry(const std::string& entry, std::size_t minimumAtoms)
{
    gemmi::cif::Document document = gemmi::cif::read_memory(entry.data(), entry.size(), "entry");
    const gemmi::cif::Block& block = document.blocks.at(0);
    const gemmi::cif::Item* loop = block.find_loop_item("_atom_site.id");
    if (!loop) {
        std::fprintf(stderr, "bench_pdb_reader: the mmCIF entry has no atom_site loop\n");
        std::exit(1);
    }
    const gemmi::cif::Loop& atoms = loop->loop;
    // find_tag gives -1 for a missing column. That matches no column index below, so an absent
    // chain column is simply never given a suffix.
    const int idColumn = atoms.find_tag("_atom_site.id");
    const int authChain = atoms.find_tag("_atom_site.auth_asym_id");
    const int labelChain = atoms.find_tag("_atom_site.label_asym_id");
    const int modelColumn = atoms.find_tag("_atom_site.pdbx_PDB_model_num");
    std::vector<std::size_t> firstModelRows;
    for (std::size_t row = 0; row < atoms.length(); ++row) {
        // Rows belong to the first model if their model number equals that of row 0; without a
        // model column every row is kept.
        if (modelColumn < 0 || atoms.val(row, modelColumn) == atoms.val(0, modelColumn))
            firstModelRows.push_back(row);
    }

    // Only the entry id and the atom table are carried over.
    std::string tiled = "data_" + block.name + "\n#\n_entry.id " + block.name + "\n#\nloop_\n";
    for (const std::string& tag : atoms.tags)
        tiled += tag + "\n";
    std::size_t serial = 0;
    // The count is tested between copies, so copies are always whole: 3000 rows and a minimum of
    // 10000 give 4 copies, 12000 atoms.
    for (std::size_t copy = 0; serial < minimumAtoms; ++copy) {
        // Copy 0 keeps its chain ids; in copy 12 chain A becomes A12.
        const std::string suffix = copy == 0 ? std::string() : std::to_string(copy);
        for (std::size_t row : firstModelRows) {
            for (std::size_t column = 0; column < atoms.width(); ++column) {
                const int tag = static_cast<int>(column);
                if (tag == idColumn)
                    tiled += std::to_string(++serial);
                else if (tag == authChain || tag == labelChain)
                    tiled += atoms.val(row, column) + suffix;
                else
                    tiled += atoms.val(row, column);
                tiled += column + 1 < atoms.width() ? ' ' : '\n';
            }
        }
    }
    return tiled + "#\n";
}
