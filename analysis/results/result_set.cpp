// SPDX-License-Identifier: GPL-3.0-or-later
// Reading result documents back with QXmlStreamReader: every leaf is taken by its path below
// the root, so the reader follows the writers' element tables and ignores what it does not show.
#include "result_set.h"

#include "document_elements.h"
#include "result_plan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

// Element names joined by "/", as a path below the root or below a residue.
QString elementPath(std::initializer_list<const char*> elements)
{
    QStringList parts;
    for (const char* element : elements)
        parts << QLatin1String(element);
    // No slash at either end: a and b give "a/b", a single element just its name. read() builds
    // its key in the same form, so the two can be compared as strings.
    return parts.join(QLatin1Char('/'));
}

// The values a residue element of a structure document holds, by their path below "residue".
struct sStructureLeaf {
    QString path;
    eResultAttribute attribute;
};
// Made when a document is first read back, not at every start of a program that links this.
const std::array<sStructureLeaf, 5>& structureLeaves()
{
    // The paths start below the residue element, because read() cuts the residue prefix off before
    // it stores a leaf.
    static const std::array<sStructureLeaf, 5> leaves { {
        { elementPath({ asaElement, totalElement }), eResultAttribute::asaTotal },
        { elementPath({ relativeAsaElement, totalElement }), eResultAttribute::relativeAsaTotal },
        { elementPath({ depthIndexElement, averageElement }), eResultAttribute::depthIndexAverage },
        { elementPath({ protrusionIndexElement, averageElement }), eResultAttribute::protrusionIndexAverage },
        { elementPath({ hydrophobicityElement }), eResultAttribute::hydrophobicity },
    } };
    return leaves;
}

// The writers mark a value that was not computed as −1; areas and indices are never negative.
// A hydrophobicity of −1 is a real value of a scale.
// The documents write -1 for every value that is not defined, hydrophobicity included (a residue
// off the scale or of no standard kind); a scale's own -1 reads as undefined too.
bool marksUndefined(eResultAttribute, double number) { return number == -1.0; }

// The writers' number forms: general notation in the C locale, "inf", "nan" and "-nan".
bool parseNumber(const QString& text, double& number)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("inf") || trimmed == QLatin1String("+inf")) {
        number = std::numeric_limits<double>::infinity();
        return true;
    }
    if (trimmed == QLatin1String("-inf")) {
        number = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (trimmed == QLatin1String("nan") || trimmed == QLatin1String("-nan")) {
        number = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    bool ok = false;
    // The C locale fixes the decimal point whatever the user's locale is. Empty or malformed text
    // clears ok, and read() then refuses the document.
    number = QLocale::c().toDouble(trimmed, &ok);
    return ok;
}

QString residueKey(const QString& chainId, const QString& residueId, int occurrence)
{
    // The separator keeps the parts apart: chain "A" with id "11" and chain "A1" with id "1" would
    // otherwise both begin with "A11".
    return chainId + QChar(0x1f) + residueId + QChar(0x1f) + QString::number(occurrence);
}

// Where a document went wrong: "name: line n: what".
QString faultText(const QString& name, qint64 line, const QString& what)
{
    return QStringLiteral("%1: line %2: %3").arg(name).arg(line).arg(what);
}

// The bytes of a document handed to the parser at a time.
constexpr qint64 chunkBytes = 1 << 16;

// Watches the raw bytes for a run without markup longer than the text limit (a text node, a
// comment or an attribute value), which the parser would otherwise gather whole before it
// reports anything, and counts the lines so that the run's first line can be named.
class cTextRunWatch {
public:
    // False when the run that goes on in these bytes has passed the limit.
    bool admit(const char* bytes, qint64 size)
    {
        // The counters carry over between calls, so a run that crosses from one chunk into the
        // next is still measured whole. A run of exactly maxTextBytes passes; one byte more is
        // refused.
        for (qint64 i = 0; i < size; ++i) {
            const char c = bytes[i];
            if (c == '<' || c == '>') {
                run = 0;
                runLine = line;
            } else if (++run > cResultSet::maxTextBytes) {
                return false;
            }
            // Counted after the markup test, so a run that starts behind a '>' at the end of a
            // line is reported on the line of that '>'.
            if (c == '\n')
                ++line;
        }
        return true;
    }
    qint64 runStartLine() const { return runLine; }

private:
    qint64 run = 0;
    qint64 line = 1;
    qint64 runLine = 1;
};

} // namespace

