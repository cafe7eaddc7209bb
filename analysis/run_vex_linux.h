// SPDX-License-Identifier: GPL-3.0-or-later
// The interaction analysis run: reads each input PDB file, finds the inter-chain contacts by one
// criterion and writes the contacts, binding residues and binding status.
#pragma once

#include "addition.h"
#include "contact_table.h"
#include "pdb_peptide.h"
#include "residue_contact.h"
#include "status_message.h"
#include "xml_writer.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <ostream>
#include <string>

// Runs the contact analysis on its own thread, one input after the other. The setters copy the
// settings in and have to be called before the thread starts; run() then loads each structure,
// lets resolve() mark its contacts and hands it to writeResults(), which calls the XML and table
// writers for the chosen kinds. Messages and progress leave through the two signals, and the
// failure count is read once the run has ended.
class cRunVEX : public QThread {
    Q_OBJECT

public:
    explicit cRunVEX(QObject* parent = nullptr);
    ~cRunVEX() override;

    void setFilesForAnalysis(QStringList& files);
    void setOutputDirectoryName(QString& directory);
    void setOutputTypes(bool xml, bool table);
    void setOutputFileTypes(bool contacts, bool bindingResidues, bool bindingStatus);
    void setRadii(tRadiiTable& table);
    void setRadiiFilename(std::string filename);
    void setInteractionCriterion(eInteractionCriterion criterion, double threshold);
    void setAsaParameters(double solventRadius, double sliceThickness);
    void setContactMap(tContactMap& table);

    // Beyond the window's settings, as in the structure run.
    void setTimeStamp(const QString& stamp);
    void setComputeThreadCount(unsigned threads);
    int failedFileCount() const;

    std::string getInteractionCriterionString(eInteractionCriterion criterion);
    std::string getContactTypeString(eContactType type);

    // The six writers only output what resolve() has left in the structure and compute no contacts
    // themselves.
    void writeContactsXml(cXmlWriter& writer, cPdbPeptide& peptide);
    void writeHotSpotsXml(cXmlWriter& writer, cPdbPeptide& peptide);
    void writeResidueBindingStatusXml(cXmlWriter& writer, cPdbPeptide& peptide);
    void writeContactsTable(std::ostream& output, cPdbPeptide& peptide);
    void writeHotSpotsTable(std::ostream& output, cPdbPeptide& peptide);
    void writeResidueBindingStatusTable(std::ostream& output, cPdbPeptide& peptide);

    void run() override;

signals:
    // The reference is valid only during the emission.
    void sendStatusMessage(cStatusMessage& message);
    void progressChanged(int filesDone, int filesTotal, QString currentPath);

private:
    void writeXmlHead(cXmlWriter& writer, cPdbPeptide& peptide, const std::string& rootName);
    void writeTableHead(std::ostream& output, cPdbPeptide& peptide);
    void sendStatus(const QColor& colour, const QString& text);
    void resolve(cPdbPeptide& structure, const sComputeOptions& options);
    // Writes the chosen result files; false when one of them could not be written completely.
    bool writeResults(cPdbPeptide& structure, const QString& baseName);

    // While this stays undefined, no contacts are computed and the heads carry no threshold.
    eInteractionCriterion interactionCriterion = IC_UNDEFINED;
    double threshold = 0;
    double zSlice = 0;
    double rSolvent = 0;
    bool xmlOutput = false;
    bool tableOutput = false;
    bool contactsOutput = false;
    bool bindingResiduesOutput = false;
    bool bindingStatusOutput = false;
    tRadiiTable radii;
    tContactMap contactMap;
    // run() adds a trailing separator to it when needed.
    QString outputDirectoryName;
    QStringList filesForAnalysis;
    // Owned by this object and deleted in the destructor.
    cXmlWriter* xmlWriter = nullptr;
    // Owned; holds the structure of the current input and is null between inputs.
    cPdbPeptide* peptide = nullptr;
    std::string radiiFilename;

    // Empty means that the run takes the time of its start.
    QString fixedTimeStamp;
    unsigned computeThreadCount = 0;
    int failedFiles = 0;
};
