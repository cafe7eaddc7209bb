// SPDX-License-Identifier: GPL-3.0-or-later
#include "structure_documents.h"

#include "document_elements.h"
#include "document_parts.h"
#include "path_bytes.h"
#include "run_settings.h"
#include "table_text.h"

#include <algorithm>
#include <vector>

namespace {

// Widths of the table's cells and the significant digits of its numbers.
constexpr int chainTitleWidth = 11;
constexpr int chainValueWidth = 10;
constexpr int identityWidth = 11;
// Both the titles and the numbers of a value column use this width, so a change here moves them
// together.
constexpr int valueWidth = 16;
constexpr int tablePrecision = 5;

// Residues per part of a document built on several threads: enough that a part costs far more
// than handing it over, few enough that the parts of one chain spread over the threads. Short
// chains share a part: a structure of many small chains would otherwise hand over a part per
// chain, and the threads would spend their time waking one another.
constexpr unsigned residuesPerPart = 512;

// The five areas in the order every "asa" and "relative_asa" element lists them.
void writeAreas(cXmlWriter& writer, const char* name, int indent, double total, double backbone, double sideChain,
    double nonPolar, double polar)
{
    // The five areas are plain doubles, so a swapped pair compiles unnoticed. Callers pass
    // non-polar before polar here, while the table prints polar first.
    writer.writeStart(name, indent);
    writer.writeElement(totalElement, total, indent + 2);
    writer.writeElement("backbone", backbone, indent + 2);
    writer.writeElement("side_chain", sideChain, indent + 2);
    writer.writeElement("non_polar", nonPolar, indent + 2);
    writer.writeElement("polar", polar, indent + 2);
    writer.writeEnd(name, indent, true);
}

// The six residue statistics of a per-atom index, as the depth and protrusion elements list them.
void writeIndex(cXmlWriter& writer, const char* name, int indent, double average, double averageDeviation,
    double sideChainAverage, double sideChainAverageDeviation, double maximum, double minimum)
{
    // Values go out as they are held, including the -1 of a statistic that was not computed; a
    // reader of the document has to know that marker.
    writer.writeStart(name, indent);
    writer.writeElement(averageElement, average, indent + 2);
    writer.writeElement("average_deviation", averageDeviation, indent + 2);
    writer.writeElement("average_side_chain", sideChainAverage, indent + 2);
    writer.writeElement("average_side_chain_deviation", sideChainAverageDeviation, indent + 2);
    writer.writeElement("maximum", maximum, indent + 2);
    writer.writeElement("minimum", minimum, indent + 2);
    writer.writeEnd(name, indent, true);
}

// A path the tables print: UTF-8, with the bytes of a name that is not valid UTF-8 read as Latin-1.
std::string pathText(const QString& path) { return decodeSettingsText(pathToBytes(path)).toStdString(); }

// The documents of one structure as the settings choose their elements.
class cStructureDocument {
public:
    explicit cStructureDocument(const sStructureSettings& chosen)
        : chosen(chosen)
    {
    }

    void writePeptideAttributeXml(
        cXmlWriter& writer, const cPdbPeptide& peptide, const std::string& analysisType, unsigned threads) const;
    void writePeptideAttributeTableInParts(const cPdbPeptide& peptide, const std::string& analysisType,
        unsigned threads, const std::function<void(std::string_view)>& write) const;

private:
    // Consecutive residues of one chain, the unit of a document formatted on several threads.
    struct sResidueRun {
        // Index into the peptide's chains, not the chain's id.
        unsigned chain;
        unsigned firstResidue;
        // One past the last residue of the run; equal to firstResidue for a chain without
        // residues.
        unsigned endResidue;
        // True for the run that starts at residue 0, so a chain split over several parts gets its
        // opening elements once. closesChain does the same for the run that reaches the last
        // residue.
        bool opensChain;
        bool closesChain;
    };
    // The runs of each part, in document order.
    static std::vector<std::vector<sResidueRun>> residueParts(const cPdbPeptide& peptide);
    void writeChainOpeningXml(cXmlWriter& writer, const cProteinChain& chain) const;
    void writeResidueXml(cXmlWriter& writer, const cChainResidue& residue) const;
    static void writeChainClosingXml(cXmlWriter& writer);
    void writeTableRows(
        cTableText& stream, const cProteinChain& chain, unsigned firstResidue, unsigned endResidue) const;

