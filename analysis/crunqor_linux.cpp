// SPDX-License-Identifier: GPL-3.0-or-later
#include "crunqor_linux.h"

#include "csv_writer.h"
#include "document_parts.h"
#include "run_common.h"
#include "run_settings.h"
#include "table_text.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Widths of the table's cells and the significant digits of its numbers.
constexpr int chainTitleWidth = 11;
// The values carry a leading blank inside their cell, added in writeTableRows, so that
// neighbouring cells stay apart.
constexpr int chainValueWidth = 10;
constexpr int identityWidth = 11;
constexpr int valueWidth = 16;
// Applied to the head and again to every part, since each part formats into a text object of its
// own.
constexpr int tablePrecision = 5;

// Residues per part of a document built on several threads: enough that a part costs far more
// than handing it over, few enough that the parts of one chain spread over the threads.
constexpr unsigned residuesPerPart = 128;

} // namespace

// Cuts the chains into runs of at most residuesPerPart residues, in document order, and never lets
// a run cross a chain. A chain of 300 residues gives 0 to 128, 128 to 256 and 256 to 300, the end
// excluded; the first run opens the chain and the last closes it. The XML and the table writer
// both divide their work this way.
std::vector<cRunQOR::sResidueRun> cRunQOR::residueRuns(const cPdbPeptide& peptide)
{
    std::vector<sResidueRun> runs;
    for (unsigned c = 0; c < peptide.chains.size(); ++c) {
        const unsigned residueCount = peptide.chains[c].residueCount;
        unsigned first = 0;
        // The body runs once even for a chain without residues. That chain gets the run 0 to 0
        // that both opens and closes it, so its XML element is still written; a plain while loop
        // would drop it.
        do {
            const unsigned end = std::min(residueCount, first + residuesPerPart);
            runs.push_back({ c, first, end, first == 0, end == residueCount });
            first = end;
        } while (first < residueCount);
    }
    return runs;
}