QString resultAttributeName(eResultAttribute attribute)
{
    switch (attribute) {
    case eResultAttribute::asaTotal:
        return QStringLiteral("Total ASA");
    case eResultAttribute::relativeAsaTotal:
        return QStringLiteral("Relative ASA");
    case eResultAttribute::depthIndexAverage:
        return QStringLiteral("DPX average");
    case eResultAttribute::protrusionIndexAverage:
        return QStringLiteral("CX average");
    case eResultAttribute::hydrophobicity:
        return QStringLiteral("Hydrophobicity");
    case eResultAttribute::contactCount:
        return QStringLiteral("Contacts");
    case eResultAttribute::bindingStatus:
        return QStringLiteral("Binding");
    }
    return {};
}

QString resultAttributeUnit(eResultAttribute attribute)
{
    switch (attribute) {
    case eResultAttribute::asaTotal:
        return QStringLiteral("Å²");
    case eResultAttribute::relativeAsaTotal:
        return QStringLiteral("%");
    case eResultAttribute::depthIndexAverage:
        return QStringLiteral("Å");
    // An empty unit tells columnTitle to leave out the parentheses.
    default:
        return {};
    }
}

bool resultAttributeHasModes(eResultAttribute attribute)
{
    // An attribute not named here counts as having modes. A new one without them has to be added,
    // or hasAttribute would look for it in modeAttributes.
    return attribute != eResultAttribute::contactCount && attribute != eResultAttribute::bindingStatus;
}

QString resultModeName(eResultMode mode)
{
    return mode == eResultMode::bound ? QStringLiteral("bound") : QStringLiteral("unbound");
}

QString cResultSet::commonPrefix(const QString& path)
{
    for (const QString& suffix : resultDocumentSuffixes()) {
        // A path that is nothing but a suffix is passed over, because an empty prefix is what
        // tells load() that the path has no companions.
        if (path.endsWith(suffix) && path.size() > suffix.size())
            return path.left(path.size() - suffix.size());
    }
    return {};
}

// Reads the documents that share the path's prefix into a fresh set and moves it into place at the
// end. A fault in the opened document ends the load with this set unchanged; a fault in a
// companion becomes a warning, and the load goes on without that document.
bool cResultSet::load(const QString& path, QString* error)
{
    cResultSet next;
    // The companions' paths are built from this absolute path, so plain string comparison
    // recognises the opened document among them.
    next.openedPath = QFileInfo(path).absoluteFilePath();
    QStringList paths;
    const QString prefix = commonPrefix(next.openedPath);
    if (prefix.isEmpty()) {
        paths << next.openedPath;
    } else {
        // The structure's documents in a fixed order, so that the residue order does not
        // depend on which of them was opened.
        for (const QString& suffix : resultDocumentSuffixes()) {
            // The opened path is listed even when there is no such file, so that opening it fails
            // with an error instead of the companions being loaded alone.
            if (prefix + suffix == next.openedPath || QFileInfo(prefix + suffix).isFile())
                paths << prefix + suffix;
        }
    }
    for (const QString& documentPath : paths) {
        const bool opened = documentPath == next.openedPath;
        QString fault;
        QFile file(documentPath);
        bool read = false;
        if (!file.open(QIODevice::ReadOnly))
            fault = QStringLiteral("Could not open result file %1: %2").arg(documentPath, file.errorString());
        else
            read = next.read(file, documentPath, &fault);
        if (read)
            continue;
        if (opened) {
            if (error)
                *error = fault;
            return false;
        }
        next.readWarnings << fault;
    }
    // Needs the attribute flags and binding marks of all the documents, so it has to run after the
    // last one is read.
    next.finish();
    *this = std::move(next);
    return true;
}

