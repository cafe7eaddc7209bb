// SPDX-License-Identifier: GPL-3.0-or-later
// Body of the whole-analysis fuzz target, shared with the test that replays what it found: the
// fuzzed bytes are read as a PDB file, every structure computation runs on it in both modes and
// every contact criterion on copies of it, and then both runs write all their documents into a
// temporary folder (CSV tables and structure files too), where every XML document must parse.
#pragma once

#include "core_fuzz_cases.h"

#include "atom_space_calculations.h"
#include "crunqor_linux.h"
#include "run_vex_linux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace fuzzcases {

// The computation settings the window starts with, but for slices twice as thick: the same code
// paths at twice the fuzzing speed.
constexpr double probeRadiusA = 1.4;
constexpr double sliceThicknessA = 0.5;
constexpr double cxSphereRadiusA = 10.0;
constexpr double cxAtomVolumeA3 = 20.1;
constexpr double halvikDeltaAsaA2 = 0.05;
constexpr double distanceThresholdA = 4.5;
constexpr double prismThresholdA = 0.5;

// In both rows the second and third values add up to the first, and so do the last two: 34.9 +
// 45.2 = 30.1 + 50.0 = 80.1 for GLY. LYS has a radius in smallRadiiTable but no row here, so such
// a residue misses this lookup.
inline tStandardAsaTable smallStandardAsaTable()
{
    return { { "ALA", { 107.95, 69.41, 38.54, 38.54, 69.41 } }, { "GLY", { 80.1, 34.9, 45.2, 30.1, 50.0 } } };
}

inline tHydrophobicityTable smallHydrophobicityTable() { return { { "ALA", 1.8 }, { "GLY", -0.4 }, { "LYS", -3.9 } }; }

// Goes through createStringContactMap instead of filling the map by hand, so the entries get the
// keys the reader gives them. A line the reader refuses leaves the map empty, which contactTable
// checks, so the text must stay in the reader's format.
inline tContactMap smallContactMap()
{
    const std::string text = "title\n"
                             "ALA   1  CA   GLY   1  CA    4.00  1\n"
                             "ALA   0  ALL  ALA   0  ALL   3.50  4\n"
                             "GLY   0  N    ALA   1  CA    5.00  2\n";
    std::istringstream input(text);
    tContactMap contactMap;
    createStringContactMap(input, contactMap);
    return contactMap;
}

// The largest area a probe-expanded sphere of radius R can show, with room for the slab
// approximation of the slice method.
inline bool plausibleAtomArea(const cResidueAtom& atom)
{
    // For a radius of 1.87 the expanded radius is 3.27 and the sphere area about 134.4, so an area
    // up to about 152.8 passes (134.4 * 1.1 + 5).
    const double expandedRadius = atom.radius + probeRadiusA;
    const double sphereArea = 4 * M_PI * expandedRadius * expandedRadius;
    return std::isfinite(atom.asa) && atom.asa >= 0 && atom.asa <= sphereArea * 1.1 + sliceThicknessA * 10;
}

// Returns an empty text when every value holds, otherwise the first broken one. It reads whatever
// the latest computations left in the peptide, so it has to follow them; mode only tells the two
// passes apart in the message.
inline std::string checkAtomValues(const cPdbPeptide& peptide, const char* mode)
{
    for (const cResidueAtom& atom : peptide.atoms) {
        const std::string where = std::string(mode) + " atom " + atom.atomId + " " + atom.atomName;
        if (!plausibleAtomArea(atom))
            return where + " has area " + std::to_string(atom.asa);
        // Unlike the protrusion index below, an infinite depth index is refused.
        if (!std::isfinite(atom.depthIndex) || atom.depthIndex < 0)
            return where + " has depth index " + std::to_string(atom.depthIndex);
        // An atom alone in its sphere protrudes infinitely; anything else is a finite ratio.
        if (std::isnan(atom.protrusionIndex) || atom.protrusionIndex < 0)
            return where + " has protrusion index " + std::to_string(atom.protrusionIndex);
    }
    // Residue values only have to be finite; their sign is not checked.
    for (const cChainResidue& residue : peptide.residues) {
        const double areas[] = { residue.asaTotal, residue.asaSideChain, residue.asaBackbone, residue.asaPolar,
            residue.asaNonPolar, residue.depthIndexMax, residue.depthIndexAverage, residue.depthIndexAverageDeviation };
        for (double value : areas) {
            if (!std::isfinite(value))
                return std::string(mode) + " residue " + residue.residueId + " has a value that is not finite";
        }
    }
    return {};
}

