// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the result documents of one structure back: the bound and unbound documents of the
// structure analysis and the contacts, binding-residue and binding-status documents of the
// interaction analysis that share one input name and time stamp ("B_T_bound.xml" beside
// "B_T_unbound.xml", "B_T_contacts.xml", ...), merged residue by residue.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <vector>

class QDateTime;
class QIODevice;

// The per-residue quantities a result view shows. The first five come from the structure
// documents (in each mode), the last two from the interaction documents.
enum class eResultAttribute {
    asaTotal,
    relativeAsaTotal,
    depthIndexAverage,
    protrusionIndexAverage,
    hydrophobicity,
    contactCount,
    bindingStatus,
};
constexpr int resultAttributeCount = 7;

// Bound: the whole complex; unbound: every chain alone.
enum class eResultMode { bound, unbound };
constexpr int resultModeCount = 2;

// "Total ASA", "Relative ASA", ... and the unit ("Å²", "%", "Å", or empty).
QString resultAttributeName(eResultAttribute attribute);
QString resultAttributeUnit(eResultAttribute attribute);
// Whether the attribute has a value per analysis mode (the structure documents' attributes).
bool resultAttributeHasModes(eResultAttribute attribute);
QString resultModeName(eResultMode mode);

// One value as the document wrote it. The text keeps the document's digits; the number is NaN
// where the document holds no value or marks it as not computed (−1 for areas and indices).
struct sResultValue {
    double number = std::nan("");
    QString text;

    bool defined() const { return !text.isEmpty(); }
};

struct sResultResidue {
    QString chainId;
    QString residueId;
    QString residueName;
    // [mode][attribute] for the structure attributes; the interaction attributes sit in the
    // bound row (they have no mode).
    std::array<std::array<sResultValue, resultAttributeCount>, resultModeCount> values;
    // Contacts listed from this residue's side, and whether an interaction document marks it as
    // binding.
    int contactCount = 0;
    bool binding = false;

    const sResultValue& value(eResultAttribute attribute, eResultMode mode = eResultMode::bound) const
    {
        return values[static_cast<int>(resultAttributeHasModes(attribute) ? mode : eResultMode::bound)]
                     [static_cast<int>(attribute)];
    }
};

// What kind of document a file holds, by its root element.
enum class eResultDocumentKind { structure, contacts, bindingResidues, bindingStatus };

class cResultSet {
public:
    // Limits past which a document is refused with its line, at once: no result document comes
    // near them, and they keep reading a hostile file linear in time and bounded in memory.
    static constexpr qint64 maxDocumentBytes = qint64(1) << 30;
    static constexpr qint64 maxTextBytes = qint64(1) << 20;
    static constexpr qsizetype maxElementDepth = 256;

    // Reads the document at `path` and every companion document beside it. False, with a
    // message naming the file (and the line where the fault is), when the document itself
    // cannot be read or is no result document; the set is then left as it was. A companion that
    // cannot be read is left out and named in warnings().
    bool load(const QString& path, QString* error = nullptr);

    // Reads one document from a device into the set (used by load; `name` appears in messages).
    bool read(QIODevice& device, const QString& name, QString* error);

    bool isEmpty() const { return documentFiles.isEmpty(); }
    QString pdbId() const { return structureId; }
    // The file that was opened, and every document that went into the set.
    QString openedFile() const { return openedPath; }
    const QStringList& files() const { return documentFiles; }
    const QStringList& warnings() const { return readWarnings; }

    bool hasMode(eResultMode mode) const { return modes[static_cast<int>(mode)]; }
    bool hasAttribute(eResultAttribute attribute) const { return attributes[static_cast<int>(attribute)]; }
    bool hasAttribute(eResultAttribute attribute, eResultMode mode) const;
    // The available attributes in the order of eResultAttribute.
    std::vector<eResultAttribute> availableAttributes() const;
    bool hasInteraction() const { return interaction; }

    // Residues in the order of the structure: chains in file order, residues in chain order.
    const std::vector<sResultResidue>& residues() const { return residueList; }
    // Chain ids in order of first appearance.
    QStringList chains() const;

    // An interface residue: its total area drops by more than the interface threshold between
    // the two modes, as the partner chains cover part of it (where the documents hold no areas,
    // its relative area differs at all); or an interaction document marks it as binding.
    bool isInterface(const sResultResidue& residue) const;
    // The interface threshold in square angstrom, that of the interface summary (1 by default).
    void setInterfaceMinDelta(double delta) { interfaceMinDelta = delta; }
    // unbound − bound total area, NaN where one of them is missing.
    double asaChange(const sResultResidue& residue) const;

    // The path without the document's suffix ("…/B_T"), or empty when the name has none of the
    // suffixes of the result documents (resultDocumentSuffixes).
    static QString commonPrefix(const QString& path);
    // The newest document in `folder` of the last of `inputs` that has one: a name of the form
    // base + "_" + 12-digit time stamp + one of `suffixes` (tried in order), modified at `since`
    // or later. Empty when there is none.
    static QString latestDocument(
        const QString& folder, const QStringList& inputs, const QStringList& suffixes, const QDateTime& since);

private:
    // The residue with this id in this chain, created at the end of the list when new;
    // `occurrence` tells apart residues of one chain that share an id (numbering that restarts).
    sResultResidue& residue(
        const QString& chainId, const QString& residueId, const QString& residueName, int occurrence = 0);
    void finish();

    QString openedPath;
    QString structureId;
    QStringList documentFiles;
    QStringList readWarnings;
    std::array<bool, resultModeCount> modes {};
    std::array<bool, resultAttributeCount> attributes {};
    std::array<std::array<bool, resultAttributeCount>, resultModeCount> modeAttributes {};
    bool interaction = false;
    double interfaceMinDelta = 1.0;
    std::vector<sResultResidue> residueList;
    QHash<QString, std::size_t> residueRows;
};
