// SPDX-License-Identifier: GPL-3.0-or-later
// The result files of a run, planned once from its settings: the runs write exactly these, the
// batch tool looks for them to skip an input that has them all, and the result views read the
// XML documents among them. A result file's name is the output folder, the input's base name,
// "_", the time stamp, the model's part (when every model is analysed) and its suffix.
#pragma once

#include "run_settings.h"
#include "structure_format.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

struct sStructureReadOptions;

// What a result file holds: the structure's values in one analysis mode, or one kind of
// interaction document.
enum class eResultContent { bound, unbound, contacts, bindingResidues, bindingStatus, interfaces, interfaceResidues };

// How it holds them.
enum class eResultFormat { xml, table, csv, structure };

struct sPlannedResult {
    eResultContent content;
    eResultFormat format;

    // "_bound.xml", "_contacts.tbl", ...; a structure file is written in the format its input
    // was read in ("_bound.pdb" or "_bound.cif").
    QString suffix(eStructureFormat input = eStructureFormat::pdb) const;
    // Every suffix the file can have before its input is read: one, or both structure formats.
    QStringList possibleSuffixes() const;

    bool operator==(const sPlannedResult&) const = default;
};

// The files of one input in the order the run writes them: for each chosen mode (bound first)
// the XML document, the table, the CSV table and the structure file that are chosen.
std::vector<sPlannedResult> structureResultPlan(const sStructureSettings& settings);
// Every chosen XML document first, then every table, then every CSV table; each of them lists
// the contacts (not with the ASA change criterion, which has no atom contacts), the binding
// residues, the binding status and the interfaces that are chosen; the interface residues come
// last, as a CSV table only.
std::vector<sPlannedResult> interactionResultPlan(const sInteractionSettings& settings);

// The content's part of the suffix: "_bound", "_contacts", ...
QString resultContentSuffix(eResultContent content);
// "bound" or "unbound", as the structure documents name their mode.
const char* analysisTypeText(eResultContent mode);

// The XML documents a result view reads, in the order it looks for the newest of them: those of
// one analysis, or of both ("_bound.xml" first).
QStringList resultDocumentSuffixes(eAnalysisKind kind);
QStringList resultDocumentSuffixes();
// The interface summary's XML document, which its own view reads.
QString interfaceDocumentSuffix();

// The input file's name without directory and without everything from its first ".".
QString resultBaseName(const QString& path);
// Local date and time now, as "yyyyMMddhhmm".
QString currentTimeStamp();
// Appends "/" unless the text already ends in "/" or "\".
void ensureTrailingSeparator(QString& directory);
// directory + base name of inputPath + "_" + timeStamp + suffix; the directory already ends in
// a separator (ensureTrailingSeparator).
QString resultFileName(
    const QString& directory, const QString& inputPath, const QString& timeStamp, const QString& suffix);
// The part of each model's result names that tells the models apart: "_m" and the model's
// place in the file (from 1) when every model is read, otherwise nothing.
QString modelResultSuffix(const sStructureReadOptions& options, std::size_t modelIndex);
