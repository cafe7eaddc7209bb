// SPDX-License-Identifier: GPL-3.0-or-later
// The mmCIF reader. The text is tokenised as it streams in; the values of the categories the
// reader uses are kept, those of every other category are passed over as they come. An atom_site
// row is kept as its used cells, packed one after another in one byte buffer, so memory grows
// with the rows and not with the file.
#include "mmcif_reader.h"

#include "cif_tokenizer.h"
#include "pdb_peptide.h"
#include "string_operation.h"
#include "structure_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The atom_site columns the reader uses, in the order of atomSiteItems.
enum eColumn : int {
    COLUMN_X,
    COLUMN_Y,
    COLUMN_Z,
    COLUMN_GROUP,
    COLUMN_ID,
    COLUMN_ELEMENT,
    COLUMN_AUTH_ATOM,
    COLUMN_LABEL_ATOM,
    COLUMN_ALTLOC,
    COLUMN_AUTH_COMP,
    COLUMN_LABEL_COMP,
    COLUMN_AUTH_ASYM,
    COLUMN_LABEL_ASYM,
    COLUMN_AUTH_SEQ,
    COLUMN_LABEL_SEQ,
    COLUMN_LABEL_ENTITY,
    COLUMN_INSERTION,
    // Kept as the model's place in the list of models rather than as text.
    COLUMN_MODEL,
    COLUMN_COUNT
};
constexpr int packedColumns = COLUMN_MODEL;

constexpr std::array<std::string_view, COLUMN_COUNT> atomSiteItems
    = { "Cartn_x", "Cartn_y", "Cartn_z", "group_PDB", "id", "type_symbol", "auth_atom_id", "label_atom_id",
          "label_alt_id", "auth_comp_id", "label_comp_id", "auth_asym_id", "label_asym_id", "auth_seq_id",
          "label_seq_id", "label_entity_id", "pdbx_PDB_ins_code", "pdbx_PDB_model_num" };

// The categories whose values the reader keeps; every other one is read past.
enum class eCategory { other, atomSite, entry, modifiedResidue };
struct sCategoryName {
    std::string_view prefix; // the tag up to and with its point
    eCategory category;
};
constexpr std::array<sCategoryName, 3> readCategories = { {
    { "_atom_site.", eCategory::atomSite },
    { "_entry.", eCategory::entry },
    { "_pdbx_struct_mod_residue.", eCategory::modifiedResidue },
} };

// The columns of _pdbx_struct_mod_residue that name a modified residue and its standard parent.
enum eModifiedColumn : int { MODIFIED_AUTH_COMP, MODIFIED_LABEL_COMP, MODIFIED_PARENT, MODIFIED_COUNT };
constexpr std::array<std::string_view, MODIFIED_COUNT> modifiedResidueItems = { "_pdbx_struct_mod_residue.auth_comp_id",
    "_pdbx_struct_mod_residue.label_comp_id", "_pdbx_struct_mod_residue.parent_comp_id" };

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && caseInvarCompare(a, b) == 0;
}

eCategory categoryOf(std::string_view tag)
{
    for (const sCategoryName& name : readCategories) {
        if (tag.size() > name.prefix.size() && equalsIgnoringCase(tag.substr(0, name.prefix.size()), name.prefix))
            return name.category;
    }
    return eCategory::other;
}

// The atom_site column of a tag, -1 for a column the reader does not use.
int atomSiteColumn(std::string_view tag)
{
    tag.remove_prefix(readCategories[0].prefix.size());
    for (std::size_t column = 0; column < atomSiteItems.size(); ++column) {
        if (equalsIgnoringCase(tag, atomSiteItems[column]))
            return static_cast<int>(column);
    }
    return -1;
}

