// SPDX-License-Identifier: GPL-3.0-or-later
#include "crunqor_linux.h"

#include "csv_writer.h"
#include "document_parts.h"
#include "path_bytes.h"
#include "result_plan.h"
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
constexpr int chainValueWidth = 10;
constexpr int identityWidth = 11;
constexpr int valueWidth = 16;
constexpr int tablePrecision = 5;

// Residues per part of a document built on several threads: enough that a part costs far more
// than handing it over, few enough that the parts of one chain spread over the threads.
constexpr unsigned residuesPerPart = 128;

} // namespace

std::vector<cRunQOR::sResidueRun> cRunQOR::residueRuns(const cPdbPeptide& peptide)
{
    std::vector<sResidueRun> runs;
    for (unsigned c = 0; c < peptide.chains.size(); ++c) {
        const unsigned residueCount = peptide.chains[c].residueCount;
        unsigned first = 0;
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
    std::vector<std::size_t> order(chains.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = c;
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return chains[a].atomCount > chains[b].atomCount; });
    const unsigned threads = effectiveThreadCount(options);
    const unsigned workerCount = std::min<unsigned>(threads, static_cast<unsigned>(chains.size()));
    // A chain's share of the threads is its share of the atoms not yet started: the first of many
    // chains run on one thread each, and the last ones, which would otherwise leave most threads
    // idle at the end, on several.
    std::vector<unsigned> chainThreads(order.size(), 1);
    std::size_t atomsLeft = 0;
    for (const cProteinChain& chain : chains)
        atomsLeft += chain.atomCount;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t atoms = chains[order[k]].atomCount;
        if (atomsLeft > 0)
            chainThreads[k] = std::max(1u, static_cast<unsigned>((threads * atoms + atomsLeft / 2) / atomsLeft));
        atomsLeft -= atoms;
    }

    std::atomic<std::size_t> next { 0 };
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto worker = [&] {
        for (;;) {
            if (options.isCancelled())
                return;
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= order.size())
                return;
            sComputeOptions chainOptions = options;
            chainOptions.threadCount = chainThreads[k];
            try {
                work(chains[order[k]], chainOptions);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next.store(order.size(), std::memory_order_relaxed);
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < workerCount; ++i)
        helpers.emplace_back(worker);
    worker();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// A path the tables print: UTF-8, with the bytes of a name that is not valid UTF-8 read as Latin-1.
std::string pathText(const QString& path) { return decodeSettingsText(pathToBytes(path)).toStdString(); }

} // namespace

cRunQOR::cRunQOR(QObject* parent)
    : cAnalysisRun(
        parent, QStringLiteral("Analysing structure of peptide from "), QStringLiteral("Structure of peptide from "))
{
}

cRunQOR::~cRunQOR() { stopAndWait(); }

void cRunQOR::setConfiguration(std::shared_ptr<const sConfiguredStructureRun> configuration)
{
    configured.set(std::move(configuration));
    outputDirectoryName = settings().outputDir;
}

void cRunQOR::setFilesfForAnalysis(QStringList& files) { setInputFiles(files); }

void cRunQOR::setRadii(tRadiiTable& table) { configured.edit().radii = table; }

void cRunQOR::setRadiiFilename(std::string filename)
{
    configured.edit().settings.radiiFilename = pathFromBytes(QByteArray::fromStdString(filename));
}

void cRunQOR::setOutputTypes(bool xml, bool table)
{
    sStructureSettings& edited = configured.edit().settings;
    edited.writeXml = xml;
    edited.writeTable = table;
}

void cRunQOR::setCsvOutput(bool csv) { configured.edit().settings.writeCsv = csv; }

void cRunQOR::setStructureOutput(bool write, eStructureValue value)
{
    sStructureSettings& edited = configured.edit().settings;
    edited.writeStructure = write;
    edited.structureValue = value;
}

