// SPDX-License-Identifier: GPL-3.0-or-later
// The structure analysis run: reads each input PDB file, computes the chosen attributes in the
// bound and unbound modes and writes the XML documents and tables.
#pragma once

#include "addition.h"
#include "compute_options.h"
#include "pdb_peptide.h"
#include "status_message.h"
#include "xml_writer.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <string>

class cRunQOR : public QThread {
    Q_OBJECT

public:
    explicit cRunQOR(QObject* parent = nullptr);
    ~cRunQOR() override;

    void setFilesfForAnalysis(QStringList& files);
    void setOutputDirectoryName(QString& directory);
    void setOutputTypes(bool xml, bool table);
    void setAnalysisTypes(bool bound, bool chain);
    void setASAAttributes(bool calculate, double probeRadius, double sliceThickness, bool write);
    void setRASAAttributes(bool calculate, tStandardAsaTable& table);
    void setDPXAttributes(bool calculate);
    void setCXAttributes(bool calculate, double sphereRadius, double atomVolume);
    void setHydrophobicityAttributes(bool calculate, tHydrophobicityTable& table);
    void setRadii(tRadiiTable& table);
    void setRadiiFilename(std::string filename);
    void setRASAFilename(std::string filename);
    void setHydroFilename(std::string filename);

    // Beyond the window's settings: a fixed time stamp ("yyyyMMddhhmm"; empty takes the local
    // time at the start of each run) and the threads of the per-atom computations (0: all).
    void setTimeStamp(const QString& stamp);
    void setComputeThreadCount(unsigned threads);
    // Files of the last run that were not analysed and written completely.
    int failedFileCount() const;

    void writePeptideAttributeXml(cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType);
    void writeChainAttributeXml(cXmlWriter& writer, cProteinChain& chain);
    void writePeptideAttributeTable(QTextStream& stream, cPdbPeptide& peptide, std::string analysisType);

    // Also callable directly on the calling thread, with the status signal connected directly.
    void run() override;

signals:
    void sendStatusMessage(cStatusMessage& message);
    // filesDone of filesTotal are complete; currentPath is being analysed (empty at the end).
    void progressChanged(int filesDone, int filesTotal, QString currentPath);

private:
    // Whether every result file of one mode was written, or the run was asked to stop.
    enum class eModeOutcome { complete, incomplete, interrupted };

    void sendStatus(const QColor& colour, const QString& text);
    void computeBound(const sComputeOptions& options);
    void computeUnbound(const sComputeOptions& options);
    eModeOutcome writeResults(const QString& inputPath, const QString& timeStamp, const std::string& analysisType);

    QStringList filesForAnalysis;
    QString outputDirectoryName;
    double rSolvent = 0;
    double zSlice = 0;
    double cxSphereRadius = 0;
    double cxAtomVolume = 0;
    bool xmlOutput = false;
    bool tableOutput = false;
    bool calcAsa = false;
    bool calcRasa = false;
    bool calcDpx = false;
    bool calcCx = false;
    bool calcHydrophobicity = false;
    bool writeAsa = false;
    bool analyseBound = false;
    bool analyseChain = false;
    cXmlWriter* xmlWriter = nullptr;
    cPdbPeptide* peptide = nullptr;
    tRadiiTable radii;
    tStandardAsaTable standardAsa;
    QFile tableFile;
    tHydrophobicityTable hydrophobicities;
    std::string radiiFilename;
    std::string hydroFilename;
    std::string rasaFilename;

    QTextStream tableStream;

    QString fixedTimeStamp;
    unsigned computeThreadCount = 0;
    int failedFiles = 0;
};