std::string_view trimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A number as CIF writes it: a plain decimal, or with an exponent, and an optional standard
// uncertainty in brackets that is dropped ("12.345(6)"). Plain decimals go through the same
// routine as the PDB reader's columns, so a twin entry gets the same doubles.
eNumberRead readCifNumber(std::string_view text, double& value)
{
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open == std::string_view::npos)
            return eNumberRead::malformed;
        text = text.substr(0, open);
        if (text.empty())
            return eNumberRead::malformed;
    }
    return readGeneralNumber(text, value);
}

void appendCount(std::string& bytes, std::uint64_t count)
{
    while (count >= 0x80) {
        bytes.push_back(static_cast<char>((count & 0x7F) | 0x80));
        count >>= 7;
    }
    bytes.push_back(static_cast<char>(count));
}

std::uint64_t takeCount(const char*& bytes)
{
    std::uint64_t count = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*bytes++);
        count |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return count;
    }
}

// A stream over text that stays where it is.
class cViewBuffer : public std::streambuf {
public:
    explicit cViewBuffer(std::string_view text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

} // namespace

struct cMmcifFile::sContent {
    std::string entryId;
    std::size_t blocks = 0;
    std::string blockName;

    // The atom_site table, once read.
    bool atomSiteRead = false;
    std::array<bool, COLUMN_COUNT> hasColumn {};
    // Per row: where its cells start in `cells`, its first line, its model.
    std::vector<std::uint64_t> rowStart;
    std::vector<unsigned> rowLine;
    std::vector<std::uint32_t> rowModel;
    // Per packed column of each row: the line offset from the row's first line and the length,
    // then the text.
    std::string cells;
    std::vector<std::string> models;
    // Modified residues and their parents as the _pdbx_struct_mod_residue table names them, in
    // whichever place of the file it stands; per row the three cells of modifiedResidueItems.
    std::vector<std::array<std::string, MODIFIED_COUNT>> modifiedResidues;

    // A cell of one row as it is read, and where the table started.
    struct sRowCell {
        std::string text;
        unsigned line = 0;
    };
    std::array<sRowCell, COLUMN_COUNT> row;
    unsigned tableLine = 0;
    std::unordered_map<std::string, std::uint32_t> modelIndex;

    struct sUnpackedRow {
        std::array<std::string_view, packedColumns> text;
        std::array<unsigned, packedColumns> line;
    };

    void unpack(std::size_t rowIndex, sUnpackedRow& unpacked) const
    {
        const char* bytes = cells.data() + rowStart[rowIndex];
        for (int column = 0; column < packedColumns; ++column) {
            unpacked.line[column] = rowLine[rowIndex] + static_cast<unsigned>(takeCount(bytes));
            const auto length = static_cast<std::size_t>(takeCount(bytes));
            unpacked.text[column] = std::string_view(bytes, length);
            bytes += length;
        }
    }

    void setCell(int column, const sCifToken& token)
    {
        sRowCell& cell = row[static_cast<std::size_t>(column)];
        cell.text = token.null ? std::string_view() : trimmedBlanks(token.text);
        cell.line = token.line;
    }