void cRunQOR::setAnalysisTypes(bool bound, bool chain)
{
    sStructureSettings& edited = configured.edit().settings;
    edited.analyzeBound = bound;
    edited.analyzeUnbound = chain;
}

void cRunQOR::setASAAttributes(bool calculate, double probeRadius, double sliceThickness, bool write)
{
    sStructureSettings& edited = configured.edit().settings;
    edited.calcAsa = calculate;
    edited.slice = { .probeRadius = probeRadius, .sliceThickness = sliceThickness };
    edited.writeAsa = write;
}

void cRunQOR::setRASAAttributes(bool calculate, tStandardAsaTable& table)
{
    sConfiguredStructureRun& edited = configured.edit();
    edited.settings.calcRasa = calculate;
    edited.standardAsa = table;
}

void cRunQOR::setDPXAttributes(bool calculate) { configured.edit().settings.calcDpx = calculate; }

void cRunQOR::setCXAttributes(bool calculate, double sphereRadius, double atomVolume)
{
    sStructureSettings& edited = configured.edit().settings;
    edited.calcCx = calculate;
    edited.cxThreshold = sphereRadius;
    edited.cxVolume = atomVolume;
}

void cRunQOR::setHydrophobicityAttributes(bool calculate, tHydrophobicityTable& table)
{
    sConfiguredStructureRun& edited = configured.edit();
    edited.settings.calcHydro = calculate;
    edited.hydrophobicities = table;
}

void cRunQOR::setRASAFilename(std::string filename)
{
    configured.edit().settings.standardAsa = pathFromBytes(QByteArray::fromStdString(filename));
}

void cRunQOR::setHydroFilename(std::string filename)
{
    configured.edit().settings.hydroFile = pathFromBytes(QByteArray::fromStdString(filename));
}