// Start elements extend key, characters gather in text, and an end element either stores its text
// as a leaf or, at the end of a residue or contact, turns the gathered leaves into a row. An
// element whose path matches nothing is passed over.
bool cResultSet::read(QIODevice& device, const QString& name, QString* error)
{
    // Read into a copy, so that a fault half-way leaves this set as it was.
    cResultSet next = *this;
    QXmlStreamReader xml;
    // The element path below the root, joined by "/", and its length before each open element:
    // an element costs the length of its own name, whatever the depth.
    QString key;
    // One entry per open element, the root included with length 0, so an empty stack means that
    // the parser is outside the root.
    std::vector<qsizetype> keyLengths;
    QString text;
    eResultDocumentKind kind = eResultDocumentKind::structure;
    eResultMode mode = eResultMode::bound;
    bool modeKnown = false;
    QString chainId;
    QString pdbId;
    // The leaves of the element being read (a residue, a contact, a binding residue).
    QHash<QString, QString> leaves;
    // Counted afresh for each document: the second residue with chain A and id 10 gets occurrence
    // 1 in the bound and in the unbound document, and so both write to the same row.
    QHash<QString, int> occurrences;
    auto failAt = [&](qint64 line, const QString& what) {
        if (error)
            *error = faultText(name, line, what);
        return false;
    };
    auto fail = [&](const QString& what) { return failAt(xml.lineNumber(), what); };
    auto occurrence = [&](const QString& chain, const QString& residueId) {
        // The value before the increment is returned, so the first sight of a pair gives 0 and the
        // next one 1.
        return occurrences[chain + QChar(0x1f) + residueId]++;
    };

    // A sequential device cannot tell its size beforehand; for it the running total in bytesRead
    // makes the same test chunk by chunk. The shift by 20 turns bytes into MiB for the message.
    if (!device.isSequential() && device.size() > maxDocumentBytes)
        return failAt(1,
            QStringLiteral("the document is larger than %1 MiB, the most a result document may hold")
                .arg(maxDocumentBytes >> 20));
    cTextRunWatch runs;
    QByteArray chunk;
    qint64 bytesRead = 0;
    bool deviceEnded = false;
    bool rootClosed = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            // Fed chunk by chunk, the parser waits for more at every end of what it has.
            if (deviceEnded) {
                if (rootClosed)
                    break;
                return fail(xml.errorString());
            }
            chunk = device.read(chunkBytes);
            if (chunk.isEmpty()) {
                // The parser gets one more turn after the end of the device. If it still asks for
                // data, the document is complete when the root is closed and cut short otherwise;
                // an empty device ends as cut short.
                deviceEnded = true;
                continue;
            }
            bytesRead += chunk.size();
            if (bytesRead > maxDocumentBytes)
                return fail(QStringLiteral("the document is larger than %1 MiB, the most a result document may hold")
                                .arg(maxDocumentBytes >> 20));
            // Comes before addData, so the chunk that takes a run over the limit is not handed to
            // the parser.
            if (!runs.admit(chunk.constData(), chunk.size()))
                return failAt(runs.runStartLine(),
                    QStringLiteral("a text of more than %1 MiB, longer than any value of a result document")
                        .arg(maxTextBytes >> 20));
            xml.addData(chunk);
            continue;
        }
        // Leaves the loop for a proper end and for broken markup alike; the error test after the
        // loop tells them apart.
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            const QStringView element = xml.name();
            // With no element open this is the root. Its name sets the kind, which decides how the
            // elements below are read, and it adds nothing to key.
            if (keyLengths.empty()) {
                if (element == QLatin1String(structureRootElement))
                    kind = eResultDocumentKind::structure;
                else if (element == QLatin1String(contactsRootElement))
                    kind = eResultDocumentKind::contacts;
                else if (element == QLatin1String(bindingResiduesRootElement))
                    kind = eResultDocumentKind::bindingResidues;
                else if (element == QLatin1String(bindingStatusRootElement))
                    kind = eResultDocumentKind::bindingStatus;
                else
                    return fail(QStringLiteral("<%1> is not the root of a structure or interaction result document")
                                    .arg(element));
                keyLengths.push_back(0);
            } else {
                // The root counts as well, so no more than maxElementDepth elements are open at
                // once.
                if (static_cast<qsizetype>(keyLengths.size()) >= maxElementDepth)
                    return fail(QStringLiteral("elements nested more than %1 deep, deeper than any result document")
                                    .arg(maxElementDepth));
                // The length before the element is what its end cuts back to: opening c under
                // "a/b" stores 3 and gives "a/b/c", and closing it truncates to 3 characters
                // again.
                keyLengths.push_back(key.size());
                if (!key.isEmpty())
                    key += QLatin1Char('/');
                key += element;
            }
            // Drops what stood before a child, such as the indentation inside its parent, so that
            // a leaf's value holds its own characters alone.
            text.clear();
            continue;
        }
        if (token == QXmlStreamReader::Characters) {
            // One text can arrive in several tokens, for instance when it crosses a chunk
            // boundary, so it is appended and not assigned.
            text += xml.text();
            continue;
        }
        if (token != QXmlStreamReader::EndElement)
            continue;

        // `key` is the element's path below the root until it is cut back below.
        const QString value = text.trimmed();
        text.clear();
        // Tested ahead of the split by kind, so an interaction document can supply the structure's
        // id too.
        if (key == QLatin1String(pdbIdElement)) {
            pdbId = value;
        } else if (kind == eResultDocumentKind::structure) {
            static const QString residuePath
                = elementPath({ chainsElement, chainElement, residuesElement, residueElement });
            // With the slash the prefix matches what lies below a residue but not the residue's
            // own end, which has its own branch.
            static const QString residuePrefix = residuePath + QLatin1Char('/');
            static const QString chainIdPath = elementPath({ chainsElement, chainElement, serialIdElement });
            if (key == QLatin1String(analysisTypeElement)) {
                if (value != QLatin1String("bound") && value != QLatin1String("unbound"))
                    return fail(QStringLiteral("unknown analysis type \"%1\"").arg(value));
                mode = value == QLatin1String("bound") ? eResultMode::bound : eResultMode::unbound;
                modeKnown = true;
            } else if (key == chainIdPath) {
                // Stays in force until another chain id replaces it, so a chain has to state its
                // id before its residues.
                chainId = value;
            } else if (key.startsWith(residuePrefix)) {
                leaves.insert(key.mid(residuePrefix.size()), value);
            } else if (key == residuePath) {
                // The mode picks the slots that the values go into, so a residue cannot be stored
                // before it is known.
                if (!modeKnown)
                    return fail(QStringLiteral("residues before the analysis type"));
                const QString residueId = leaves.value(QLatin1String(serialIdElement));
                // Gives the row an earlier document made for this residue or adds one. The name is
                // used just when the row is new.
                sResultResidue& residue = next.residue(chainId, residueId,
                    leaves.value(QLatin1String(residueNameElement)), occurrence(chainId, residueId));
                const int modeIndex = static_cast<int>(mode);
                for (const sStructureLeaf& leaf : structureLeaves()) {
                    const auto found = leaves.constFind(leaf.path);
                    if (found == leaves.constEnd())
                        continue;
                    double number = 0;
                    if (!parseNumber(*found, number))
                        return fail(QStringLiteral("\"%1\" is not a number").arg(*found));
                    const int attributeIndex = static_cast<int>(leaf.attribute);
                    // Set for a leaf that is present even if its number is undefined, so a column
                    // can exist without a defined value in it. An absent leaf leaves the flags and
                    // the slot alone.
                    next.attributes[attributeIndex] = true;
                    next.modeAttributes[modeIndex][attributeIndex] = true;
                    sResultValue& slot = residue.values[modeIndex][attributeIndex];
                    if (marksUndefined(leaf.attribute, number)) {
                        // Reset instead of skipped, so that a value already in the slot does not
                        // survive.
                        slot = sResultValue {};
                    } else {
                        // The number serves sorting and comparison, the text keeps the document's
                        // digits: "0.50" sorts as 0.5 and is still shown as "0.50".
                        slot.number = number;
                        slot.text = *found;
                    }
                }
                // The next residue may lack some of these leaves and would otherwise take over
                // this one's values.
                leaves.clear();
            } else if (key == QLatin1String(chainsElement) && modeKnown) {
                // Set at the end of the chains element and not per residue, so a document whose
                // chains are empty still counts for its mode.
                next.modes[static_cast<int>(mode)] = true;
            }
        } else {
            // The three interaction documents: one element per contact or residue, with leaves.
            static const QStringList itemKeys { elementPath({ contactsElement, contactElement }),
                elementPath({ bindingResiduesElement, bindingResidueElement }),
                elementPath({ residuesElement, residueElement }) };
            // Picks the path by the number of the kind: structure has to be 0 and the three
            // interaction kinds have to follow in the order of itemKeys.
            const QString itemKey = itemKeys.at(static_cast<int>(kind) - 1);
            if (key.startsWith(itemKey + QLatin1Char('/'))) {
                leaves.insert(key.mid(itemKey.size() + 1), value);
            } else if (key == itemKey) {
                next.interaction = true;
                if (kind == eResultDocumentKind::contacts) {
                    const QString chain = leaves.value(QLatin1String(firstChainIdElement));
                    sResultResidue& residue = next.residue(chain, leaves.value(QLatin1String(firstResidueIdElement)),
                        leaves.value(QLatin1String(firstResidueNameElement)));
                    // The row is looked up without an occurrence number, so a residue that comes
                    // first in three contacts has one row with a count of 3. The cell itself is
                    // filled in finish().
                    ++residue.contactCount;
                    residue.binding = true;
                } else {
                    const QString chain = leaves.value(QLatin1String(chainIdElement));
                    const QString residueId = leaves.value(QLatin1String(residueIdElement));
                    sResultResidue& residue = next.residue(chain, residueId,
                        leaves.value(QLatin1String(interactionResidueNameElement)), occurrence(chain, residueId));
                    // A list of binding residues needs no status, since being listed already says
                    // it; a status document has to give 1 or 0 for each residue.
                    const QString status = kind == eResultDocumentKind::bindingResidues
                        ? QStringLiteral("1")
                        : leaves.value(QLatin1String(bindingStatusElement));
                    if (status != QLatin1String("1") && status != QLatin1String("0"))
                        return fail(QStringLiteral("binding status \"%1\" is neither 1 nor 0").arg(status));
                    // Once set, the mark stays: a residue that one document lists as binding
                    // remains so when another gives it 0.
                    residue.binding = residue.binding || status == QLatin1String("1");
                    sResultValue& slot = residue.values[0][static_cast<int>(eResultAttribute::bindingStatus)];
                    slot.text = residue.binding ? QStringLiteral("1") : QStringLiteral("0");
                    slot.number = residue.binding ? 1 : 0;
                }
                leaves.clear();
            } else if (key == QLatin1String(contactsElement)) {
                // Runs at the end of the list itself, so a document without a single contact still
                // makes both attributes available and finish() can write zeros.
                next.interaction = true;
                next.attributes[static_cast<int>(eResultAttribute::contactCount)] = true;
                next.attributes[static_cast<int>(eResultAttribute::bindingStatus)] = true;
            } else if (key == itemKey.section(QLatin1Char('/'), 0, 0)) {
                // For the other two kinds the first part of itemKey is the list element. An empty
                // list counts here too, which gives the residues a binding status of 0 instead of
                // none.
                next.interaction = true;
                next.attributes[static_cast<int>(eResultAttribute::bindingStatus)] = true;
            }
        }
        // Comes after the branches, which still need the full path. Popping the root's entry
        // empties the stack, and that marks the root as closed.
        key.truncate(keyLengths.back());
        keyLengths.pop_back();
        rootClosed = keyLengths.empty();
    }
    // Once the root is closed, a premature end just means that the parser would have taken more
    // input; any other error still refuses the document.
    if (xml.hasError() && !(rootClosed && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError))
        return fail(xml.errorString());
    // Catches a structure document without residues, for which the test at a residue's end does
    // not run.
    if (kind == eResultDocumentKind::structure && !modeKnown)
        return fail(QStringLiteral("the document has no analysis type"));
    // The first document with an id names the set, and later ones do not replace it.
    if (next.structureId.isEmpty())
        next.structureId = pdbId;
    next.documentFiles << name;
    *this = std::move(next);
    return true;
}