    // Packs the row read so far; false, with the line, for an id that holds a control character
    // (a line feed in a text field would split the rows of every table written from it).
    bool closeRow(sStructureReadError& error)
    {
        unsigned firstLine = 0;
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const sRowCell& cell = row[static_cast<std::size_t>(column)];
            if (!hasColumn[static_cast<std::size_t>(column)])
                continue;
            if (firstLine == 0 || cell.line < firstLine)
                firstLine = cell.line;
            if (column <= COLUMN_Z)
                continue;
            for (const char c : cell.text) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    error.line = cell.line;
                    error.message = "_atom_site." + std::string(atomSiteItems[static_cast<std::size_t>(column)]) + " `"
                        + quotedExcerpt(cell.text) + "` holds a control character";
                    return false;
                }
            }
        }
        std::uint32_t model = 0;
        if (hasColumn[COLUMN_MODEL]) {
            const std::string& number = row[COLUMN_MODEL].text;
            if (models.empty() || models[rowModel.back()] != number) {
                const auto [known, inserted]
                    = modelIndex.try_emplace(number, static_cast<std::uint32_t>(models.size()));
                if (inserted)
                    models.push_back(number);
                model = known->second;
            } else {
                model = rowModel.back();
            }
        } else if (models.empty()) {
            models.emplace_back("1");
        }
        rowStart.push_back(cells.size());
        rowLine.push_back(firstLine);
        rowModel.push_back(model);
        for (int column = 0; column < packedColumns; ++column) {
            sRowCell& cell = row[static_cast<std::size_t>(column)];
            appendCount(cells, cell.line >= firstLine ? cell.line - firstLine : 0);
            appendCount(cells, cell.text.size());
            cells += cell.text;
            cell.text.clear();
            cell.line = 0;
        }
        row[COLUMN_MODEL].text.clear();
        return true;
    }

    // The columns a table needs, checked once it is read.
    bool closeTable(sStructureReadError& error)
    {
        atomSiteRead = true;
        modelIndex = {};
        if (!hasColumn[COLUMN_X] || !hasColumn[COLUMN_Y] || !hasColumn[COLUMN_Z]) {
            error.line = tableLine;
            error.message = "the atom_site table has no Cartn_x, Cartn_y or Cartn_z column";
            return false;
        }
        const bool hasAtomName = hasColumn[COLUMN_AUTH_ATOM] || hasColumn[COLUMN_LABEL_ATOM];
        const bool hasResidueName = hasColumn[COLUMN_AUTH_COMP] || hasColumn[COLUMN_LABEL_COMP];
        const bool hasResidueNumber = hasColumn[COLUMN_AUTH_SEQ] || hasColumn[COLUMN_LABEL_SEQ];
        if (!hasAtomName || !hasResidueName || !hasResidueNumber) {
            error.line = tableLine;
            error.message = "the atom_site table has no atom names, residue names or residue numbers";
            return false;
        }
        return true;
    }
};

namespace {

// Reads the tokens of a text into the content: blocks, frames, single items and loops.
class cMmcifParse {
public:
    cMmcifParse(std::istream& input, cMmcifFile::sContent& content, sStructureReadError& error)
        : tokens(input)
        , c(content)
        , error(error)
    {
    }

    bool run()
    {
        for (;;) {
            if (!next())
                return false;
            switch (token.kind) {
            case eCifToken::end:
                return closeBlock();
            case eCifToken::dataBlock:
                if (!closeBlock())
                    return false;
                ++c.blocks;
                blockName = std::string(token.text);
                inFrame = false;
                break;
            case eCifToken::globalBlock:
                return fail(token.line, "global_ opens a global block, which CIF files do not have");
            case eCifToken::stop:
                return fail(token.line, "stop_ is a reserved word of CIF");
            case eCifToken::saveFrame:
                if (c.blocks == 0)
                    return fail(token.line, "save_ before the first data_ block");
                inFrame = !token.text.empty();
                break;
            case eCifToken::value:
                return fail(token.line, "the value `" + quotedExcerpt(token.text) + "` has no tag");
            case eCifToken::tag:
                if (!readItem())
                    return false;
                break;
            case eCifToken::loop:
                if (!readLoop())
                    return false;
                break;
            }
        }
    }

private:
    bool next()
    {
        if (pending) {
            pending = false;
            return true;
        }
        unsigned line = 0;
        std::string reason;
        if (tokens.next(token, reason, line))
            return true;
        return fail(line, reason);
    }

    bool fail(unsigned line, std::string message)
    {
        error.line = line;
        error.message = std::move(message);
        return false;
    }

    // Whether the items of this block and frame go into the atom_site table.
    bool readsAtomSite() const { return !inFrame && !c.atomSiteRead; }

    bool closeBlock()
    {
        if (!atomSitePairs)
            return true;
        atomSitePairs = false;
        return c.closeRow(error) && c.closeTable(error);
    }