void cRunQOR::writePeptideAttributeXml(
    cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType, unsigned threads)
{
    writer.writeStart(std::string("cPdbPeptide") + resultDocumentNamespaces, 0);
    writer.writeElement("pdb_id", peptide.pdbId, 2);
    writer.writeElement("analysis_type", analysisType, 2);
    const sStructureSettings& run = settings();
    writer.writePathElement("radii_file", resultPathText(run.radiiFilename), 2);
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
        writeAreas(writer, "asa", 2, peptide.asaTotal, peptide.asaBackbone, peptide.asaSideChain, peptide.asaNonPolar,
            peptide.asaPolar);
    writer.writeStart("chains", 2);
    const std::vector<sResidueRun> parts = residueRuns(peptide);
    writeDocumentInParts(
        parts.size(), threads,
        [&](std::size_t p, std::string& text) {
            const sResidueRun& part = parts[p];
            const cProteinChain& chain = peptide.chains[part.chain];
            cXmlWriter partWriter(text);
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

void cRunQOR::writeChainAttributeXml(cXmlWriter& writer, cProteinChain& chain)
{
    writeChainOpeningXml(writer, chain);
    for (unsigned r = 0; r < chain.residueCount; ++r)
        writeResidueXml(writer, chain.residues[r]);
    writeChainClosingXml(writer);
}

void cRunQOR::writeChainOpeningXml(cXmlWriter& writer, const cProteinChain& chain) const
{
    writer.writeStart("chain", 4);
    writer.writeElement("serial_id", chain.chainId, 6);
    if (writesAsa())
        writeAreas(
            writer, "asa", 6, chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaNonPolar, chain.asaPolar);
    writer.writeStart("residues", 6);
}

void cRunQOR::writeResidueXml(cXmlWriter& writer, const cChainResidue& residue) const
{
    writer.writeStart("residue", 8);
    writer.writeElement("name", residue.residueName, 10);
    writer.writeElement("serial_id", residue.residueId, 10);
    const sStructureSettings& run = settings();
    if (writesAsa())
        writeAreas(writer, "asa", 10, residue.asaTotal, residue.asaBackbone, residue.asaSideChain, residue.asaNonPolar,
            residue.asaPolar);
    if (run.calcRasa)
        writeAreas(writer, "relative_asa", 10, residue.relativeAsaTotal, residue.relativeAsaBackbone,
            residue.relativeAsaSideChain, residue.relativeAsaNonPolar, residue.relativeAsaPolar);
    if (run.calcDpx)
        writeIndex(writer, "depth_index", 10, residue.depthIndexAverage, residue.depthIndexAverageDeviation,
            residue.depthIndexSideChainAverage, residue.depthIndexSideChainAverageDeviation, residue.depthIndexMax,
            residue.depthIndexMin);
    if (run.calcCx)
        writeIndex(writer, "protrusion_index", 10, residue.protrusionIndexAverage,
            residue.protrusionIndexAverageDeviation, residue.protrusionIndexSideChainAverage,
            residue.protrusionIndexSideChainAverageDeviation, residue.protrusionIndexMax, residue.protrusionIndexMin);
    if (run.calcHydro)
        writer.writeElement("hydrophobicity", residue.hydrophobicity, 10);
    writer.writeEnd("residue", 8, true);
}

void cRunQOR::writeChainClosingXml(cXmlWriter& writer)
{
    writer.writeEnd("residues", 6, true);
    writer.writeEnd("chain", 4, true);
}

void cRunQOR::writePeptideAttributeTable(QTextStream& stream, cPdbPeptide& peptide, std::string analysisType)
{
    stream.reset();
    stream << QString::fromStdString(peptideAttributeTableText(peptide, analysisType));
}

std::string cRunQOR::peptideAttributeTableText(const cPdbPeptide& peptide, const std::string& analysisType) const
{
    std::string text;
    writePeptideAttributeTableInParts(peptide, analysisType, 1, [&text](std::string_view part) { text.append(part); });
    return text;
}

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
    const sStructureSettings& run = settings();
    stream.text("radii_file: ");
    stream.utf8Text(pathText(run.radiiFilename));
    stream.endLine();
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
    stream.endLine();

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
    const std::vector<sResidueRun> parts = residueRuns(peptide);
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
    chainCells.setPrecision(stream.numberPrecision());
    chainCells.cell(chainValueWidth, ' ' + chain.chainId);
    const sStructureSettings& run = settings();
    const bool writeAsa = writesAsa();
    if (writeAsa) {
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

void cRunQOR::computeBound(cPdbPeptide& structure, const sComputeOptions& options)
{
    const sConfiguredStructureRun& run = configuration();
    const sStructureSettings& chosen = run.settings;
    // The unbound mode that follows takes its areas from this pass.
    structure.keepAreasAlone(chosen.analyzeUnbound);
    if (chosen.calcAsa)
        structure.setAccessibleSurfaceArea(chosen.slice, options);
    if (chosen.calcRasa)
        structure.setRelativeAccessibleSurfaceArea(run.standardAsa);
    if (chosen.calcDpx && !options.isCancelled())
        structure.setDepthIndex(options);
    if (chosen.calcCx && !options.isCancelled())
        structure.setProtrusionIndex(chosen.cxThreshold, chosen.cxVolume, options);
    if (chosen.calcHydro)
        structure.setHydrophobicity(run.hydrophobicities);
}

void cRunQOR::computeUnbound(cPdbPeptide& structure, const sComputeOptions& options)
{
    const sConfiguredStructureRun& run = configuration();
    const sStructureSettings& chosen = run.settings;
    if (chosen.calcAsa)
        structure.setAccessibleSurfaceAreaUnbound(chosen.slice, options);
    forEachChainAtOnce(structure.chains, options, [&](cProteinChain& chain, const sComputeOptions& chainOptions) {
        if (chosen.calcRasa)
            chain.setRelativeAccessibleSurfaceArea(run.standardAsa);
        if (chosen.calcDpx)
            chain.setDepthIndex(chainOptions);
        if (chosen.calcCx)
            chain.setProtrusionIndex(chosen.cxThreshold, chosen.cxVolume, chainOptions);
    });
    if (options.isCancelled())
        return;
    if (chosen.calcHydro)
        structure.setHydrophobicity(run.hydrophobicities);
}

bool cRunQOR::structureValueComputed() const
{
    const sStructureSettings& run = settings();
    switch (run.structureValue) {
    case eStructureValue::asa:
        return run.calcAsa;
    case eStructureValue::relativeAsa:
        return run.calcRasa;
    case eStructureValue::depthIndex:
        return run.calcDpx;
    case eStructureValue::protrusionIndex:
        return run.calcCx;
    case eStructureValue::hydrophobicity:
        return run.calcHydro;
    }
    return false;
}

sResultFile cRunQOR::resultFile(
    const sPlannedResult& planned, cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
{
    const QString fileName = resultStem + planned.suffix(source.format);
    const char* const analysisType = analysisTypeText(planned.content);
    const unsigned threads = computeThreads();
    switch (planned.format) {
    case eResultFormat::xml:
        return { fileName, [this, &structure, analysisType, threads](std::ostream& output) {
                    cXmlWriter writer(output);
                    writePeptideAttributeXml(writer, structure, analysisType, threads);
                } };
    case eResultFormat::table:
        return { fileName, [this, &structure, analysisType, threads](std::ostream& output) {
                    writePeptideAttributeTableInParts(
                        structure, analysisType, threads, [&output](std::string_view text) {
                            output.write(text.data(), static_cast<std::streamsize>(text.size()));
                        });
                } };
    case eResultFormat::csv:
        return { fileName,
            [this, &structure, analysisType, sourceFile = source.path.toUtf8().toStdString()](std::ostream& output) {
                const sStructureSettings& run = settings();
                const sStructureCsvColumns columns { writesAsa(), run.calcRasa, run.calcDpx, run.calcCx, run.calcHydro,
                    &configuration().hydrophobicities };
                writeStructureCsv(output, structure, sourceFile, analysisType, columns);
            } };
    case eResultFormat::structure:
        break;
    }
    // The format the input was read in, so that its own tools read the file back.
    const eStructureFileFormat format
        = source.format == eStructureFormat::mmcif ? eStructureFileFormat::mmcif : eStructureFileFormat::pdb;
    return { fileName, [this, &structure, format, fileName](std::ostream& output) {
                // Atoms start at 0, which is no value of one that was not computed.
                const sStructureValueOptions options { settings().structureValue, &configuration().hydrophobicities,
                    structureValueComputed() };
                std::string error;
                if (!writeStructureWithValues(output, structure, format, options, error)) {
                    sendStatus(Qt::red, fileName + QStringLiteral(": ") + QString::fromStdString(error));
                    output.setstate(std::ios::failbit);
                }
            } };
}

std::vector<sAnalysisStage> cRunQOR::plan(cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
{
    // The bound files are complete before the unbound mode overwrites the same atoms and
    // residues with the values of each chain taken alone.
    const std::vector<sPlannedResult> planned = structureResultPlan(settings());
    std::vector<sAnalysisStage> stages;
    for (const auto& [wanted, mode] : { std::pair { settings().analyzeBound, eResultContent::bound },
             std::pair { settings().analyzeUnbound, eResultContent::unbound } }) {
        if (!wanted)
            continue;
        sAnalysisStage stage;
        if (mode == eResultContent::bound)
            stage.compute
                = [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeBound(peptide, options); };
        else
            stage.compute
                = [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeUnbound(peptide, options); };
        for (const sPlannedResult& file : planned) {
            if (file.content == mode)
                stage.resultFiles.push_back(resultFile(file, structure, source, resultStem));
        }
        stages.push_back(std::move(stage));
    }
    return stages;
}
