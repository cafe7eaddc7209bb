// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface_results.h"

#include "document_elements.h"
#include "result_plan.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

namespace {

// Parses an interface summary document in one streaming pass into rows of chain pairs and their
// residues. load opens the file and hands it to read, which tracks the path of open elements and
// gathers leaf texts by element name until a row can be filled from them. Both fill a fresh object
// and move it over this one at the end, so a failed read leaves the earlier results in place.
const QString documentRoot = QLatin1String(interfacesRootElement);

} // namespace

bool cInterfaceResults::isInterfaceDocument(const QString& path) { return path.endsWith(interfaceDocumentSuffix()); }

bool cInterfaceResults::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Could not open result file %1: %2").arg(path, file.errorString());
        return false;
    }
    cInterfaceResults next;
    if (!next.read(file, path, error))
        return false;
    // read stored the name as given; the absolute path stays right if the working directory
    // changes later.
    next.openedPath = QFileInfo(path).absoluteFilePath();
    *this = std::move(next);
    return true;
}

bool cInterfaceResults::read(QIODevice& device, const QString& name, QString* error)
{
    cInterfaceResults next;
    // isEmpty() tests this name, so it has to be non-empty for the results to count as loaded.
    next.openedPath = name;
    QXmlStreamReader xml(&device);
    QStringList path;
    QString text;
    QHash<QString, QString> leaves;
    QStringList chains;
    // Returns false so that a caller can report a fault, with the parser's current line, and leave
    // in one statement.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(name).arg(xml.lineNumber()).arg(reason);
        return false;
    };
    // ok is only ever lowered, so one test after several calls covers them all. A leaf that is
    // missing fails like one that is not a number.
    auto number = [&](const char* key, bool& ok) {
        bool converted = false;
        const double value = leaves.value(QLatin1String(key)).toDouble(&converted);
        ok = ok && converted;
        return value;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString element = xml.name().toString();
            if (path.isEmpty() && element != documentRoot)
                return fail(QStringLiteral("not an interface summary document (root element %1)").arg(element));
            // The pair's own values come before its residues.
            if (element == QLatin1String("residues") && path.endsWith(QLatin1String("interface"))
                && !next.pairRows.empty()) {
                // At this point leaves holds just the pair's own values. The first residue will
                // clear the map, so they have to be taken now.
                bool ok = true;
                sInterfacePairRow& pair = next.pairRows.back();
                pair.side1 = leaves.value(QStringLiteral("chain_1"));
                pair.side2 = leaves.value(QStringLiteral("chain_2"));
                pair.bsa1 = number("bsa_1", ok);
                pair.bsa2 = number("bsa_2", ok);
                pair.bsaTotal = number("bsa_total", ok);
                // Counts are read as double and cast, so a fraction is cut without an error: 3.7
                // becomes 3. The value -1 passes unchanged.
                pair.interfaceResidues1 = static_cast<int>(number("interface_residues_1", ok));
                pair.interfaceResidues2 = static_cast<int>(number("interface_residues_2", ok));
                pair.residueContacts = static_cast<int>(number("residue_contacts", ok));
                pair.ionicPairs = static_cast<int>(number("ionic_pairs", ok));
                pair.polarPairs = static_cast<int>(number("polar_pairs", ok));
                pair.hydrophobicPairs = static_cast<int>(number("hydrophobic_pairs", ok));
                if (!ok)
                    return fail(
                        QStringLiteral("a value of the pair %1-%2 is not a number").arg(pair.side1, pair.side2));
            }
            // A pair is an interface element of the list; a residue's interface flag is a leaf.
            const bool pairStart = element == QLatin1String("interface") && path.endsWith(QLatin1String("interfaces"));
            path << element;
            text.clear();
            if (pairStart)
                next.pairRows.emplace_back();
            // Without this, a leaf missing from one residue would silently take the value of the
            // residue before.
            if (pairStart || element == QLatin1String("residue"))
                leaves.clear();
        } else if (xml.isCharacters()) {
            // The parser may deliver one text in several pieces, so they are joined until the end
            // tag.
            text += xml.text();
        } else if (xml.isEndElement()) {
            const QString element = path.takeLast();
            const QString parent = path.isEmpty() ? QString() : path.last();
            bool ok = true;
            if (parent == documentRoot) {
                if (element == QLatin1String("pdb_id"))
                    next.structureId = text;
                else if (element == QLatin1String("partners"))
                    next.partnerText = text;
                else if (element == QLatin1String("interface_min_delta"))
                    next.minimumDelta = text.toDouble(&ok);
            } else if (parent == QLatin1String("chains") && element == QLatin1String("chain_id")) {
                chains << text;
            } else if (parent == QLatin1String("interface") || parent == QLatin1String("residue")) {
                // The residues element also ends here, as a child of interface, and leaves an
                // entry that nothing reads.
                leaves[element] = text;
            } else if (element == QLatin1String("residue") && !next.pairRows.empty()) {
                // At the end tag of a residue its leaves are complete, and the row goes to the
                // pair opened last.
                sInterfaceResidueRow row;
                row.chainId = leaves.value(QStringLiteral("chain_id"));
                row.residueId = leaves.value(QStringLiteral("residue_id"));
                row.residueName = leaves.value(QStringLiteral("residue_name"));
                row.partner = leaves.value(QStringLiteral("partner"));
                row.asaAlone = number("asa_alone", ok);
                row.asaWithPartner = number("asa_with_partner", ok);
                row.deltaAsa = number("delta_asa", ok);
                // Any other text, or no such leaf, reads as false and is not an error.
                row.interface = leaves.value(QStringLiteral("interface")) == QLatin1String("1");
                next.pairRows.back().residues.push_back(row);
            }
            // Residue values are converted when their element closes, so the message then names
            // residue and not the faulty leaf.
            if (!ok)
                return fail(QStringLiteral("%1 is not a number").arg(element));
        }
    }
    // atEnd() is also true after a parse error, so the loop may have stopped early.
    if (xml.hasError())
        return fail(xml.errorString());
    if (next.partnerText.isEmpty()) {
        next.bodyIds = chains;
    } else {
        const qsizetype colon = next.partnerText.indexOf(QLatin1Char(':'));
        // Partners "A,B:C" give the bodies "A,B" and "C", the form in which a pair holds a side of
        // several chains.
        next.bodyIds = QStringList { next.partnerText.left(colon), next.partnerText.mid(colon + 1) };
    }
    // Chains named only by the pairs (a document without its chain list) join at the end.
    for (const sInterfacePairRow& pair : next.pairRows) {
        for (const QString& side : { pair.side1, pair.side2 }) {
            // With the bodies A and B, a pair B-C adds only C.
            if (!next.bodyIds.contains(side))
                next.bodyIds << side;
        }
    }
    *this = std::move(next);
    return true;
}

int cInterfaceResults::pairIndex(const QString& body1, const QString& body2) const
{
    for (std::size_t p = 0; p < pairRows.size(); ++p) {
        const sInterfacePairRow& pair = pairRows[p];
        // A pair stored as A-B is also found when asked for as B, A. The row is not turned round,
        // so the caller has to compare side1 to know which body the values of side 1 belong to.
        if ((pair.side1 == body1 && pair.side2 == body2) || (pair.side1 == body2 && pair.side2 == body1))
            return static_cast<int>(p);
    }
    return -1;
}