    bool openTable(unsigned line)
    {
        if (tableInBlock == c.blocks)
            return fail(line, "the data block holds a second atom_site table");
        tableInBlock = c.blocks;
        c.tableLine = line;
        c.blockName = blockName;
        return true;
    }

    bool readItem()
    {
        // Kept in a buffer that lives as long as the parse: a file of millions of items costs no
        // allocation per item.
        itemTag.assign(token.text);
        const std::string& tag = itemTag;
        const unsigned tagLine = token.line;
        if (c.blocks == 0)
            return fail(tagLine, "the tag " + quotedExcerpt(tag) + " comes before the first data_ block");
        if (!next())
            return false;
        if (token.kind != eCifToken::value)
            return fail(tagLine, "the tag " + quotedExcerpt(tag) + " has no value");
        if (inFrame)
            return true;
        switch (categoryOf(tag)) {
        case eCategory::atomSite: {
            if (tableInBlock == c.blocks && !atomSitePairs)
                return fail(tagLine, "the data block holds a second atom_site table");
            if (!readsAtomSite())
                return true;
            if (!atomSitePairs) {
                if (!openTable(tagLine))
                    return false;
                atomSitePairs = true;
            }
            const int column = atomSiteColumn(tag);
            if (column < 0)
                return true;
            if (c.hasColumn[static_cast<std::size_t>(column)])
                return fail(tagLine, "the tag " + quotedExcerpt(tag) + " comes twice");
            c.hasColumn[static_cast<std::size_t>(column)] = true;
            c.setCell(column, token);
            return true;
        }
        case eCategory::entry:
            if (equalsIgnoringCase(tag, "_entry.id") && c.entryId.empty() && !token.null)
                c.entryId = std::string(trimmedBlanks(token.text));
            return true;
        case eCategory::modifiedResidue:
            // A table of one row, written as single items.
            for (std::size_t item = 0; item < modifiedResidueItems.size(); ++item) {
                if (!equalsIgnoringCase(tag, modifiedResidueItems[item]) || token.null)
                    continue;
                if (modifiedPairsInBlock != c.blocks) {
                    c.modifiedResidues.emplace_back();
                    modifiedPairsInBlock = c.blocks;
                }
                c.modifiedResidues.back()[item] = std::string(trimmedBlanks(token.text));
            }
            return true;
        case eCategory::other:
            return true;
        }
        return true;
    }

