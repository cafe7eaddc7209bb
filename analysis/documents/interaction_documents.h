// SPDX-License-Identifier: GPL-3.0-or-later
// The documents of an interaction run, one structure's contacts by one criterion: the contacts,
// the binding residues and the binding status of every residue, each as an XML document, a table
// and a CSV table. Each starts with the criterion's parameters as the settings give them.
#pragma once

#include "pdb_peptide.h"
#include "residue_contact.h"
#include "result_plan.h"
#include "run_settings.h"
#include "xml_writer.h"

#include <ostream>
#include <string_view>

// The criterion of the settings, and its own parameter: the distance threshold, or the ASA change.
eInteractionCriterion interactionCriterion(const sInteractionSettings& settings);
double criterionParameter(const sInteractionSettings& settings);

// The document of one kind of interaction content (contacts, bindingResidues, bindingStatus).
void writeInteractionXml(
    eResultContent content, cXmlWriter& writer, const cPdbPeptide& peptide, const sInteractionSettings& settings);
void writeInteractionTable(
    eResultContent content, std::ostream& output, const cPdbPeptide& peptide, const sInteractionSettings& settings);
// sourceFile is the input as the CSV tables name it.
void writeInteractionCsv(eResultContent content, std::ostream& output, const cPdbPeptide& peptide,
    std::string_view sourceFile, const sInteractionSettings& settings);
