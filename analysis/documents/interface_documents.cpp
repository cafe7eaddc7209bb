// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface_documents.h"

#include "csv_writer.h"
#include "document_elements.h"

#include <algorithm>
#include <cmath>
#include <iomanip>

namespace {

// Areas are sums of slice areas truncated to 1e-4 A^2; three decimals keep every digit that
// means anything and spare the readers the binary tails of the sums.
double areaValue(double value) { return std::round(value * 1000.0) / 1000.0; }

// The difference and the sum as the rounded values shown beside them give them.
double deltaValue(const sInterfaceResidue& row)
{
    // Both areas are rounded before the subtraction. For 10.0004 and 5.0006 the reader sees 10 and
    // 5.001, so the difference must be 4.999; the raw values would give 5. The outer rounding
    // removes the binary tail that the subtraction itself can leave.
    return areaValue(areaValue(row.asaAlone) - areaValue(row.asaWithPartner));
}
// Works as deltaValue does: 1.0004 and 2.0004 are shown as 1 and 2 and add up to 3, where rounding
// the raw sum would give 3.001.
double totalValue(const sChainInterface& pair) { return areaValue(areaValue(pair.bsa1) + areaValue(pair.bsa2)); }

// The ASA change criterion marks binding residues but pairs none, so under it the residue
// contacts of a pair are not zero but undefined: -1 in the XML document and the table (as every
// undefined value there), an empty cell in the CSV table.
bool residueContactsDefined(eInteractionCriterion criterion) { return criterion != IC_HALVIK; }
// No real count can be negative, so -1 can't be mistaken for one, whereas 0 would claim that
// contacts were looked for and none found.
constexpr int undefinedCount = -1;

// firstSide tells which side the residue itself is on, and the result is the opposite side. It is
// the whole side as text, so a residue facing several chains names them all. The reference points
// into the pair and is valid only as long as the pair is.
const std::string& partnerOf(const sChainInterface& pair, bool firstSide)
{
    return firstSide ? pair.side2 : pair.side1;
}

void writeResidueXml(
    cXmlWriter& writer, const cPdbPeptide& peptide, const sInterfaceResidue& row, const std::string& partner)
{
    // The row holds indices into the residues and chains of the whole structure, not of one chain.
    // The summary must therefore have been made from this same peptide, as the indices aren't
    // checked.
    const cChainResidue& residue = peptide.residues[row.residue];
    writer.writeStart("residue", 8);
    writer.writeElement("chain_id", peptide.chains[row.chain].chainId, 10);
    writer.writeElement("residue_id", residue.residueId, 10);
    writer.writeElement("residue_name", residue.residueName, 10);
    writer.writeElement("partner", partner, 10);
    writer.writeElement("asa_alone", areaValue(row.asaAlone), 10);
    writer.writeElement("asa_with_partner", areaValue(row.asaWithPartner), 10);
    writer.writeElement("delta_asa", deltaValue(row), 10);
    // The flag is needed because rows with 0 are written as well. The list under a pair can thus
    // be longer than its interface residue counts suggest.
    writer.writeElement("interface", row.interface ? 1 : 0, 10);
    writer.writeEnd("residue", 8, true);
}

} // namespace