// Returns an empty text when all documents parse, and also when the folder holds none.
inline std::string checkXmlDocuments(const QString& folder)
{
    // entryList does not descend into subfolders, so each folder that receives documents needs its
    // own call.
    const QStringList names = QDir(folder).entryList({ "*.xml" }, QDir::Files);
    for (const QString& name : names) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::ReadOnly))
            return "cannot reopen " + name.toStdString();
        QXmlStreamReader xml(&file);
        // atEnd also turns true once the parser meets an error, so the loop ends on malformed text
        // and hasError then tells the two endings apart.
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return name.toStdString() + " is not well-formed: " + xml.errorString().toStdString() + " at line "
                + std::to_string(xml.lineNumber());
    }
    return {};
}

// The function-local static gives the process one folder, reused for each input and removed when
// the static is destroyed at normal exit.
inline QTemporaryDir& scratchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// An empty result means that all checks held or that the reader refused the input; any other text
// describes the first problem met.
inline std::string wholeAnalysis(const uint8_t* data, size_t size)
{
    const std::string text = asText(data, size);
    std::set<std::string> radiiNotFound;
    auto peptide = std::make_unique<cPdbPeptide>();
    {
        std::istringstream input(text);
        // A nonzero result is the line the reader rejected. Refusing the input is a valid outcome
        // here, and there is nothing left to compute.
        if (peptide->loadFromStream(input, smallRadiiTable(), radiiNotFound) != 0)
            return {};
    }
    sComputeOptions sequential;
    sequential.threadCount = 1;

    const tStandardAsaTable standardAsa = smallStandardAsaTable();
    const tHydrophobicityTable hydrophobicities = smallHydrophobicityTable();
    {
        // The computations fill a copy, so the loaded peptide stays as the reader left it for the
        // contact criteria. Relative areas are ratios of the absolute ones, so
        // setAccessibleSurfaceArea has to come first.
        cPdbPeptide bound(*peptide);
        bound.setAccessibleSurfaceArea({ .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA }, sequential);
        bound.setRelativeAccessibleSurfaceArea(standardAsa);
        bound.setDepthIndex(sequential);
        bound.setProtrusionIndex(cxSphereRadiusA, cxAtomVolumeA3, sequential);
        bound.setHydrophobicity(hydrophobicities);
        if (std::string problem = checkAtomValues(bound, "bound"); !problem.empty())
            return problem;

        bound.setAccessibleSurfaceAreaUnbound(
            { .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA }, sequential);
        // Chains are windows onto the peptide's own atom and residue arrays, so what is computed
        // through them is what the peptide-wide check afterwards reads.
        for (cProteinChain& chain : bound.chains) {
            chain.setRelativeAccessibleSurfaceArea(standardAsa);
            chain.setDepthIndex(sequential);
            chain.setProtrusionIndex(cxSphereRadiusA, cxAtomVolumeA3, sequential);
        }
        if (std::string problem = checkAtomValues(bound, "unbound"); !problem.empty())
            return problem;
    }
    const tContactMap contactMap = smallContactMap();
    {
        // A fresh copy for each criterion keeps the results of one from reaching the next. Nothing
        // is compared here; the calls only have to complete.
        cPdbPeptide byDistance(*peptide);
        byDistance.resolveThresholdContacts(distanceThresholdA, sequential);
        cPdbPeptide byPrism(*peptide);
        byPrism.resolvePRISMContacts(prismThresholdA, sequential);
        cPdbPeptide byTable(*peptide);
        byTable.resolveOskelNYMContacts(1.125, 6.0, contactMap, sequential);
        cPdbPeptide byAreaChange(*peptide);
        // This criterion works on a change in area, so the copy gets its areas first, with the
        // same probe and slice settings as the call that follows.
        byAreaChange.setAccessibleSurfaceArea(
            { .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA }, sequential);
        byAreaChange.resolveHalvikContacts(
            halvikDeltaAsaA2, { .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA }, sequential);
    }
    // The runs below read the structure again from disk, so the peptide is released and must not
    // be used from here on.
    peptide.reset();

    // Both runs, every document, into the scratch folder.
    QTemporaryDir& folder = scratchFolder();
    if (!folder.isValid())
        return "no temporary folder";
    const QString inputPath = folder.filePath("fuzzed.pdb");
    {
        // The path is the same for each input, so Truncate is needed to drop the tail of a longer
        // earlier one. The inner scope closes and flushes the file before a run opens it.
        QFile input(inputPath);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "cannot write the input file";
        input.write(text.data(), static_cast<qint64>(text.size()));
    }
    const QString outputFolder = folder.filePath("out");
    QDir().mkpath(outputFolder);
    QStringList files { inputPath };
    QString outputDirectory = outputFolder;
    tRadiiTable radii = smallRadiiTable();
    tStandardAsaTable standardAsaCopy = standardAsa;
    tHydrophobicityTable hydrophobicitiesCopy = hydrophobicities;

    // All settings have to be in place before run(), and the checks further down rely on the
    // documents being written when it returns.
    cRunQOR structureRun;
    structureRun.setFilesfForAnalysis(files);
    structureRun.setOutputDirectoryName(outputDirectory);
    structureRun.setOutputTypes(true, true);
    structureRun.setCsvOutput(true);
    // The protrusion index has the infinite values the structure files clamp.
    structureRun.setStructureOutput(true, eStructureValue::protrusionIndex);
    structureRun.setAnalysisTypes(true, true);
    structureRun.setASAAttributes(true, probeRadiusA, sliceThicknessA, true);
    structureRun.setRASAAttributes(true, standardAsaCopy);
    structureRun.setDPXAttributes(true);
    structureRun.setCXAttributes(true, cxSphereRadiusA, cxAtomVolumeA3);
    structureRun.setHydrophobicityAttributes(true, hydrophobicitiesCopy);
    structureRun.setRadii(radii);
    structureRun.setRadiiFilename("fuzz.radii");
    structureRun.setRASAFilename("fuzz.asa");
    structureRun.setHydroFilename("fuzz.hpb");
    // A fixed stamp instead of the clock, so replaying an input does not bring in a new time.
    structureRun.setTimeStamp("202601010000");
    structureRun.setComputeThreadCount(1);
    structureRun.run();

    tContactMap contactMapCopy = contactMap;
    // Three criteria reuse the thresholds of the direct calls above; IC_MERIX is given 0.
    const std::pair<eInteractionCriterion, double> criteria[] = { { IC_MAXIMUM_DISTANCE, distanceThresholdA },
        { IC_PRISM, prismThresholdA }, { IC_MERIX, 0 }, { IC_HALVIK, halvikDeltaAsaA2 } };
    for (const auto& [criterion, threshold] : criteria) {
        cRunVEX interactionRun;
        // The subfolder is named after the criterion's numeric value, which keeps the documents of
        // one criterion from overwriting those of another.
        QString vexOutput = outputFolder + "/" + QString::number(criterion);
        QDir().mkpath(vexOutput);
        interactionRun.setFilesForAnalysis(files);
        interactionRun.setOutputDirectoryName(vexOutput);
        interactionRun.setOutputTypes(true, true);
        interactionRun.setCsvOutput(true);
        // The first flag is off for IC_HALVIK alone.
        interactionRun.setOutputFileTypes(criterion != IC_HALVIK, true, true);
        interactionRun.setRadii(radii);
        interactionRun.setRadiiFilename("fuzz.radii");
        interactionRun.setInteractionCriterion(criterion, threshold);
        interactionRun.setAsaParameters(probeRadiusA, sliceThicknessA);
        interactionRun.setContactMap(contactMapCopy);
        interactionRun.setTimeStamp("202601010000");
        interactionRun.setComputeThreadCount(1);
        interactionRun.run();
        // Checked right after its own run, so the message can name the criterion that produced the
        // document.
        if (std::string problem = checkXmlDocuments(vexOutput); !problem.empty())
            return interactionCriterionText(criterion) + ": " + problem;
    }
    // Covers the structure run, whose documents lie directly in this folder. The result is taken
    // before the folder and its criterion subfolders are deleted.
    std::string problem = checkXmlDocuments(outputFolder);
    QDir(outputFolder).removeRecursively();
    return problem;
}

} // namespace fuzzcases
