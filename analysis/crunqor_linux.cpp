// SPDX-License-Identifier: GPL-3.0-or-later
#include "crunqor_linux.h"

#include "csv_writer.h"
#include "run_common.h"
#include "run_settings.h"
#include "table_text.h"

#include <memory>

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

// A path the writers print: UTF-8, or Latin-1 bytes where it is not valid UTF-8.
QString pathText(const std::string& path)
{
    return decodeSettingsText(QByteArray::fromRawData(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace

cRunQOR::cRunQOR(QObject* parent)
    : cAnalysisRun(
        parent, QStringLiteral("Analysing structure of peptide from "), QStringLiteral("Structure of peptide from "))
{
}

cRunQOR::~cRunQOR() { stopAndWait(); }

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

void cRunQOR::setAnalysisTypes(bool bound, bool chain)
{
    analyseBound = bound;
    analyseChain = chain;
}

void cRunQOR::setASAAttributes(bool calculate, double probeRadius, double sliceThickness, bool write)
{
    calcAsa = calculate;
    rSolvent = probeRadius;
    zSlice = sliceThickness;
    writeAsa = write;
}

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

void cRunQOR::writePeptideAttributeXml(cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType)
{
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
    for (cProteinChain& chain : peptide.chains)
        writeChainAttributeXml(writer, chain);
    writer.writeEnd("chains", 2, true);
    writer.writeEnd("cPdbPeptide", 0, false);
}

void cRunQOR::writeChainAttributeXml(cXmlWriter& writer, cProteinChain& chain)
{
    writer.writeStart("chain", 4);
    writer.writeElement("serial_id", chain.chainId, 6);
    if (writeAsa)
        writeAreas(
            writer, "asa", 6, chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaNonPolar, chain.asaPolar);
    writer.writeStart("residues", 6);
    for (unsigned r = 0; r < chain.residueCount; ++r) {
        const cChainResidue& residue = chain.residues[r];
        writer.writeStart("residue", 8);
        writer.writeElement("name", residue.residueName, 10);
        writer.writeElement("serial_id", residue.residueId, 10);
        if (writeAsa)
            writeAreas(writer, "asa", 10, residue.asaTotal, residue.asaBackbone, residue.asaSideChain,
                residue.asaNonPolar, residue.asaPolar);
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
                residue.protrusionIndexSideChainAverageDeviation, residue.protrusionIndexMax,
                residue.protrusionIndexMin);
        if (calcHydrophobicity)
            writer.writeElement("hydrophobicity", residue.hydrophobicity, 10);
        writer.writeEnd("residue", 8, true);
    }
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
    stream.setPrecision(5);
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

    constexpr int chainTitleWidth = 11;
    constexpr int chainValueWidth = 10;
    constexpr int identityWidth = 11;
    constexpr int valueWidth = 16;

    stream.cell(chainTitleWidth, "chain id|");
    if (writeAsa) {
        for (const char* title :
            { "ch total ASA|", " ch b-bone ASA|", "ch s-chain ASA|", "ch polar ASA|", "ch n-polar ASA|" })
            stream.cell(valueWidth, title);
    }
    stream.cell(identityWidth, "res id|");
    stream.cell(identityWidth, "res name|");
    if (writeAsa) {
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

    for (const cProteinChain& chain : peptide.chains) {
        const std::string chainCell = ' ' + chain.chainId;
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            stream.cell(chainValueWidth, chainCell);
            if (writeAsa) {
                for (double value :
                    { chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaPolar, chain.asaNonPolar })
                    stream.cell(valueWidth, value);
            }
            stream.cell(identityWidth, ' ' + residue.residueId);
            stream.cell(identityWidth, ' ' + residue.residueName);
            if (writeAsa) {
                for (double value : { residue.asaTotal, residue.asaBackbone, residue.asaSideChain, residue.asaPolar,
                         residue.asaNonPolar })
                    stream.cell(valueWidth, value);
            }
            if (calcRasa) {
                for (double value : { residue.relativeAsaTotal, residue.relativeAsaBackbone,
                         residue.relativeAsaSideChain, residue.relativeAsaPolar, residue.relativeAsaNonPolar })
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
    return stream.str();
}

void cRunQOR::computeBound(cPdbPeptide& structure, const sComputeOptions& options)
{
    // The unbound mode that follows takes its areas from this pass.
    structure.keepAreasAlone(analyseChain);
    if (calcAsa)
        structure.setAccessibleSurfaceArea({ .probeRadius = rSolvent, .sliceThickness = zSlice }, options);
    if (calcRasa)
        structure.setRelativeAccessibleSurfaceArea(standardAsa);
    if (calcDpx && !options.isCancelled())
        structure.setDepthIndex(options);
    if (calcCx && !options.isCancelled())
        structure.setProtrusionIndex(cxSphereRadius, cxAtomVolume, options);
    if (calcHydrophobicity)
        structure.setHydrophobicity(hydrophobicities);
}

void cRunQOR::computeUnbound(cPdbPeptide& structure, const sComputeOptions& options)
{
    if (calcAsa)
        structure.setAccessibleSurfaceAreaUnbound({ .probeRadius = rSolvent, .sliceThickness = zSlice }, options);
    for (cProteinChain& chain : structure.chains) {
        if (options.isCancelled())
            return;
        if (calcRasa)
            chain.setRelativeAccessibleSurfaceArea(standardAsa);
        if (calcDpx)
            chain.setDepthIndex(options);
        if (calcCx)
            chain.setProtrusionIndex(cxSphereRadius, cxAtomVolume, options);
    }
    if (calcHydrophobicity)
        structure.setHydrophobicity(hydrophobicities);
}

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

std::vector<sResultFile> cRunQOR::resultFiles(
    cPdbPeptide& structure, const sInputSource& source, const QString& resultStem, const char* analysisType)
{
    const QString stem = resultStem + QLatin1Char('_') + QLatin1String(analysisType);
    std::vector<sResultFile> files;
    if (xmlOutput)
        files.push_back({ stem + QStringLiteral(".xml"), [this, &structure, analysisType](std::ostream& output) {
                             cXmlWriter writer(output);
                             writePeptideAttributeXml(writer, structure, analysisType);
                         } });
    if (tableOutput)
        files.push_back({ stem + QStringLiteral(".tbl"), [this, &structure, analysisType](std::ostream& output) {
                             const std::string text = peptideAttributeTableText(structure, analysisType);
                             output.write(text.data(), static_cast<std::streamsize>(text.size()));
                         } });
    if (csvOutput)
        files.push_back({ stem + QStringLiteral(".csv"),
            [this, &structure, analysisType, sourceFile = source.path.toUtf8().toStdString()](std::ostream& output) {
                const sStructureCsvColumns columns { writeAsa, calcRasa, calcDpx, calcCx, calcHydrophobicity,
                    &hydrophobicities };
                writeStructureCsv(output, structure, sourceFile, analysisType, columns);
            } });
    if (structureOutput) {
        // The format the input was read in, so that its own tools read the file back.
        const eStructureFileFormat format
            = source.format == eStructureFormat::mmcif ? eStructureFileFormat::mmcif : eStructureFileFormat::pdb;
        const QString fileName = stem + QLatin1String(structureFileSuffix(format).data());
        files.push_back(
            { fileName, [this, &structure, format, fileName](std::ostream& output) {
                 // Atoms start at 0, which is no value of one that was not computed.
                 const sStructureValueOptions options { structureValue, &hydrophobicities, structureValueComputed() };
                 std::string error;
                 if (!writeStructureWithValues(output, structure, format, options, error)) {
                     sendStatus(Qt::red, fileName + QStringLiteral(": ") + QString::fromStdString(error));
                     output.setstate(std::ios::failbit);
                 }
             } });
    }
    return files;
}

std::vector<sAnalysisStage> cRunQOR::plan(cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
{
    // The bound files are complete before the unbound mode overwrites the same atoms and
    // residues with the values of each chain taken alone.
    std::vector<sAnalysisStage> stages;
    if (analyseBound)
        stages.push_back(
            { [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeBound(peptide, options); },
                resultFiles(structure, source, resultStem, "bound") });
    if (analyseChain)
        stages.push_back(
            { [this](cPdbPeptide& peptide, const sComputeOptions& options) { computeUnbound(peptide, options); },
                resultFiles(structure, source, resultStem, "unbound") });
    return stages;
}