// Writes the head, then the chain list, then each pair with its totals followed by its residues.
// The order of the pairs is that of the summary; nothing is sorted or left out here.
void writeInterfacesXml(cXmlWriter& writer, const cPdbPeptide& peptide, const sInterfaceSummary& summary,
    const sInterfaceDocumentHead& head)
{
    writer.writeStart(std::string(interfacesRootElement) + resultDocumentNamespaces, 0);
    writer.writeElement("pdb_id", peptide.pdbId, 2);
    if (peptide.modelNumber != 0)
        writer.writeElement("model", peptide.modelNumber, 2);
    writer.writePathElement("radii_filename", head.radiiFilename, 2);
    writer.writeElement("interaction_criterion", interactionCriterionText(head.criterion), 2);
    writer.writeElement("z_slice", head.settings.slicing.sliceThickness, 2);
    writer.writeElement("r_solvent", head.settings.slicing.probeRadius, 2);
    writer.writeElement("interface_min_delta", head.settings.minimumDelta, 2);
    // The element appears only if the sides give a text, so its absence means that no partners are
    // named for the run.
    const std::string partners = interfacePartnersText(head.settings.side1, head.settings.side2);
    if (!partners.empty())
        writer.writeElement("partners", partners, 2);
    // The chains in file order, the rows and columns of a matrix of the pairs.
    writer.writeStart("chains", 2);
    // Chains that occur in no pair are listed too. With chains A, B and C and the single pair A
    // and B, a matrix still gets its empty row for C.
    for (const cProteinChain& chain : peptide.chains)
        writer.writeElement("chain_id", chain.chainId, 4);
    writer.writeEnd("chains", 2, true);
    writer.writeStart("interfaces", 2);
    for (const sChainInterface& pair : summary.pairs) {
        writer.writeStart("interface", 4);
        writer.writeElement("chain_1", pair.side1, 6);
        writer.writeElement("chain_2", pair.side2, 6);
        writer.writeElement("bsa_1", areaValue(pair.bsa1), 6);
        writer.writeElement("bsa_2", areaValue(pair.bsa2), 6);
        writer.writeElement("bsa_total", totalValue(pair), 6);
        writer.writeElement("interface_residues_1", pair.interfaceResidues1, 6);
        writer.writeElement("interface_residues_2", pair.interfaceResidues2, 6);
        // The element is written in both cases, so each pair has the same set of elements under
        // every criterion.
        if (residueContactsDefined(head.criterion))
            writer.writeElement("residue_contacts", pair.residueContacts, 6);
        else
            writer.writeElement("residue_contacts", undefinedCount, 6);
        writer.writeElement("ionic_pairs", pair.ionicPairs, 6);
        writer.writeElement("polar_pairs", pair.polarPairs, 6);
        writer.writeElement("hydrophobic_pairs", pair.hydrophobicPairs, 6);
        writer.writeStart("residues", 6);
        // Side 1 comes before side 2, and each call passes the opposite side as the partner. The
        // list and the flag given to partnerOf must change together, or residues would name their
        // own side.
        for (const sInterfaceResidue& row : pair.residues1)
            writeResidueXml(writer, peptide, row, partnerOf(pair, true));
        for (const sInterfaceResidue& row : pair.residues2)
            writeResidueXml(writer, peptide, row, partnerOf(pair, false));
        writer.writeEnd("residues", 6, true);
        writer.writeEnd("interface", 4, true);
    }
    writer.writeEnd("interfaces", 2, true);
    writer.writeEnd(interfacesRootElement, 0, false);
}

void writeInterfacesTable(std::ostream& output, const cPdbPeptide& peptide, const sInterfaceSummary& summary,
    const sInterfaceDocumentHead& head)
{
    output << "pdb_id: " << peptide.pdbId << '\n';
    if (peptide.modelNumber != 0)
        output << "model: " << peptide.modelNumber << '\n';
    output << "radii_filename: " << head.radiiFilename << '\n';
    output << "interaction_criterion: " << interactionCriterionText(head.criterion) << '\n';
    // These values are printed before the fixed two-decimal format is switched on below, so a
    // small parameter isn't rounded to two decimals.
    output << "z_slice: " << head.settings.slicing.sliceThickness << '\n';
    output << "r_solvent: " << head.settings.slicing.probeRadius << '\n';
    output << "interface_min_delta: " << head.settings.minimumDelta << '\n';
    const std::string partners = interfacePartnersText(head.settings.side1, head.settings.side2);
    if (!partners.empty())
        output << "partners: " << partners << '\n';

    // The side columns as wide as the longest side, so that the numbers stay aligned.
    std::size_t sideWidth = std::string_view("chain_1").size();
    // The width starts at the seven characters of the title and only grows. Single chain ids leave
    // it at 7, while "A,B,C,D,E" makes it 9.
    for (const sChainInterface& pair : summary.pairs)
        sideWidth = std::max({ sideWidth, pair.side1.size(), pair.side2.size() });
    const int width = static_cast<int>(sideWidth);
    // The widths of the title line and of the rows below must agree: two side columns with a blank
    // between them, three columns of 11 and six of 12. At the smallest side width that is 7 + 1 +
    // 7 + 33 + 72 = 120 characters.
    output << std::left << std::setw(width) << "chain_1" << ' ' << std::setw(width) << "chain_2" << std::right;
    for (const char* title : { "bsa_1", "bsa_2", "bsa_total" })
        output << std::setw(11) << title;
    for (const char* title : { "ires_1", "ires_2", "contacts", "ionic", "polar", "hydrophobic" })
        output << std::setw(12) << title;
    output << '\n';
    // The stream belongs to the caller, so its format is saved here and put back after the last
    // pair. Precision isn't part of the flags and needs its own copy. Without this, later numbers
    // on the stream would keep two fixed decimals.
    const std::ios_base::fmtflags flags = output.flags();
    const std::streamsize precision = output.precision();
    output << std::fixed << std::setprecision(2);
    for (const sChainInterface& pair : summary.pairs) {
        output << std::left << std::setw(width) << pair.side1 << ' ' << std::setw(width) << pair.side2 << std::right
               << std::setw(11) << pair.bsa1 << std::setw(11) << pair.bsa2 << std::setw(11) << totalValue(pair);
        output << std::setw(12) << pair.interfaceResidues1 << std::setw(12) << pair.interfaceResidues2;
        // Two separate statements keep -1 negative. In a single conditional expression an unsigned
        // count would turn it into a large positive number.
        if (residueContactsDefined(head.criterion))
            output << std::setw(12) << pair.residueContacts;
        else
            output << std::setw(12) << undefinedCount;
        for (const unsigned count : { pair.ionicPairs, pair.polarPairs, pair.hydrophobicPairs })
            output << std::setw(12) << count;
        output << '\n';
    }
    output.flags(flags);
    output.precision(precision);
}