namespace {

// The five areas in the order every "asa" and "relative_asa" element lists them.
void writeAreas(cXmlWriter& writer, const char* name, int indent, double total, double backbone, double sideChain,
    double nonPolar, double polar)
{
    // Non-polar comes before polar here, while the table lists polar first. All five arguments are
    // doubles, so the compiler will not notice two that are swapped by a caller.
    writer.writeStart(name, indent);
    writer.writeElement("total", total, indent + 2);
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
    // Six doubles in a row again: the order is average, deviation, the same pair for the side
    // chain, then maximum before minimum. Callers must keep to it.
    writer.writeStart(name, indent);
    writer.writeElement("average", average, indent + 2);
    writer.writeElement("average_deviation", averageDeviation, indent + 2);
    writer.writeElement("average_side_chain", sideChainAverage, indent + 2);
    writer.writeElement("average_side_chain_deviation", sideChainAverageDeviation, indent + 2);
    writer.writeElement("maximum", maximum, indent + 2);
    writer.writeElement("minimum", minimum, indent + 2);
    writer.writeEnd(name, indent, true);
}

// Calls work(chain, chainOptions) for every chain, several chains at once: the values of a chain
// taken alone depend on its own atoms only, and each chain's computations give the same values
// on any number of threads. The threads of the options are shared out among the chains that run
// at once, the largest chains first. No further chain starts once the options are cancelled.
template <class Work>
void forEachChainAtOnce(std::vector<cProteinChain>& chains, const sComputeOptions& options, Work&& work)
{
    // Indexes are sorted and not the chains themselves, because the order of the chains in the
    // structure is also their order in the result files.
    std::vector<std::size_t> order(chains.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = c;
    // The largest chains go first so that a long one does not start when all others are done. The
    // stable sort keeps chains of equal size in their original order.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return chains[a].atomCount > chains[b].atomCount; });
    const unsigned threads = effectiveThreadCount(options);
    // More workers than chains would find nothing to do. With no chains this is 0, no helper
    // starts, and the calling thread returns at its first look at the counter.
    const unsigned workerCount = std::min<unsigned>(threads, static_cast<unsigned>(chains.size()));
    // A chain's share of the threads is its share of the atoms not yet started: the first of many
    // chains run on one thread each, and the last ones, which would otherwise leave most threads
    // idle at the end, on several.
    std::vector<unsigned> chainThreads(order.size(), 1);
    // Must be the sum over all chains before the loop below, which takes each chain's atoms off
    // again after giving it its share.
    std::size_t atomsLeft = 0;
    for (const cProteinChain& chain : chains)
        atomsLeft += chain.atomCount;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t atoms = chains[order[k]].atomCount;
        // Rounded to the nearest whole number, but at least 1. With 8 threads and chains of 2000,
        // 1000 and 1000 atoms, the shares are 8*2000/4000 = 4, then 8*1000/2000 = 4, then
        // 8*1000/1000 = 8: the last chain may use every thread. With 100 chains of 100 atoms the
        // first share rounds to 0 and becomes 1. The test avoids a division by zero when the
        // remaining chains have no atoms.
        if (atomsLeft > 0)
            chainThreads[k] = std::max(1u, static_cast<unsigned>((threads * atoms + atomsLeft / 2) / atomsLeft));
        atomsLeft -= atoms;
    }

    // Position in order of the next chain to start. Workers draw from it until it passes the end,
    // so a worker that finishes early simply takes the next chain.
    std::atomic<std::size_t> next { 0 };
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto worker = [&] {
        for (;;) {
            // Looked at before a chain is drawn. A chain already running is stopped only by its
            // own computations, which receive the same cancellation through chainOptions.
            if (options.isCancelled())
                return;
            // Each index is handed out once, which the atomic addition guarantees. Relaxed order
            // is enough because no data is passed through the counter; the results become visible
            // to the caller through join().
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= order.size())
                return;
            // A copy per chain, because only the thread count differs and the other workers read
            // the same options at the same time.
            sComputeOptions chainOptions = options;
            chainOptions.threadCount = chainThreads[k];
            try {
                work(chains[order[k]], chainOptions);
            } catch (...) {
                // An exception leaving a thread would end the program, so it is kept for the
                // calling thread. Only the first one is stored; later ones are dropped.
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                // Moving the counter to the end lets the other workers finish their current chain
                // and then stop, instead of starting chains whose results will be thrown away.
                next.store(order.size(), std::memory_order_relaxed);
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread is the first worker.
    for (unsigned i = 1; i < workerCount; ++i)
        helpers.emplace_back(worker);
    // The calling thread works too and does not just wait. Its exceptions are caught inside
    // worker, so control always reaches the joins below.
    worker();
    for (std::thread& helper : helpers)
        helper.join();
    // Read without the mutex, which is sound only after all helpers have been joined.
    if (failure)
        std::rethrow_exception(failure);
}

// A path the writers print: UTF-8, or Latin-1 bytes where it is not valid UTF-8.
QString pathText(const std::string& path)
{
    // fromRawData wraps the bytes without copying them, so the byte array may live no longer than
    // path. Here it is a temporary that ends with the statement.
    return decodeSettingsText(QByteArray::fromRawData(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace

cRunQOR::cRunQOR(QObject* parent)
    : cAnalysisRun(
        parent, QStringLiteral("Analysing structure of peptide from "), QStringLiteral("Structure of peptide from "))
{
}

// The wait belongs in this destructor. By the time the base class is destroyed, the settings and
// tables of this class are gone, and a thread still computing or writing would read them.
cRunQOR::~cRunQOR() { stopAndWait(); }

// Takes a copy, so the caller may change or drop its list afterwards.
void cRunQOR::setFilesfForAnalysis(QStringList& files) { filesForAnalysis = files; }

void cRunQOR::setOutputTypes(bool xml, bool table)
{
    xmlOutput = xml;
    tableOutput = table;
}

void cRunQOR::setCsvOutput(bool csv) { csvOutput = csv; }

void cRunQOR::setStructureOutput(bool write, eStructureValue value)
{
    structureOutput = write;
    structureValue = value;
}

// Bound means the whole structure computed together, chain means each chain taken alone. Both may
// be set; plan() then makes one stage for each.
void cRunQOR::setAnalysisTypes(bool bound, bool chain)
{
    analyseBound = bound;
    analyseChain = chain;
}

// Computing and writing are separate switches: the areas can be computed without appearing in the
// result files. The probe radius and slice thickness are printed whenever calculate is set, even
// if write is not.
void cRunQOR::setASAAttributes(bool calculate, double probeRadius, double sliceThickness, bool write)
{
    calcAsa = calculate;
    rSolvent = probeRadius;
    zSlice = sliceThickness;
    writeAsa = write;
}

// The table is copied into the run, where computeBound and the threads of computeUnbound read it
// later.
void cRunQOR::setRASAAttributes(bool calculate, tStandardAsaTable& table)
{
    calcRasa = calculate;
    standardAsa = table;
}

void cRunQOR::setDPXAttributes(bool calculate) { calcDpx = calculate; }

void cRunQOR::setCXAttributes(bool calculate, double sphereRadius, double atomVolume)
{
    calcCx = calculate;
    cxSphereRadius = sphereRadius;
    cxAtomVolume = atomVolume;
}

void cRunQOR::setHydrophobicityAttributes(bool calculate, tHydrophobicityTable& table)
{
    calcHydrophobicity = calculate;
    hydrophobicities = table;
}

void cRunQOR::setRASAFilename(std::string filename) { rasaFilename = std::move(filename); }

void cRunQOR::setHydroFilename(std::string filename) { hydroFilename = std::move(filename); }

// The head and the peptide's own values go straight to writer. The chains are built as separate
// texts on up to threads threads and then passed on, which gives one document only if the texts
// arrive in the order of residueRuns.
void cRunQOR::writePeptideAttributeXml(
    cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType, unsigned threads)
{
    // The namespace declarations are appended to the name in the start tag only. The end tag at
    // the bottom must use the bare name.
    writer.writeStart(std::string("cPdbPeptide") + resultDocumentNamespaces, 0);
    writer.writeElement("pdb_id", peptide.pdbId, 2);
    writer.writeElement("analysis_type", analysisType, 2);
    writer.writePathElement("radii_file", radiiFilename, 2);
    if (calcAsa) {
        writer.writeElement("ASA_zSice", zSlice, 2);
        writer.writeElement("ASA_rSolvent", rSolvent, 2);
    }
    if (calcRasa)
        writer.writePathElement("rasa_filename", rasaFilename, 2);
    if (calcCx) {
        writer.writeElement("CX_sRadius", cxSphereRadius, 2);
        writer.writeElement("CX_vAtom", cxAtomVolume, 2);
    }
    if (calcHydrophobicity)
        writer.writePathElement("hydrophobicity_filename", hydroFilename, 2);
    if (writeAsa)
        writeAreas(writer, "asa", 2, peptide.asaTotal, peptide.asaBackbone, peptide.asaSideChain, peptide.asaNonPolar,
            peptide.asaPolar);
    writer.writeStart("chains", 2);
    const std::vector<sResidueRun> parts = residueRuns(peptide);
    // The first function may run on several threads at once. It therefore writes only to its own
    // text and reads the peptide and the settings without changing them.
    writeDocumentInParts(
        parts.size(), threads,
        [&](std::size_t p, std::string& text) {
            const sResidueRun& part = parts[p];
            const cProteinChain& chain = peptide.chains[part.chain];
            cXmlWriter partWriter(text);
            // A long chain is spread over several parts, so a part may hold the opening tags
            // without the closing ones, or neither. Only the joined parts are well-formed.
            if (part.opensChain)
                writeChainOpeningXml(partWriter, chain);
            for (unsigned r = part.firstResidue; r < part.endResidue; ++r)
                writeResidueXml(partWriter, chain.residues[r]);
            if (part.closesChain)
                writeChainClosingXml(partWriter);
        },
        [&](std::string_view text) { writer.writeRaw(text); });
    writer.writeEnd("chains", 2, true);
    writer.writeEnd("cPdbPeptide", 0, false);
}

// Makes the same calls in the same order as the parts of one chain in writePeptideAttributeXml, so
// both give the same elements. Changes belong in the three helpers and not here.
void cRunQOR::writeChainAttributeXml(cXmlWriter& writer, cProteinChain& chain)
{
    writeChainOpeningXml(writer, chain);
    for (unsigned r = 0; r < chain.residueCount; ++r)
        writeResidueXml(writer, chain.residues[r]);
    writeChainClosingXml(writer);
}

// Leaves "chain" and "residues" open. writeChainClosingXml must follow once the residues are
// written, possibly from another part.
void cRunQOR::writeChainOpeningXml(cXmlWriter& writer, const cProteinChain& chain) const
{
    writer.writeStart("chain", 4);
    writer.writeElement("serial_id", chain.chainId, 6);
    if (writeAsa)
        writeAreas(
            writer, "asa", 6, chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaNonPolar, chain.asaPolar);
    writer.writeStart("residues", 6);
}

// Elements of attributes that were not computed are left out entirely, so a reader never meets a
// placeholder value. The method is const because several parts call it at the same time.
void cRunQOR::writeResidueXml(cXmlWriter& writer, const cChainResidue& residue) const
{
    writer.writeStart("residue", 8);
    writer.writeElement("name", residue.residueName, 10);
    writer.writeElement("serial_id", residue.residueId, 10);
    if (writeAsa)
        writeAreas(writer, "asa", 10, residue.asaTotal, residue.asaBackbone, residue.asaSideChain, residue.asaNonPolar,
            residue.asaPolar);
    if (calcRasa)
        writeAreas(writer, "relative_asa", 10, residue.relativeAsaTotal, residue.relativeAsaBackbone,
            residue.relativeAsaSideChain, residue.relativeAsaNonPolar, residue.relativeAsaPolar);
    if (calcDpx)
        writeIndex(writer, "depth_index", 10, residue.depthIndexAverage, residue.depthIndexAverageDeviation,
            residue.depthIndexSideChainAverage, residue.depthIndexSideChainAverageDeviation, residue.depthIndexMax,
            residue.depthIndexMin);
    if (calcCx)
        writeIndex(writer, "protrusion_index", 10, residue.protrusionIndexAverage,
            residue.protrusionIndexAverageDeviation, residue.protrusionIndexSideChainAverage,
            residue.protrusionIndexSideChainAverageDeviation, residue.protrusionIndexMax, residue.protrusionIndexMin);
    if (calcHydrophobicity)
        writer.writeElement("hydrophobicity", residue.hydrophobicity, 10);
    writer.writeEnd("residue", 8, true);
}

// Closes in the reverse of the order in which writeChainOpeningXml opened the two elements, with
// the same indents.
void cRunQOR::writeChainClosingXml(cXmlWriter& writer)
{
    writer.writeEnd("residues", 6, true);
    writer.writeEnd("chain", 4, true);
}

void cRunQOR::writePeptideAttributeTable(QTextStream& stream, cPdbPeptide& peptide, std::string analysisType)
{
    // Clears field width, precision and the other formatting left on the stream by the caller. The
    // text arrives already laid out, and a leftover width would pad it.
    stream.reset();
    stream << QString::fromStdString(peptideAttributeTableText(peptide, analysisType));
}

// One thread is enough here, since the whole text is collected in memory anyway.
std::string cRunQOR::peptideAttributeTableText(const cPdbPeptide& peptide, const std::string& analysisType) const
{
    std::string text;
    writePeptideAttributeTableInParts(peptide, analysisType, 1, [&text](std::string_view part) { text.append(part); });
    return text;
}

// First builds the head, meaning the settings, the totals of the peptide and the column titles,
// and hands it to write; then the rows follow part by part. Titles and rows are produced in
// different places, so each condition and the order of the columns here must match writeTableRows.
void cRunQOR::writePeptideAttributeTableInParts(const cPdbPeptide& peptide, const std::string& analysisType,
    unsigned threads, const std::function<void(std::string_view)>& write) const
{
    cTableText stream;
    stream.text("pdb_id: ");
    stream.text(peptide.pdbId);
    stream.endLine();
    stream.text("analysis type: ");
    stream.text(analysisType);
    stream.endLine();
    stream.text("radii_file: ");
    stream.utf8Text(pathText(radiiFilename).toStdString());
    stream.endLine();
    // Has to come before the first number; the lines above hold text only.
    stream.setPrecision(tablePrecision);
    if (calcAsa) {
        stream.text("ASA_zSice: ");
        stream.number(zSlice);
        stream.endLine();
        stream.text("ASA_rSolvent: ");
        stream.number(rSolvent);
        stream.endLine();
    }
    if (calcRasa) {
        stream.text("rasa_file: ");
        stream.utf8Text(pathText(rasaFilename).toStdString());
        stream.endLine();
    }
    if (calcCx) {
        stream.text("CX_sRadius: ");
        stream.number(cxSphereRadius);
        stream.endLine();
        stream.text("CX_vAtom: ");
        stream.number(cxAtomVolume);
        stream.endLine();
    }
    if (calcHydrophobicity) {
        stream.text("hydrophobicity_file: ");
        stream.utf8Text(pathText(hydroFilename).toStdString());
        stream.endLine();
    }
    if (writeAsa) {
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
    stream.endLine();

    stream.cell(chainTitleWidth, "chain id|");
    if (writeAsa) {
        for (const char* title :
            { "ch total ASA|", " ch b-bone ASA|", "ch s-chain ASA|", "ch polar ASA|", "ch n-polar ASA|" })
            stream.cell(valueWidth, title);
    }
    stream.cell(identityWidth, "res id|");
    stream.cell(identityWidth, "res name|");
    if (writeAsa) {
        // Polar stands before non-polar in the titles, and the value lists in writeTableRows
        // follow the same order. Changing one alone would put numbers under the wrong title
        // without any error.
        for (const char* title : { "total ASA|", "b-bone ASA|", "s-chain ASA|", "polar ASA|", "n-polar ASA|" })
            stream.cell(valueWidth, title);
    }
    if (calcRasa) {
        for (const char* title : { "total RASA|", "b-bone RASA|", "s-chain RASA|", "polar RASA|", "n-polar RASA|" })
            stream.cell(valueWidth, title);
    }
    if (calcDpx) {
        for (const char* title :
            { "average DPX|", "s_avg DPX|", "s-ch avg DPX|", "s-ch s_avg DPX|", "max DPX|", "min DPX|" })
            stream.cell(valueWidth, title);
    }
    if (calcCx) {
        for (const char* title : { "average CX|", "s_avg CX|", "s-ch avg CX|", "s-ch s_avg CX|", "max CX|", "min CX|" })
            stream.cell(valueWidth, title);
    }
    if (calcHydrophobicity)
        stream.cell(valueWidth, "Hydrophobicity|");
    stream.endLine();
    // The head must leave before any part is built, because the parts go to the same function and
    // would otherwise precede it.
    write(stream.str());

    // Every row sets the width of its first cell, and the precision is that of the head: the
    // rows of a part are those the whole table would hold.
    const std::vector<sResidueRun> parts = residueRuns(peptide);
    // Each part formats its rows into its own cTableText, so no formatting state is shared between
    // threads. A chain without residues gives an empty text here, whereas in the XML it still has
    // its element.
    writeDocumentInParts(
        parts.size(), threads,
        [&](std::size_t p, std::string& text) {
            const sResidueRun& part = parts[p];
            cTableText rows;
            rows.setPrecision(tablePrecision);
            writeTableRows(rows, peptide.chains[part.chain], part.firstResidue, part.endResidue);
            text = rows.str();
        },
        write);
}

void cRunQOR::writeTableRows(
    cTableText& stream, const cProteinChain& chain, unsigned firstResidue, unsigned endResidue) const
{
    // The chain's cells open every row alike: formatted once.
    cTableText chainCells;
    // Takes over the precision of the target, so that the chain's areas are printed with as many
    // digits as the residue values behind them.
    chainCells.setPrecision(stream.numberPrecision());
    chainCells.cell(chainValueWidth, ' ' + chain.chainId);
    if (writeAsa) {
        for (double value :
            { chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaPolar, chain.asaNonPolar })
            chainCells.cell(valueWidth, value);
    }
    for (unsigned r = firstResidue; r < endResidue; ++r) {
        const cChainResidue& residue = chain.residues[r];
        // Copies the finished cells instead of formatting the chain's numbers again for each
        // residue, which matters in chains with many residues.
        stream.append(chainCells);
        stream.cell(identityWidth, ' ' + residue.residueId);
        stream.cell(identityWidth, ' ' + residue.residueName);
        if (writeAsa) {
            for (double value :
                { residue.asaTotal, residue.asaBackbone, residue.asaSideChain, residue.asaPolar, residue.asaNonPolar })
                stream.cell(valueWidth, value);
        }
        if (calcRasa) {
            for (double value : { residue.relativeAsaTotal, residue.relativeAsaBackbone, residue.relativeAsaSideChain,
                     residue.relativeAsaPolar, residue.relativeAsaNonPolar })
                stream.cell(valueWidth, value);
        }
        if (calcDpx) {
            for (double value :
                { residue.depthIndexAverage, residue.depthIndexAverageDeviation, residue.depthIndexSideChainAverage,
                    residue.depthIndexSideChainAverageDeviation, residue.depthIndexMax, residue.depthIndexMin })
                stream.cell(valueWidth, value);
        }
        if (calcCx) {
            for (double value : { residue.protrusionIndexAverage, residue.protrusionIndexAverageDeviation,
                     residue.protrusionIndexSideChainAverage, residue.protrusionIndexSideChainAverageDeviation,
                     residue.protrusionIndexMax, residue.protrusionIndexMin })
                stream.cell(valueWidth, value);
        }
        if (calcHydrophobicity)
            stream.cell(valueWidth, residue.hydrophobicity);
        stream.endLine();
    }
}

// Fills the structure with the values of all chains together. Each step writes its results into
// structure, and the result files of the stage read them from there.
void cRunQOR::computeBound(cPdbPeptide& structure, const sComputeOptions& options)
{
    // The unbound mode that follows takes its areas from this pass.
    structure.keepAreasAlone(analyseChain);
    if (calcAsa)
        structure.setAccessibleSurfaceArea({ .probeRadius = rSolvent, .sliceThickness = zSlice }, options);
    // Only the standard areas are passed in, so this step builds on the areas the structure
    // already holds and has to stay behind the ASA step.
    if (calcRasa)
        structure.setRelativeAccessibleSurfaceArea(standardAsa);
    // The depth and protrusion steps are the long ones, so cancellation is looked at before each
    // of them is started.
    if (calcDpx && !options.isCancelled())
        structure.setDepthIndex(options);
    if (calcCx && !options.isCancelled())
        structure.setProtrusionIndex(cxSphereRadius, cxAtomVolume, options);
    if (calcHydrophobicity)
        structure.setHydrophobicity(hydrophobicities);
}

// Stores the values of each chain taken alone in the same atoms and residues that computeBound
// filled, so the bound results are lost from here on. The areas are set for the whole structure in
// one call; the other per-chain values follow in forEachChainAtOnce, which starts no chain if the
// run was cancelled meanwhile.
void cRunQOR::computeUnbound(cPdbPeptide& structure, const sComputeOptions& options)
{
    if (calcAsa)
        structure.setAccessibleSurfaceAreaUnbound({ .probeRadius = rSolvent, .sliceThickness = zSlice }, options);
    // Runs on several threads at once, so it may change only the chain it was given. The settings
    // and standardAsa are shared by all of them and are only read.
    forEachChainAtOnce(structure.chains, options, [this](cProteinChain& chain, const sComputeOptions& chainOptions) {
        if (calcRasa)
            chain.setRelativeAccessibleSurfaceArea(standardAsa);
        if (calcDpx)
            chain.setDepthIndex(chainOptions);
        if (calcCx)
            chain.setProtrusionIndex(cxSphereRadius, cxAtomVolume, chainOptions);
    });
    // After a cancellation some chains may not have been computed at all, so the structure is left
    // as it is and not completed.
    if (options.isCancelled())
        return;
    if (calcHydrophobicity)
        structure.setHydrophobicity(hydrophobicities);
}

// Tells the structure file writer whether the chosen value exists in the atoms. It asks the run's
// own switches, so it also holds for a run whose setters were called without
// configureStructureRun. Values outside the enum count as not computed.
bool cRunQOR::structureValueComputed() const
{
    switch (structureValue) {
    case eStructureValue::asa:
        return calcAsa;
    case eStructureValue::relativeAsa:
        return calcRasa;
    case eStructureValue::depthIndex:
        return calcDpx;
    case eStructureValue::protrusionIndex:
        return calcCx;
    case eStructureValue::hydrophobicity:
        return calcHydrophobicity;
    }
    return false;
}

// Only describes the files: a name and a function that writes it later, when the stage has been
// computed. The functions keep a reference to structure and the this pointer, so both must outlive
// them, and the output switches they read must not change in between. A stem "x" with analysisType
// "bound" gives "x_bound.xml", "x_bound.tbl" and so on.
std::vector<sResultFile> cRunQOR::resultFiles(
    cPdbPeptide& structure, const sInputSource& source, const QString& resultStem, const char* analysisType)
{
    const QString stem = resultStem + QLatin1Char('_') + QLatin1String(analysisType);
    std::vector<sResultFile> files;
    // Fixed once for all files of the stage and copied into the functions.
    const unsigned threads = computeThreads();
    if (xmlOutput)
        files.push_back(
            { stem + QStringLiteral(".xml"), [this, &structure, analysisType, threads](std::ostream& output) {
                 cXmlWriter writer(output);
                 writePeptideAttributeXml(writer, structure, analysisType, threads);
             } });
    if (tableOutput)
        files.push_back(
            { stem + QStringLiteral(".tbl"), [this, &structure, analysisType, threads](std::ostream& output) {
                 writePeptideAttributeTableInParts(structure, analysisType, threads, [&output](std::string_view text) {
                     output.write(text.data(), static_cast<std::streamsize>(text.size()));
                 });
             } });
    // source is only borrowed during this call, so its path is copied into the function as UTF-8
    // text.
    if (csvOutput)
        files.push_back({ stem + QStringLiteral(".csv"),
            [this, &structure, analysisType, sourceFile = source.path.toUtf8().toStdString()](std::ostream& output) {
                // The columns follow the same switches as the XML and the table, with writeAsa and
                // not calcAsa deciding about the areas.
                const sStructureCsvColumns columns { writeAsa, calcRasa, calcDpx, calcCx, calcHydrophobicity,
                    &hydrophobicities };
                writeStructureCsv(output, structure, sourceFile, analysisType, columns);
            } });
    if (structureOutput) {
        // The format the input was read in, so that its own tools read the file back.
        const eStructureFileFormat format
            = source.format == eStructureFormat::mmcif ? eStructureFileFormat::mmcif : eStructureFileFormat::pdb;
        // The name is needed twice, as the name of the file and in the error message inside the
        // function, which keeps its own copy.
        const QString fileName = stem + QLatin1String(structureFileSuffix(format).data());
        files.push_back(
            { fileName, [this, &structure, format, fileName](std::ostream& output) {
                 // Atoms start at 0, which is no value of one that was not computed.
                 const sStructureValueOptions options { structureValue, &hydrophobicities, structureValueComputed() };
                 std::string error;
                 // The writer reports failure through its return value and a text. The text goes
                 // to the status display, and the failbit marks the stream as failed, so that
                 // whoever checks it does not take the file for complete.
                 if (!writeStructureWithValues(output, structure, format, options, error)) {
                     sendStatus(Qt::red, fileName + QStringLiteral(": ") + QString::fromStdString(error));
                     output.setstate(std::ios::failbit);
                 }
             } });
    }
    return files;
}

// Each stage pairs one computation with the files that print its values. The computation gets its
// peptide as an argument while the files hold a reference to structure, so the two must be the
// same object. With neither mode chosen the plan is empty, a case that configureStructureRun
// refuses beforehand.
std::vector<sAnalysisStage> cRunQOR::plan(cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
{
    // The bound files are complete before the unbound mode overwrites the same atoms and
    // residues with the values of each chain taken alone.
    std::vector<sAnalysisStage> stages;
    if (analyseBound)
        stages.push_back(
            { [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeBound(peptide, options); },
                resultFiles(structure, source, resultStem, "bound") });
    // computeBound was told through keepAreasAlone(analyseChain) that this stage follows, so the
    // order of the two stages also matters for the areas, not only for the files.
    if (analyseChain)
        stages.push_back(
            { [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeUnbound(peptide, options); },
                resultFiles(structure, source, resultStem, "unbound") });
    return stages;
}
