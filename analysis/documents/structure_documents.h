// SPDX-License-Identifier: GPL-3.0-or-later
// The XML document and the table of one structure in one analysis mode: the run's parameters, the
// whole-structure areas and, chain by chain and residue by residue, every attribute the settings
// chose. The chains' residues are formatted in parts on up to `threads` threads; the bytes do not
// depend on the count.
#pragma once

#include "pdb_peptide.h"
#include "run_settings.h"
#include "xml_writer.h"

#include <functional>
#include <string>
#include <string_view>

void writeStructureXml(cXmlWriter& writer, const cPdbPeptide& peptide, const sStructureSettings& settings,
    const std::string& analysisType, unsigned threads = 1);
// The table handed to write in consecutive pieces.
void writeStructureTable(const cPdbPeptide& peptide, const sStructureSettings& settings,
    const std::string& analysisType, unsigned threads, const std::function<void(std::string_view)>& write);
// The same table as UTF-8 text.
std::string structureTableText(
    const cPdbPeptide& peptide, const sStructureSettings& settings, const std::string& analysisType);