void writeInterfacesCsv(std::ostream& output, const cPdbPeptide& peptide, const sInterfaceSummary& summary,
    std::string_view sourceFile, eInteractionCriterion criterion)
{
    cCsvRow row;
    // Titles come from the shared column list, while the cells below are added by hand in the same
    // order. A column added to the list needs its cell at the same place in the loop.
    for (const char* title : interfaceColumns) {
        row.addText(title);
        // The comparison goes through string_view to compare characters; comparing two plain
        // pointers would compare addresses. The model title follows pdb_id, just as addModelCell
        // follows the id in the rows, which keeps titles and cells in step.
        if (std::string_view(title) == "pdb_id")
            addModelTitle(row, peptide);
    }
    row.finish(output);
    for (const sChainInterface& pair : summary.pairs) {
        // The same row object is filled again for each pair, so finish has to be called before the
        // next one starts.
        row.addUtf8(sourceFile);
        row.addText(peptide.pdbId);
        addModelCell(row, peptide);
        row.addText(pair.side1);
        row.addText(pair.side2);
        row.addNumber(areaValue(pair.bsa1));
        row.addNumber(areaValue(pair.bsa2));
        row.addNumber(totalValue(pair));
        row.addText(std::to_string(pair.interfaceResidues1));
        row.addText(std::to_string(pair.interfaceResidues2));
        // The empty cell holds the place of the missing count. Without it the ionic pairs would
        // move under the residue_contacts title and the row would be one cell short.
        if (residueContactsDefined(criterion))
            row.addText(std::to_string(pair.residueContacts));
        else
            row.addEmpty();
        for (const unsigned count : { pair.ionicPairs, pair.polarPairs, pair.hydrophobicPairs })
            row.addText(std::to_string(count));
        row.finish(output);
    }
}

// Lists one row for each residue entry of each pair, so a residue that faces two partners appears
// twice, with its own areas in each row.
void writeInterfaceResiduesCsv(
    std::ostream& output, const cPdbPeptide& peptide, const sInterfaceSummary& summary, std::string_view sourceFile)
{
    cCsvRow row;
    for (const char* title : interfaceResidueColumns) {
        row.addText(title);
        if (std::string_view(title) == "pdb_id")
            addModelTitle(row, peptide);
    }
    row.finish(output);
    for (const sChainInterface& pair : summary.pairs) {
        // The true pass writes all of side 1 before the false pass writes side 2. The same flag
        // selects the list and the partner, so the two can't get out of step.
        for (const bool firstSide : { true, false }) {
            for (const sInterfaceResidue& entry : firstSide ? pair.residues1 : pair.residues2) {
                const cChainResidue& residue = peptide.residues[entry.residue];
                row.addUtf8(sourceFile);
                row.addText(peptide.pdbId);
                addModelCell(row, peptide);
                // This is the residue's own chain, not the side it belongs to. In a pair of "A,B"
                // with "C", a residue of B has B here and C as its partner.
                row.addText(peptide.chains[entry.chain].chainId);
                row.addText(residue.residueId);
                row.addText(residue.residueName);
                row.addText(partnerOf(pair, firstSide));
                row.addNumber(areaValue(entry.asaAlone));
                row.addNumber(areaValue(entry.asaWithPartner));
                // Calculated from the rounded areas, so subtracting the two cells before it gives
                // this value.
                row.addNumber(deltaValue(entry));
                row.addText(entry.interface ? "1" : "0");
                row.finish(output);
            }
        }
    }
}
