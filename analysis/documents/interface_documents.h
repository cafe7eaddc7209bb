// SPDX-License-Identifier: GPL-3.0-or-later
// The interface summary of an interaction run as an XML document (pairs with their residues),
// a fixed-width table and CSV tables (one row per pair; one row per residue and partner).
#pragma once

#include "chain_interfaces.h"
#include "pdb_peptide.h"
#include "residue_contact.h"
#include "xml_writer.h"

#include <ostream>
#include <string>
#include <string_view>

// What the head of the interface documents states about the run.
struct sInterfaceDocumentHead {
    // The bytes of the radii file's name.
    std::string radiiFilename;
    eInteractionCriterion criterion = IC_UNDEFINED;
    sInterfaceSettings settings;
};

// The pair's columns in order, as the CSV table names them.
inline constexpr const char* interfaceColumns[]
    = { "source_file", "pdb_id", "chain_1", "chain_2", "bsa_1", "bsa_2", "bsa_total", "interface_residues_1",
          "interface_residues_2", "residue_contacts", "ionic_pairs", "polar_pairs", "hydrophobic_pairs" };
inline constexpr const char* interfaceResidueColumns[] = { "source_file", "pdb_id", "chain", "residue_id",
    "residue_name", "partner", "asa_alone", "asa_with_partner", "delta_asa", "interface" };

void writeInterfacesXml(cXmlWriter& writer, const cPdbPeptide& peptide, const sInterfaceSummary& summary,
    const sInterfaceDocumentHead& head);
void writeInterfacesTable(std::ostream& output, const cPdbPeptide& peptide, const sInterfaceSummary& summary,
    const sInterfaceDocumentHead& head);
// sourceFile is the input path in UTF-8. A side of several chains is its ids joined with commas.
// Under the ASA change criterion, which pairs no residues, residue_contacts is an empty cell (it
// is -1 in the XML document and the table).
void writeInterfacesCsv(std::ostream& output, const cPdbPeptide& peptide, const sInterfaceSummary& summary,
    std::string_view sourceFile, eInteractionCriterion criterion);
// Every residue whose area drops at all, side 1 of each pair first; interface 1 or 0.
void writeInterfaceResiduesCsv(
    std::ostream& output, const cPdbPeptide& peptide, const sInterfaceSummary& summary, std::string_view sourceFile);
