// SPDX-License-Identifier: GPL-3.0-or-later
// The one translation unit that includes gemmi (header-only here): its writer implementations
// are compiled in this file alone.
#include "structure_file_writer.h"

#include "residue_aliases.h"
#include "residue_values.h"

#define GEMMI_WRITE_IMPLEMENTATION
#include <gemmi/model.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// A residue id as the reader keeps it ("52", "52A", "-3"): the sequence number and an optional
// insertion code. Anything else keeps its place without a number.
gemmi::SeqId sequenceIdOf(const std::string& residueId)
{
    std::string_view digits = residueId;
    char insertionCode = ' ';
    if (!digits.empty() && std::isalpha(static_cast<unsigned char>(digits.back()))) {
        insertionCode = digits.back();
        digits.remove_suffix(1);
    }
    int number = 0;
    const char* end = digits.data() + digits.size();
    const std::from_chars_result parsed = std::from_chars(digits.data(), end, number);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != end)
        return gemmi::SeqId(gemmi::SeqId::OptionalNum(), insertionCode);
    return gemmi::SeqId(number, insertionCode);
}

// The element the file gave, else the one the atom's name implies: the first letter for the
// atoms of polymers (after the digit some hydrogen names start with), the symbol for an ion
// named like its residue (ZN in ZN).
gemmi::Element elementOf(const cResidueAtom& atom, const std::string& name, const std::string& residueName)
{
    // The reader keeps one or two letters, blank-padded on the right.
    std::string_view given(atom.element, std::size(atom.element));
    while (!given.empty() && given.back() == ' ')
        given.remove_suffix(1);
    const std::string_view symbol = given.empty() ? elementFromAtomName(name, residueName) : given;
    return symbol.empty() ? gemmi::Element(gemmi::El::X) : gemmi::Element(std::string(symbol));
}

gemmi::Structure structureOf(
    const cPdbPeptide& peptide, eStructureFileFormat format, const sStructureValueOptions& options)
{
    gemmi::Structure structure;
    structure.name = peptide.pdbId.empty() ? std::string("structure") : peptide.pdbId;
    if (!peptide.pdbId.empty())
        structure.info["_entry.id"] = peptide.pdbId;
    structure.models.emplace_back("1");
    gemmi::Model& model = structure.models.back();
    for (const cProteinChain& chain : peptide.chains) {
        // The reader names a blank chain "*"; the PDB format has the blank itself.
        const bool blankChain = chain.chainId == "*" && format == eStructureFileFormat::pdb;
        gemmi::Chain& target = model.chains.emplace_back(blankChain ? std::string() : chain.chainId);
        target.residues.reserve(chain.residueCount);
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            gemmi::Residue& written = target.residues.emplace_back();
            written.name = residue.residueName;
            written.seqid = sequenceIdOf(residue.residueId);
            // Ligands (and the waters read with them) go out as HETATM records, as they came in.
            written.het_flag = residue.residueType == RT_LIGAND ? 'H' : 'A';
            if (format == eStructureFileFormat::mmcif && !residue.labelAsymId.empty()) {
                written.subchain = residue.labelAsymId;
                written.entity_id = residue.labelEntityId;
                const gemmi::SeqId labelSeq = sequenceIdOf(residue.labelSeqId);
                if (labelSeq.icode == ' ')
                    written.label_seq = labelSeq.num;
            }
            written.atoms.reserve(residue.atomCount);
            for (unsigned a = 0; a < residue.atomCount; ++a) {
                const cResidueAtom& atom = residue.atoms[a];
                gemmi::Atom& out = written.atoms.emplace_back();
                // The reader renames the first N of every chain NXT for the backbone classes;
                // viewers know it as N.
                const bool chainStart = &atom == chain.atoms && atom.atomName == "NXT";
                out.name = chainStart ? std::string("N") : atom.atomName;
                out.element = elementOf(atom, out.name, residue.residueName);
                out.pos = gemmi::Position(atom.x, atom.y, atom.z);
                const std::optional<double> value = atomStructureValue(atom, residue, options);
                out.occ = value ? 1.0f : 0.0f;
                out.b_iso = static_cast<float>(
                    value ? std::clamp(*value, structureValueMinimum, structureValueMaximum) : undefinedStructureValue);
            }
        }
    }
    // gemmi's residue table shifts the name's bytes as signed chars, which is undefined for bytes
    // above 0x7F; such names belong to no polymer gemmi knows, so they go without entities.
    const bool asciiNames = std::all_of(peptide.residues.begin(), peptide.residues.end(), [](const auto& residue) {
        return std::all_of(residue.residueName.begin(), residue.residueName.end(),
            [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    });
    if (asciiNames) {
        // The entities of the file read, under their own ids, hold the subchains it gave them;
        // the chains without label ids get gemmi's subchains and entities.
        gemmi::add_entity_types(structure, false);
        for (const gemmi::Chain& chain : model.chains) {
            if (!gemmi::has_subchains_assigned(chain))
                continue;
            for (const gemmi::Residue& residue : chain.residues) {
                if (residue.entity_id.empty())
                    continue;
                gemmi::Entity& entity = gemmi::impl::find_or_add(structure.entities, residue.entity_id);
                if (entity.entity_type == gemmi::EntityType::Unknown)
                    entity.entity_type = residue.entity_type;
                if (std::find(entity.subchains.begin(), entity.subchains.end(), residue.subchain)
                    == entity.subchains.end())
                    entity.subchains.push_back(residue.subchain);
            }
        }
        gemmi::setup_entities(structure);
    }
    return structure;
}

} // namespace

std::optional<double> atomStructureValue(
    const cResidueAtom& atom, const cChainResidue& residue, const sStructureValueOptions& options)
{
    if (!options.computed)
        return std::nullopt;
    double value = 0;
    switch (options.value) {
    case eStructureValue::asa:
        value = atom.asa;
        break;
    case eStructureValue::depthIndex:
        value = atom.depthIndex;
        break;
    case eStructureValue::protrusionIndex:
        value = atom.protrusionIndex;
        break;
    case eStructureValue::relativeAsa:
        if (isUndefinedResidueValue(residue.relativeAsaTotal))
            return std::nullopt;
        value = residue.relativeAsaTotal;
        break;
    case eStructureValue::hydrophobicity:
        if (!hasHydrophobicity(residue))
            return std::nullopt;
        value = residue.hydrophobicity;
        break;
    }
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

bool writeStructureWithValues(std::ostream& output, const cPdbPeptide& peptide, eStructureFileFormat format,
    const sStructureValueOptions& options, std::string& error)
{
    try {
        const gemmi::Structure structure = structureOf(peptide, format, options);
        if (format == eStructureFileFormat::pdb) {
            // Atoms only: the sequence, bond and cell records would describe a file this is not.
            gemmi::PdbWriteOptions pdbOptions;
            pdbOptions.seqres_records = false;
            pdbOptions.ssbond_records = false;
            pdbOptions.cryst1_record = false;
            pdbOptions.link_records = false;
            pdbOptions.cispep_records = false;
            gemmi::write_pdb(structure, output, pdbOptions);
        } else {
            gemmi::MmcifOutputGroups groups(false);
            groups.atoms = true;
            groups.block_name = true;
            groups.entry = true;
            groups.entity = true;
            groups.struct_asym = true;
            groups.atom_type = true;
            groups.group_pdb = true;
            gemmi::cif::write_cif_to_stream(
                output, gemmi::make_mmcif_document(structure, groups), gemmi::cif::Style::Pdbx);
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return true;
}