    // The settings a document depends on are read through here and writesAsa; formatting threads
    // share them, so they must not change while a document is being written.
    const sStructureSettings& settings() const { return chosen; }
    // The areas are written only where they were computed.
    bool writesAsa() const { return chosen.writeAsa && chosen.calcAsa; }

    // A reference, not a copy: the settings must outlive this object. The functions at the end of
    // the file build it as a temporary and use it within the same statement.
    const sStructureSettings& chosen;
};

// Fills each part up to residuesPerPart before opening the next, cutting chains where needed.
// Chains of 300, 500 and 100 residues give two parts: the first holds chain 0 whole and residues 0
// to 211 of chain 1, the second holds residues 212 to 499 of chain 1 and chain 2 whole.
std::vector<std::vector<cStructureDocument::sResidueRun>> cStructureDocument::residueParts(const cPdbPeptide& peptide)
{
    std::vector<std::vector<sResidueRun>> parts;
    // Starting at a full count makes the first chain open the first part. A peptide without chains
    // therefore gets no part at all.
    unsigned partResidues = residuesPerPart;
    for (unsigned c = 0; c < peptide.chains.size(); ++c) {
        const unsigned residueCount = peptide.chains[c].residueCount;
        unsigned first = 0;
        // The body runs at least once, so a chain without residues still yields one run, from 0 to
        // 0, that both opens and closes it. Its XML elements are then written, while the table
        // gets no row for it.
        do {
            // A part is opened only when there is a run to put in it, so no empty part trails the
            // list.
            if (partResidues >= residuesPerPart) {
                parts.emplace_back();
                partResidues = 0;
            }
            // partResidues is below residuesPerPart here, so the unsigned arithmetic cannot wrap
            // and a chain with residues left advances by at least one. With 300 residues already
            // in the part, a new chain may add up to 212.
            const unsigned end = std::min(residueCount, first + residuesPerPart - partResidues);
            parts.back().push_back({ c, first, end, first == 0, end == residueCount });
            partResidues += end - first;
            first = end;
        } while (first < residueCount);
    }
    return parts;
}

// Writes the head and the whole-structure areas directly, has the chains formatted in parts, and
// then closes the elements it opened. The indents are passed by hand: 2 for the head, 4 for a
// chain, 8 for a residue.
void cStructureDocument::writePeptideAttributeXml(
    cXmlWriter& writer, const cPdbPeptide& peptide, const std::string& analysisType, unsigned threads) const
{
    // The namespaces belong to the start tag alone, which is why the matching writeEnd takes the
    // bare element name.
    writer.writeStart(std::string(structureRootElement) + resultDocumentNamespaces, 0);
    writer.writeElement(pdbIdElement, peptide.pdbId, 2);
    // A run over every model names each document's model.
    if (peptide.modelNumber != 0)
        writer.writeElement("model", peptide.modelNumber, 2);
    writer.writeElement(analysisTypeElement, analysisType, 2);
    const sStructureSettings& run = settings();
    writer.writePathElement("radii_file", resultPathText(run.radiiFilename), 2);
    // Depends on calcAsa alone, not on writesAsa: the parameters of the calculation are recorded
    // even when the settings leave the areas out.
    if (run.calcAsa) {
        writer.writeElement("ASA_zSice", run.slice.sliceThickness, 2);
        writer.writeElement("ASA_rSolvent", run.slice.probeRadius, 2);
    }
    if (run.calcRasa)
        writer.writePathElement("rasa_filename", resultPathText(run.standardAsa), 2);
    if (run.calcCx) {
        writer.writeElement("CX_sRadius", run.cxThreshold, 2);
        writer.writeElement("CX_vAtom", run.cxVolume, 2);
    }
    if (run.calcHydro)
        writer.writePathElement("hydrophobicity_filename", resultPathText(run.hydroFile), 2);
    if (writesAsa())
        writeAreas(writer, asaElement, 2, peptide.asaTotal, peptide.asaBackbone, peptide.asaSideChain,
            peptide.asaNonPolar, peptide.asaPolar);
    writer.writeStart(chainsElement, 2);
    const std::vector<std::vector<sResidueRun>> parts = residueParts(peptide);
    // The order of the parts is the order of the document, so their texts have to reach the writer
    // in sequence. The closing tags below also rely on every part having been handed over when
    // this call returns.
    writeDocumentInParts(
        parts.size(), threads,
        [&](std::size_t p, std::string& text) {
            // Each part formats into its own text through its own writer, so threads never share
            // one. A part need not be balanced: a chain of 1000 residues opens in one part and
            // closes in a later one.
            cXmlWriter partWriter(text);
            // Inside this loop run is a run of residues and hides the settings of the same name
            // above.
            for (const sResidueRun& run : parts[p]) {
                const cProteinChain& chain = peptide.chains[run.chain];
                if (run.opensChain)
                    writeChainOpeningXml(partWriter, chain);
                for (unsigned r = run.firstResidue; r < run.endResidue; ++r)
                    writeResidueXml(partWriter, chain.residues[r]);
                if (run.closesChain)
                    writeChainClosingXml(partWriter);
            }
        },
        [&](std::string_view text) { writer.writeRaw(text); });
    writer.writeEnd(chainsElement, 2, true);
    writer.writeEnd(structureRootElement, 0, false);
}

// Leaves the chain and residues elements open for the residues that follow; writeChainClosingXml
// ends them, possibly in another part. A change to the elements opened here needs the same change
// there.
void cStructureDocument::writeChainOpeningXml(cXmlWriter& writer, const cProteinChain& chain) const
{
    writer.writeStart(chainElement, 4);
    writer.writeElement(serialIdElement, chain.chainId, 6);
    if (writesAsa())
        writeAreas(writer, asaElement, 6, chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaNonPolar,
            chain.asaPolar);
    writer.writeStart(residuesElement, 6);
}

// Writes one complete element, so a chain can be cut between any two residues. Each group of
// attributes has its own switch, and the relative areas appear under calcRasa even when the
// absolute ones are left out.
void cStructureDocument::writeResidueXml(cXmlWriter& writer, const cChainResidue& residue) const
{
    writer.writeStart(residueElement, 8);
    writer.writeElement(residueNameElement, residue.residueName, 10);
    writer.writeElement(serialIdElement, residue.residueId, 10);
    const sStructureSettings& run = settings();
    if (writesAsa())
        writeAreas(writer, asaElement, 10, residue.asaTotal, residue.asaBackbone, residue.asaSideChain,
            residue.asaNonPolar, residue.asaPolar);
    if (run.calcRasa)
        writeAreas(writer, relativeAsaElement, 10, residue.relativeAsaTotal, residue.relativeAsaBackbone,
            residue.relativeAsaSideChain, residue.relativeAsaNonPolar, residue.relativeAsaPolar);
    if (run.calcDpx)
        writeIndex(writer, depthIndexElement, 10, residue.depthIndexAverage, residue.depthIndexAverageDeviation,
            residue.depthIndexSideChainAverage, residue.depthIndexSideChainAverageDeviation, residue.depthIndexMax,
            residue.depthIndexMin);
    if (run.calcCx)
        writeIndex(writer, protrusionIndexElement, 10, residue.protrusionIndexAverage,
            residue.protrusionIndexAverageDeviation, residue.protrusionIndexSideChainAverage,
            residue.protrusionIndexSideChainAverageDeviation, residue.protrusionIndexMax, residue.protrusionIndexMin);
    // Written without asking hasHydrophobicity, so a -1 here can be the undefined marker or a
    // value of the scale itself.
    if (run.calcHydro)
        writer.writeElement(hydrophobicityElement, residue.hydrophobicity, 10);
    writer.writeEnd(residueElement, 8, true);
}

// Ends the elements in the reverse order of writeChainOpeningXml, with the same indents.
void cStructureDocument::writeChainClosingXml(cXmlWriter& writer)
{
    writer.writeEnd(residuesElement, 6, true);
    writer.writeEnd(chainElement, 4, true);
}

// Hands over the head and the column titles as one piece, then the rows part by part through the
// same write. The head is finished first because its text must precede every row.
void cStructureDocument::writePeptideAttributeTableInParts(const cPdbPeptide& peptide, const std::string& analysisType,
    unsigned threads, const std::function<void(std::string_view)>& write) const
{
    cTableText stream;
    stream.text("pdb_id: ");
    stream.text(peptide.pdbId);
    stream.endLine();
    if (peptide.modelNumber != 0) {
        stream.text("model: ");
        stream.text(std::to_string(peptide.modelNumber));
        stream.endLine();
    }
    stream.text("analysis type: ");
    stream.text(analysisType);
    stream.endLine();
    const sStructureSettings& run = settings();
    stream.text("radii_file: ");
    // The path may hold characters outside ASCII; pathText has already turned it into UTF-8, which
    // utf8Text expects.
    stream.utf8Text(pathText(run.radiiFilename));
    stream.endLine();
    // Has to come before the first number of the head; the lines above hold only text.
    stream.setPrecision(tablePrecision);
    if (run.calcAsa) {
        stream.text("ASA_zSice: ");
        stream.number(run.slice.sliceThickness);
        stream.endLine();
        stream.text("ASA_rSolvent: ");
        stream.number(run.slice.probeRadius);
        stream.endLine();
    }
    if (run.calcRasa) {
        stream.text("rasa_file: ");
        stream.utf8Text(pathText(run.standardAsa));
        stream.endLine();
    }
    if (run.calcCx) {
        stream.text("CX_sRadius: ");
        stream.number(run.cxThreshold);
        stream.endLine();
        stream.text("CX_vAtom: ");
        stream.number(run.cxVolume);
        stream.endLine();
    }
    if (run.calcHydro) {
        stream.text("hydrophobicity_file: ");
        stream.utf8Text(pathText(run.hydroFile));
        stream.endLine();
    }
    if (writesAsa()) {
        stream.text("total ASA: ");
        stream.number(peptide.asaTotal);
        stream.endLine();
        stream.text("back-bone ASA: ");
        stream.number(peptide.asaBackbone);
        stream.endLine();
        stream.text("side-chain ASA: ");
        stream.number(peptide.asaSideChain);
        stream.endLine();
        stream.text("polar ASA: ");
        stream.number(peptide.asaPolar);
        stream.endLine();
        stream.text("non-polar ASA: ");
        stream.number(peptide.asaNonPolar);
        stream.endLine();
    }
    // An empty line separates the parameters and totals from the column titles.
    stream.endLine();

    // The titles from here on must keep the order and the conditions of the cells in
    // writeTableRows. Nothing else ties the two together, so a column added to one alone shifts
    // all those after it.
    stream.cell(chainTitleWidth, "chain id|");
    if (writesAsa()) {
        for (const char* title :
            { "ch total ASA|", " ch b-bone ASA|", "ch s-chain ASA|", "ch polar ASA|", "ch n-polar ASA|" })
            stream.cell(valueWidth, title);
    }
    stream.cell(identityWidth, "res id|");
    stream.cell(identityWidth, "res name|");
    if (writesAsa()) {
        for (const char* title : { "total ASA|", "b-bone ASA|", "s-chain ASA|", "polar ASA|", "n-polar ASA|" })
            stream.cell(valueWidth, title);
    }
    if (run.calcRasa) {
        for (const char* title : { "total RASA|", "b-bone RASA|", "s-chain RASA|", "polar RASA|", "n-polar RASA|" })
            stream.cell(valueWidth, title);
    }
    // The s_avg titles stand over the average deviations, each directly after the average it
    // belongs to.
    if (run.calcDpx) {
        for (const char* title :
            { "average DPX|", "s_avg DPX|", "s-ch avg DPX|", "s-ch s_avg DPX|", "max DPX|", "min DPX|" })
            stream.cell(valueWidth, title);
    }
    if (run.calcCx) {
        for (const char* title : { "average CX|", "s_avg CX|", "s-ch avg CX|", "s-ch s_avg CX|", "max CX|", "min CX|" })
            stream.cell(valueWidth, title);
    }
    if (run.calcHydro)
        stream.cell(valueWidth, "Hydrophobicity|");
    stream.endLine();
    write(stream.str());

    // Every row sets the width of its first cell, and the precision is that of the head: the
    // rows of a part are those the whole table would hold.
    const std::vector<std::vector<sResidueRun>> parts = residueParts(peptide);
    // The rows reach write in the order of the parts, just as the XML does. An empty peptide has
    // no parts, and the table ends after its titles.
    writeDocumentInParts(
        parts.size(), threads,
        [&](std::size_t p, std::string& text) {
            // A separate text for each part keeps the threads apart; it starts without the head's
            // precision, so that is set again.
            cTableText rows;
            rows.setPrecision(tablePrecision);
            // The opening and closing flags are not needed here, since every row repeats its
            // chain's cells.
            for (const sResidueRun& run : parts[p])
                writeTableRows(rows, peptide.chains[run.chain], run.firstResidue, run.endResidue);
            text = rows.str();
        },
        write);
}

// Appends one line per residue from firstResidue up to, but not including, endResidue. A chain
// split over parts has its leading cells formatted once in each part, with the same result.
void cStructureDocument::writeTableRows(
    cTableText& stream, const cProteinChain& chain, unsigned firstResidue, unsigned endResidue) const
{
    // The chain's cells open every row alike: formatted once.
    cTableText chainCells;
    // Taken from the target so that the chain's areas show as many digits as the residue's own
    // values in the same row.
    chainCells.setPrecision(stream.numberPrecision());
    chainCells.cell(chainValueWidth, ' ' + chain.chainId);
    const sStructureSettings& run = settings();
    const bool writeAsa = writesAsa();
    if (writeAsa) {
        // Polar before non-polar, as in the titles and unlike the XML. The residue areas and
        // relative areas below follow the same order.
        for (double value :
            { chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaPolar, chain.asaNonPolar })
            chainCells.cell(valueWidth, value);
    }
    for (unsigned r = firstResidue; r < endResidue; ++r) {
        const cChainResidue& residue = chain.residues[r];
        stream.append(chainCells);
        stream.cell(identityWidth, ' ' + residue.residueId);
        stream.cell(identityWidth, ' ' + residue.residueName);
        if (writeAsa) {
            for (double value :
                { residue.asaTotal, residue.asaBackbone, residue.asaSideChain, residue.asaPolar, residue.asaNonPolar })
                stream.cell(valueWidth, value);
        }
        if (run.calcRasa) {
            for (double value : { residue.relativeAsaTotal, residue.relativeAsaBackbone, residue.relativeAsaSideChain,
                     residue.relativeAsaPolar, residue.relativeAsaNonPolar })
                stream.cell(valueWidth, value);
        }
        if (run.calcDpx) {
            for (double value :
                { residue.depthIndexAverage, residue.depthIndexAverageDeviation, residue.depthIndexSideChainAverage,
                    residue.depthIndexSideChainAverageDeviation, residue.depthIndexMax, residue.depthIndexMin })
                stream.cell(valueWidth, value);
        }
        // Average, deviation, side-chain average, its deviation, maximum, minimum: the order of
        // the CX titles, and the same as for the depth index above.
        if (run.calcCx) {
            for (double value : { residue.protrusionIndexAverage, residue.protrusionIndexAverageDeviation,
                     residue.protrusionIndexSideChainAverage, residue.protrusionIndexSideChainAverageDeviation,
                     residue.protrusionIndexMax, residue.protrusionIndexMin })
                stream.cell(valueWidth, value);
        }
        if (run.calcHydro)
            stream.cell(valueWidth, residue.hydrophobicity);
        stream.endLine();
    }
}

} // namespace

void writeStructureXml(cXmlWriter& writer, const cPdbPeptide& peptide, const sStructureSettings& settings,
    const std::string& analysisType, unsigned threads)
{
    cStructureDocument(settings).writePeptideAttributeXml(writer, peptide, analysisType, threads);
}

void writeStructureTable(const cPdbPeptide& peptide, const sStructureSettings& settings,
    const std::string& analysisType, unsigned threads, const std::function<void(std::string_view)>& write)
{
    cStructureDocument(settings).writePeptideAttributeTableInParts(peptide, analysisType, threads, write);
}

std::string structureTableText(
    const cPdbPeptide& peptide, const sStructureSettings& settings, const std::string& analysisType)
{
    std::string text;
    // One thread is enough for a text gathered in memory. Each piece is only a view, so its bytes
    // are copied into the result as it arrives.
    writeStructureTable(peptide, settings, analysisType, 1, [&text](std::string_view part) { text.append(part); });
    return text;
}