    bool readLoop()
    {
        const unsigned loopLine = token.line;
        if (c.blocks == 0)
            return fail(loopLine, "loop_ before the first data_ block");
        loopColumns.clear();
        // The tag texts of the loop before reuse their strings, so that millions of small loops
        // cost no allocation each.
        std::size_t tagCount = 0;
        for (;;) {
            if (!next())
                return false;
            if (token.kind != eCifToken::tag)
                break;
            if (tagCount < loopTags.size())
                loopTags[tagCount].assign(token.text);
            else
                loopTags.emplace_back(token.text);
            ++tagCount;
            loopTagLines.resize(tagCount);
            loopTagLines.back() = token.line;
        }
        loopTags.resize(tagCount);
        if (loopTags.empty())
            return fail(loopLine, "loop_ without tags");

        eCategory category = inFrame ? eCategory::other : categoryOf(loopTags.front());
        if (category == eCategory::atomSite && tableInBlock == c.blocks)
            return fail(loopLine, "the data block holds a second atom_site table");
        if (category == eCategory::atomSite && !readsAtomSite())
            category = eCategory::other;
        int entryIdColumn = -1;
        if (category == eCategory::atomSite) {
            if (!openTable(loopLine))
                return false;
            for (std::size_t i = 0; i < loopTags.size(); ++i) {
                if (categoryOf(loopTags[i]) != eCategory::atomSite)
                    return fail(loopTagLines[i],
                        "the atom_site loop holds the tag " + quotedExcerpt(loopTags[i]) + " of another category");
                const int column = atomSiteColumn(loopTags[i]);
                if (column >= 0) {
                    if (c.hasColumn[static_cast<std::size_t>(column)])
                        return fail(loopTagLines[i], "the tag " + quotedExcerpt(loopTags[i]) + " comes twice");
                    c.hasColumn[static_cast<std::size_t>(column)] = true;
                }
                loopColumns.push_back(column);
            }
        } else if (category == eCategory::entry) {
            for (std::size_t i = 0; i < loopTags.size(); ++i) {
                if (equalsIgnoringCase(loopTags[i], "_entry.id"))
                    entryIdColumn = static_cast<int>(i);
            }
        } else if (category == eCategory::modifiedResidue) {
            for (const std::string& tag : loopTags) {
                int item = -1;
                for (std::size_t i = 0; i < modifiedResidueItems.size(); ++i) {
                    if (equalsIgnoringCase(tag, modifiedResidueItems[i]))
                        item = static_cast<int>(i);
                }
                loopColumns.push_back(item);
            }
        }

        // The token after the tags is the first value, or what follows an empty loop.
        const std::size_t width = loopTags.size();
        std::size_t values = 0;
        std::size_t column = 0;
        while (token.kind == eCifToken::value) {
            if (category == eCategory::atomSite) {
                if (loopColumns[column] >= 0)
                    c.setCell(loopColumns[column], token);
                if (column + 1 == width && !c.closeRow(error))
                    return false;
            } else if (category == eCategory::entry && static_cast<int>(column) == entryIdColumn && values < width
                && c.entryId.empty() && !token.null) {
                c.entryId = std::string(trimmedBlanks(token.text));
            } else if (category == eCategory::modifiedResidue) {
                if (column == 0)
                    c.modifiedResidues.emplace_back();
                if (loopColumns[column] >= 0 && !token.null)
                    c.modifiedResidues.back()[static_cast<std::size_t>(loopColumns[column])]
                        = std::string(trimmedBlanks(token.text));
            }
            ++values;
            column = column + 1 == width ? 0 : column + 1;
            if (!next())
                return false;
        }
        pending = true;
        if (column != 0)
            return fail(loopLine,
                "Wrong number of values in the loop: " + std::to_string(values) + " values for " + std::to_string(width)
                    + " tags");
        if (category == eCategory::atomSite)
            return c.closeTable(error);
        return true;
    }

    cCifTokenizer tokens;
    cMmcifFile::sContent& c;
    sStructureReadError& error;
    sCifToken token;
    bool pending = false;
    bool inFrame = false;
    bool atomSitePairs = false;
    // The block (its count) that holds the atom_site table, 0 for none yet.
    std::size_t tableInBlock = 0;
    // The block whose _pdbx_struct_mod_residue single items are being read.
    std::size_t modifiedPairsInBlock = 0;
    std::string blockName;
    std::string itemTag;
    std::vector<std::string> loopTags;
    std::vector<unsigned> loopTagLines;
    std::vector<int> loopColumns;
};

} // namespace

cMmcifFile::cMmcifFile()
    : content(std::make_unique<sContent>())
{
}

cMmcifFile::~cMmcifFile() = default;

bool cMmcifFile::parse(std::istream& input, sStructureReadError& error)
{
    content = std::make_unique<sContent>();
    if (cMmcifParse(input, *content, error).run())
        return true;
    const std::size_t blocks = content->blocks;
    content = std::make_unique<sContent>();
    content->blocks = blocks;
    return false;
}

bool cMmcifFile::parse(std::string_view text, sStructureReadError& error)
{
    cViewBuffer buffer(text);
    std::istream input(&buffer);
    return parse(input, error);
}

std::size_t cMmcifFile::blockCount() const { return content->blocks; }

std::string cMmcifFile::blockName() const { return content->blockName; }

