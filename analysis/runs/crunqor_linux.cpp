// SPDX-License-Identifier: GPL-3.0-or-later
#include "crunqor_linux.h"

#include "csv_writer.h"
#include "path_bytes.h"
#include "result_plan.h"
#include "run_settings.h"
#include "structure_documents.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Calls work(chain, chainOptions) for every chain, several chains at once: the values of a chain
// taken alone depend on its own atoms only, and each chain's computations give the same values
// on any number of threads. The threads of the options are shared out among the chains that run
// at once, the largest chains first. No further chain starts once the options are cancelled.
template <class Work>
void forEachChainAtOnce(std::vector<cProteinChain>& chains, const sComputeOptions& options, Work&& work)
{
    // The chains stay where they are; only this list of indices is sorted, so chains[order[k]] is
    // the k-th largest chain. The stable sort keeps chains with equal atom counts in their
    // original order, which makes the distribution repeatable.
    std::vector<std::size_t> order(chains.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = c;
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return chains[a].atomCount > chains[b].atomCount; });
    const unsigned threads = effectiveThreadCount(options);
    // There is no point in more workers than chains. With no chains this is 0: no helper starts,
    // and the calling thread's own pass through worker returns at its first index.
    const unsigned workerCount = std::min<unsigned>(threads, static_cast<unsigned>(chains.size()));
    // A chain's share of the threads is its share of the atoms not yet started: the first of many
    // chains run on one thread each, and the last ones, which would otherwise leave most threads
    // idle at the end, on several.
    std::vector<unsigned> chainThreads(order.size(), 1);
    std::size_t atomsLeft = 0;
    for (const cProteinChain& chain : chains)
        atomsLeft += chain.atomCount;
    // Each share is threads * atoms / atomsLeft, rounded to the nearest whole number by adding
    // half the divisor, and raised to at least 1. With 8 threads and 16 chains of 100 atoms, the
    // first chain gets (800 + 800) / 1600 = 1, and so do the next ten; the last five get 2, 2, 3,
    // 4 and 8. The test for atomsLeft avoids a division by zero when the remaining chains hold no
    // atoms.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t atoms = chains[order[k]].atomCount;
        if (atomsLeft > 0)
            chainThreads[k] = std::max(1u, static_cast<unsigned>((threads * atoms + atomsLeft / 2) / atomsLeft));
        atomsLeft -= atoms;
    }

    // Hands each position of order to exactly one worker. Relaxed ordering is enough, because the
    // counter publishes no other data: order and chainThreads are filled before the helpers start,
    // and the results are read after they are joined.
    std::atomic<std::size_t> next { 0 };
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto worker = [&] {
        for (;;) {
            // Tested before a chain is claimed, so a cancelled run leaves the remaining chains
            // untouched. A chain already in work has to notice the cancellation through its own
            // copy of the options.
            if (options.isCancelled())
                return;
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= order.size())
                return;
            // A copy for each chain, since the workers share options and each chain needs its own
            // thread count.
            sComputeOptions chainOptions = options;
            chainOptions.threadCount = chainThreads[k];
            try {
                work(chains[order[k]], chainOptions);
            } catch (...) {
                // An exception that left a helper's thread function would end the program, so it
                // is stored here and thrown again on the calling thread. Only the first one is
                // kept when several chains fail.
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                // Moves the counter past the last chain, so the other workers finish the chain
                // they are on and then find nothing more to claim.
                next.store(order.size(), std::memory_order_relaxed);
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread is itself one of the workers.
    for (unsigned i = 1; i < workerCount; ++i)
        helpers.emplace_back(worker);
    worker();
    // The helpers use this function's local variables by reference, so they must all have ended
    // before it returns or throws. After the joins, failure can also be read without the mutex.
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

cRunQOR::cRunQOR(QObject* parent)
    : cAnalysisRun(
        parent, QStringLiteral("Analysing structure of peptide from "), QStringLiteral("Structure of peptide from "))
{
}

// The wait belongs in this destructor and not only in the base's: a run still going calls plan and
// the compute functions of this class and reads its configuration, all of which are gone once the
// base destructor begins.
cRunQOR::~cRunQOR() { stopAndWait(); }

void cRunQOR::setConfiguration(std::shared_ptr<const sConfiguredStructureRun> configuration)
{
    configured.set(std::move(configuration));
    // The shared loop has its own copy of the output directory, so it is refreshed whenever the
    // whole configuration is replaced.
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

// The two modes are independent: plan makes one stage for each that is set, so with both false a
// run has no stages and writes no results.
void cRunQOR::setAnalysisTypes(bool bound, bool chain)
{
    sStructureSettings& edited = configured.edit().settings;
    edited.analyzeBound = bound;
    edited.analyzeUnbound = chain;
}

// calculate alone decides whether the compute functions measure the areas; write is stored
// separately, so areas can be computed for other values without being asked for in the output.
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

// Fills in the values of the structure as a whole. keepAreasAlone has to be called before the
// areas are computed, and the relative areas come after the absolute ones. The depth and
// protrusion indices are skipped once the run is cancelled, which leaves the values incomplete.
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
    // The areas of all chains are set in one call with the full thread count, before the chains
    // are shared out, because the relative areas of each chain follow from them.
    if (chosen.calcAsa)
        structure.setAccessibleSurfaceAreaUnbound(chosen.slice, options);
    // Several chains run this at the same time, so it may change only the chain it is given; run
    // and chosen are shared and only read.
    forEachChainAtOnce(structure.chains, options, [&](cProteinChain& chain, const sComputeOptions& chainOptions) {
        if (chosen.calcRasa)
            chain.setRelativeAccessibleSurfaceArea(run.standardAsa);
        if (chosen.calcDpx)
            chain.setDepthIndex(chainOptions);
        if (chosen.calcCx)
            chain.setProtrusionIndex(chosen.cxThreshold, chosen.cxVolume, chainOptions);
    });
    // After a cancellation some chains may never have been started and so still hold earlier
    // values; nothing more is computed on such a mixture.
    if (options.isCancelled())
        return;
    if (chosen.calcHydro)
        structure.setHydrophobicity(run.hydrophobicities);
}

// Tells whether the value chosen for the structure file was also selected for computation. The
// switch has no default, so compilers can warn when a new enumerator is not handled; the last
// return covers a value outside the enumeration.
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

void cRunQOR::writePeptideAttributeXml(
    cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType, unsigned threads)
{
    writeStructureXml(writer, peptide, settings(), analysisType, threads);
}

std::string cRunQOR::peptideAttributeTableText(const cPdbPeptide& peptide, const std::string& analysisType) const
{
    return structureTableText(peptide, settings(), analysisType);
}

void cRunQOR::writePeptideAttributeTableInParts(const cPdbPeptide& peptide, const std::string& analysisType,
    unsigned threads, const std::function<void(std::string_view)>& write) const
{
    writeStructureTable(peptide, settings(), analysisType, threads, write);
}

// Nothing is written here: the returned function runs later, after its stage has computed, and
// reads the values the structure holds at that moment. It keeps a reference to the structure and a
// bare pointer to the analysis type text, so both must outlive it.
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
                            // Written with an explicit length, since a string_view need not end in
                            // a zero byte.
                            output.write(text.data(), static_cast<std::streamsize>(text.size()));
                        });
                } };
    case eResultFormat::csv:
        // The source path is converted now and owned by the function, which therefore does not
        // depend on source still existing when it runs.
        return { fileName,
            [this, &structure, analysisType, threads, sourceFile = printableText(source.path).toStdString()](
                std::ostream& output) {
                const sStructureSettings& run = settings();
                const sStructureCsvColumns columns { writesAsa(), run.calcRasa, run.calcDpx, run.calcCx,
                    run.calcHydro };
                writeStructureCsv(output, structure, sourceFile, analysisType, columns, threads);
            } };
    case eResultFormat::structure:
        break;
    }
    // The format the input was read in, so that its own tools read the file back.
    const eStructureFileFormat format
        = source.format == eStructureFormat::mmcif ? eStructureFileFormat::mmcif : eStructureFileFormat::pdb;
    return { fileName, [this, &structure, format, fileName](std::ostream& output) {
                // Atoms start at 0, which is no value of one that was not computed.
                const sStructureValueOptions options { settings().structureValue, structureValueComputed() };
                std::string error;
                // The function returns nothing, so a failure is told in two ways: the red line
                // gives the reason, and the failbit marks the stream, so the file does not pass
                // for a complete one.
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
        // refusal stays null, so no structure is turned down after its computation.
        sAnalysisStage stage;
        if (mode == eResultContent::bound)
            stage.compute
                = [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeBound(peptide, options); };
        else
            stage.compute
                = [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeUnbound(peptide, options); };
        // Keeps only the files of this mode, in their planned order. A stage without any files is
        // still added, and its computation still runs.
        for (const sPlannedResult& file : planned) {
            if (file.content == mode)
                stage.resultFiles.push_back(resultFile(file, structure, source, resultStem));
        }
        stages.push_back(std::move(stage));
    }
    return stages;
}