void cResultSet::finish()
{
    // Residues that no interaction document lists as binding are not binding; the contact
    // count is zero where there is a contacts document and no contact.
    const bool contacts = hasAttribute(eResultAttribute::contactCount);
    const bool binding = hasAttribute(eResultAttribute::bindingStatus);
    for (sResultResidue& residue : residueList) {
        if (contacts) {
            // Index 0 is where attributes without modes keep their value, here as in read().
            sResultValue& slot = residue.values[0][static_cast<int>(eResultAttribute::contactCount)];
            slot.number = residue.contactCount;
            slot.text = QString::number(residue.contactCount);
        }
        if (binding) {
            // Written again from the mark, because a later document can change it: a residue with
            // status 0 that also comes first in a contact ends as 1.
            sResultValue& slot = residue.values[0][static_cast<int>(eResultAttribute::bindingStatus)];
            slot.number = residue.binding ? 1 : 0;
            slot.text = residue.binding ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
}

// Finds or adds the row for chain, id and occurrence, which is how documents of both modes and the
// interaction documents meet on one residue. Callers finish with the reference before they ask for
// another, since adding a row may move the list.
sResultResidue& cResultSet::residue(
    const QString& chainId, const QString& residueId, const QString& residueName, int occurrence)
{
    const QString key = residueKey(chainId, residueId, occurrence);
    const auto found = residueRows.constFind(key);
    if (found != residueRows.constEnd())
        return residueList[*found];
    // The new row's index is the size before the append, so the key has to go in first.
    residueRows.insert(key, residueList.size());
    sResultResidue& added = residueList.emplace_back();
    added.chainId = chainId;
    added.residueId = residueId;
    added.residueName = residueName;
    return added;
}

bool cResultSet::hasAttribute(eResultAttribute attribute, eResultMode mode) const
{
    // Attributes without modes answer for bound alone, which keeps setResults from giving them a
    // second column.
    if (!resultAttributeHasModes(attribute))
        return mode == eResultMode::bound && hasAttribute(attribute);
    return modeAttributes[static_cast<int>(mode)][static_cast<int>(attribute)];
}

std::vector<eResultAttribute> cResultSet::availableAttributes() const
{
    std::vector<eResultAttribute> available;
    // Goes by the numeric order of the enum, which thereby sets the order of the table's value
    // columns.
    for (int index = 0; index < resultAttributeCount; ++index) {
        if (attributes[index])
            available.push_back(static_cast<eResultAttribute>(index));
    }
    return available;
}

QStringList cResultSet::chains() const
{
    QStringList ids;
    for (const sResultResidue& residue : residueList) {
        // Rows of a chain mostly follow each other, so comparing with the last id saves a search.
        // The full search catches a chain that comes up again later, and the ids keep the order of
        // first appearance.
        if (ids.isEmpty() || ids.last() != residue.chainId) {
            if (!ids.contains(residue.chainId))
                ids << residue.chainId;
        }
    }
    return ids;
}

// A binding mark decides at once. Otherwise the total areas decide if both modes have them, and
// the relative areas are asked just when they do not.
bool cResultSet::isInterface(const sResultResidue& residue) const
{
    if (residue.binding)
        return true;
    // Documents written without areas still hold the relative areas, which change with them.
    for (const eResultAttribute attribute : { eResultAttribute::asaTotal, eResultAttribute::relativeAsaTotal }) {
        if (!hasAttribute(attribute, eResultMode::bound) || !hasAttribute(attribute, eResultMode::unbound))
            continue;
        const sResultValue& bound = residue.value(attribute, eResultMode::bound);
        const sResultValue& unbound = residue.value(attribute, eResultMode::unbound);
        // An undefined total area ends the test with no; the relative areas are not tried in its
        // place.
        if (!bound.defined() || !unbound.defined())
            return false;
        // Strictly more than interfaceMinDelta has to be lost on binding. An area that grows gives
        // a negative difference, which stays below a threshold of zero or more.
        if (attribute == eResultAttribute::asaTotal)
            return unbound.number - bound.number > interfaceMinDelta;
        return bound.number != unbound.number;
    }
    return false;
}

double cResultSet::asaChange(const sResultResidue& residue) const
{
    const sResultValue& bound = residue.value(eResultAttribute::asaTotal, eResultMode::bound);
    const sResultValue& unbound = residue.value(eResultAttribute::asaTotal, eResultMode::unbound);
    // NaN stands for an unknown change, and data() shows it as a blank cell. With 50 unbound and
    // 30.5 bound the result is 19.5, so area lost on binding is positive.
    if (!bound.defined() || !unbound.defined())
        return std::nan("");
    return unbound.number - bound.number;
}

// Indexes the folder's names by base name and suffix, then asks for the inputs from last to first.
// The first input with a document wins, even if an earlier input has a later stamp; an empty
// string means that none has one.
QString cResultSet::latestDocument(
    const QString& folder, const QStringList& inputs, const QStringList& suffixes, const QDateTime& since)
{
    // base name -> per suffix, the newest name; one listing of the folder for every input.
    QHash<QString, QStringList> newest;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        for (qsizetype suffixIndex = 0; suffixIndex < suffixes.size(); ++suffixIndex) {
            const QString& suffix = suffixes.at(suffixIndex);
            constexpr qsizetype stampLength = 12;
            // A name is base, underscore, twelve digits, suffix. For "ab_123456789012.x" and
            // suffix ".x" this is 17 - 2 - 12 = 3, so the underscore is at 2 and the base is "ab".
            // A start below 2 leaves no room for a base of one character.
            const qsizetype stampStart = name.size() - suffix.size() - stampLength;
            if (!name.endsWith(suffix) || stampStart < 2 || name.at(stampStart - 1) != QLatin1Char('_'))
                continue;
            const QString stamp = name.mid(stampStart, stampLength);
            if (!std::all_of(stamp.cbegin(), stamp.cend(), [](QChar c) { return c.isDigit(); }))
                continue;
            // A file changed exactly at the given time still counts.
            if (entry.lastModified() < since)
                continue;
            QStringList& best = newest[name.left(stampStart - 1)];
            // A new entry starts as an empty list and needs a place per suffix before it is
            // indexed; for a known base name the size stays as it is.
            best.resize(suffixes.size());
            // Equal lengths: the later stamp sorts last.
            if (best[suffixIndex].isEmpty() || best[suffixIndex] < name)
                best[suffixIndex] = name;
        }
    }
    for (auto input = inputs.crbegin(); input != inputs.crend(); ++input) {
        const auto found = newest.constFind(resultBaseName(*input));
        if (found == newest.constEnd())
            continue;
        // The names stand in the order of suffixes, so an earlier suffix is preferred to a later
        // one whatever their stamps are.
        for (const QString& name : *found) {
            if (!name.isEmpty())
                return QDir(folder).filePath(name);
        }
    }
    return {};
}