std::size_t cMmcifFile::modelCount() const { return content->models.size(); }

std::string cMmcifFile::modelNumber(std::size_t modelIndex) const { return content->models.at(modelIndex); }

bool cMmcifFile::loadModel(std::size_t modelIndex, cPdbPeptide& peptide, const tRadiiTable& radii,
    std::set<std::string>& radiiNotFound, sStructureReadError& error, const sReadingOptions& options) const
{
    const sContent& c = *content;
    cStructureBuilder builder(peptide, radii, radiiNotFound, options);
    peptide.pdbId = c.entryId;
    if (modelIndex >= c.models.size()) {
        builder.finish();
        return true;
    }
    builder.reserveAtoms(c.rowStart.size() / c.models.size());

    // The first column of the two that the file has (auth_* before label_*).
    auto preferred = [&c](eColumn first, eColumn fallback) { return c.hasColumn[first] ? first : fallback; };
    const eColumn atomColumn = preferred(COLUMN_AUTH_ATOM, COLUMN_LABEL_ATOM);
    const eColumn compColumn = preferred(COLUMN_AUTH_COMP, COLUMN_LABEL_COMP);
    const eColumn asymColumn = preferred(COLUMN_AUTH_ASYM, COLUMN_LABEL_ASYM);
    const eColumn seqColumn = preferred(COLUMN_AUTH_SEQ, COLUMN_LABEL_SEQ);

    // The parents of the modified residues, by the name of the same side (auth or label) as the
    // residue names of the atoms.
    for (const auto& modified : c.modifiedResidues) {
        const bool byAuthor = compColumn == COLUMN_AUTH_COMP && !modified[MODIFIED_AUTH_COMP].empty();
        builder.addModifiedResidue(
            modified[byAuthor ? MODIFIED_AUTH_COMP : MODIFIED_LABEL_COMP], modified[MODIFIED_PARENT]);
    }

    std::string residueId;
    sAtomRecord record;
    sContent::sUnpackedRow row;
    for (std::size_t rowIndex = 0; rowIndex < c.rowStart.size(); ++rowIndex) {
        if (c.rowModel[rowIndex] != modelIndex)
            continue;
        c.unpack(rowIndex, row);
        record.hetero = row.text[COLUMN_GROUP] == "HETATM";
        record.residueName = row.text[compColumn];
        if (!builder.readsRecord(record.hetero, record.residueName))
            continue;
        record.atomId = row.text[COLUMN_ID];
        record.atomName = row.text[atomColumn];
        record.alternateLocation = row.text[COLUMN_ALTLOC];
        record.chainId = row.text[asymColumn];
        // A chain the file leaves unnamed is the PDB format's blank chain.
        if (record.chainId.empty())
            record.chainId = " ";
        residueId = row.text[seqColumn];
        residueId += row.text[COLUMN_INSERTION];
        record.residueId = residueId;
        record.element = row.text[COLUMN_ELEMENT];
        // The label ids go back into the mmCIF files written from this structure.
        record.labelAsymId = row.text[COLUMN_LABEL_ASYM];
        record.labelSeqId = row.text[COLUMN_LABEL_SEQ];
        record.labelEntityId = row.text[COLUMN_LABEL_ENTITY];

        double* coordinates[3] = { &record.x, &record.y, &record.z };
        for (int axis = 0; axis < 3; ++axis) {
            const std::string_view number = row.text[COLUMN_X + axis];
            const eNumberRead read = readCifNumber(number, *coordinates[axis]);
            if (read != eNumberRead::ok) {
                error.line = row.line[COLUMN_X + axis];
                error.message = "coordinate _atom_site." + std::string(atomSiteItems[COLUMN_X + axis]) + " "
                    + numberProblemText(number, read);
                builder.abandon();
                return false;
            }
        }
        builder.addAtom(record);
    }
    builder.finish();
    return true;
}
