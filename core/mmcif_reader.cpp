// SPDX-License-Identifier: GPL-3.0-or-later
// The mmCIF reader. The text is tokenised as it streams in; the values of the categories the
// reader uses are kept, those of every other category are passed over as they come. An atom_site
// row is kept as its used cells, packed one after another in one byte buffer, so memory grows
// with the rows and not with the file.
#include "mmcif_reader.h"

#include "atom_parallel.h"
#include "cif_tokenizer.h"
#include "line_blocks.h"
#include "pdb_peptide.h"
#include "string_operation.h"
#include "structure_builder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// A cell of one atom_site row as it is read.
struct sRowCell {
    std::string text;
    unsigned line = 0;
};
using tRowCells = std::array<sRowCell, COLUMN_COUNT>;

void setRowCell(tRowCells& row, int column, const sCifToken& token)
{
    sRowCell& cell = row[static_cast<std::size_t>(column)];
    cell.text = token.null ? std::string_view() : trimmedBlanks(token.text);
    cell.line = token.line;
}

// Appends the packed columns of a row to `cells` (per column the line offset from the row's first
// line and the length, then the text) and empties them; firstLine is the first line of the
// row's cells. False, leaving `cells` as it was, for an id that holds a control character (a line
// feed in a text field would split the rows of every table written from it); `error`, when
// given, then names it and its line.
bool packRow(tRowCells& row, const std::array<bool, COLUMN_COUNT>& hasColumn, std::string& cells, unsigned& firstLine,
    sStructureReadError* error)
{
    firstLine = 0;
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
                if (error) {
                    error->line = cell.line;
                    error->message = "_atom_site." + std::string(atomSiteItems[static_cast<std::size_t>(column)]) + " `"
                        + quotedExcerpt(cell.text) + "` holds a control character";
                }
                return false;
            }
        }
    }
    for (int column = 0; column < packedColumns; ++column) {
        sRowCell& cell = row[static_cast<std::size_t>(column)];
        appendCount(cells, cell.line >= firstLine ? cell.line - firstLine : 0);
        appendCount(cells, cell.text.size());
        cells += cell.text;
        cell.text.clear();
        cell.line = 0;
    }
    return true;
}

// The columns of the atom_site loop being read: per tag of the loop its column, -1 for one the
// reader does not use.
struct sAtomSiteLayout {
    std::vector<int> columns;
    std::array<bool, COLUMN_COUNT> hasColumn {};
};

// The rows of the atom_site loop at the start of a block, packed on a parsing thread as the
// reading thread would pack them, for a block that starts at the start of a row; lines count
// from 0 at the block's first line.
struct sParsedRows {
    std::string cells;
    std::vector<std::uint64_t> rowStart;
    std::vector<unsigned> rowLine;
    // The model cells of the rows: each text with the end of the run of rows that give it.
    std::vector<std::pair<std::size_t, std::string>> modelRuns;
    std::size_t rows() const { return rowStart.size(); }
    // Where the text after the rows starts, the lines before it and whether it starts a line.
    std::size_t restOffset = 0;
    unsigned restLines = 0;
    bool restStartsLine = true;

    void clear()
    {
        cells.clear();
        rowStart.clear();
        rowLine.clear();
        modelRuns.clear();
        restOffset = 0;
        restLines = 0;
        restStartsLine = true;
    }
};

// A block's text as the tokenizer's only run of text.
class cOneChunk : public cCifTokenizer::cSource {
public:
    explicit cOneChunk(std::string_view text)
        : text(text)
    {
    }
    bool nextChunk(std::string_view& chunk, bool) override
    {
        chunk = std::exchange(text, std::string_view());
        return !chunk.empty();
    }

private:
    std::string_view text;
};

// Packs the whole rows of a loop of the given layout from the start of a block, up to the first
// token that is no value, one the tokenizer refuses, one that may run on into the next block (an
// unfinished text field) or a row that the reading thread would refuse; the reading thread reads
// the rest of the block itself.
void packLeadingRows(std::string_view text, const sAtomSiteLayout& layout, sParsedRows& parsed, tRowCells& row)
{
    parsed.clear();
    for (sRowCell& cell : row) {
        cell.text.clear();
        cell.line = 0;
    }
    cOneChunk chunk(text);
    cCifTokenizer tokens(chunk);
    sCifToken token;
    std::string reason;
    unsigned line = 0;
    const std::size_t width = layout.columns.size();
    std::size_t rowOffset = 0;
    for (;;) {
        std::size_t column = 0;
        bool tokenRead = true;
        for (; column < width; ++column) {
            tokenRead = tokens.next(token, reason, line);
            if (!tokenRead || token.kind != eCifToken::value)
                break;
            if (column == 0)
                rowOffset = tokens.tokenOffset();
            if (layout.columns[column] >= 0)
                setRowCell(row, layout.columns[column], token);
        }
        if (column < width) {
            if (column == 0)
                rowOffset = tokenRead && token.kind == eCifToken::end ? text.size() : tokens.tokenOffset();
            break;
        }
        const std::uint64_t start = parsed.cells.size();
        unsigned firstLine = 0;
        if (!packRow(row, layout.hasColumn, parsed.cells, firstLine, nullptr))
            break;
        parsed.rowStart.push_back(start);
        parsed.rowLine.push_back(firstLine - 1);
        std::string& number = row[COLUMN_MODEL].text;
        if (parsed.modelRuns.empty() || parsed.modelRuns.back().second != number)
            parsed.modelRuns.emplace_back(0, number);
        parsed.modelRuns.back().first = parsed.rows();
        number.clear();
    }
    parsed.restOffset = parsed.rows() == 0 ? 0 : rowOffset;
    parsed.restLines = static_cast<unsigned>(std::count(text.begin(), text.begin() + parsed.restOffset, '\n'));
    parsed.restStartsLine = parsed.restOffset == 0 || text[parsed.restOffset - 1] == '\n';
}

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

    // The row as it is read, and where the table started.
    tRowCells row;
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

    void setCell(int column, const sCifToken& token) { setRowCell(row, column, token); }

    // Packs the row read so far; false, with the line, for an id that holds a control character
    // (a line feed in a text field would split the rows of every table written from it).
    bool closeRow(sStructureReadError& error)
    {
        const std::uint64_t start = cells.size();
        unsigned firstLine = 0;
        if (!packRow(row, hasColumn, cells, firstLine, &error))
            return false;
        rowStart.push_back(start);
        rowLine.push_back(firstLine);
        rowModel.push_back(modelOf(row[COLUMN_MODEL].text));
        row[COLUMN_MODEL].text.clear();
        return true;
    }

    // The place in the list of models of the model a row names.
    std::uint32_t modelOf(const std::string& number)
    {
        if (!hasColumn[COLUMN_MODEL]) {
            if (models.empty())
                models.emplace_back("1");
            return 0;
        }
        if (!models.empty() && models[rowModel.back()] == number)
            return rowModel.back();
        const auto [known, inserted] = modelIndex.try_emplace(number, static_cast<std::uint32_t>(models.size()));
        if (inserted)
            models.push_back(number);
        return known->second;
    }

    // Rows packed on another thread from a block that starts on line `firstLine`.
    void appendRows(const sParsedRows& parsed, unsigned firstLine)
    {
        const std::uint64_t base = cells.size();
        cells += parsed.cells;
        std::size_t row = 0;
        for (const auto& [end, number] : parsed.modelRuns) {
            for (; row < end; ++row) {
                rowStart.push_back(base + parsed.rowStart[row]);
                rowLine.push_back(firstLine + parsed.rowLine[row]);
                rowModel.push_back(modelOf(number));
            }
        }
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

// What the parsing threads know of the atom_site loop: not yet whether one comes, its columns,
// or that it is over (or never comes).
enum class eLayout { unknown, known, retired };

// Reads the tokens of a text into the content: blocks, frames, single items and loops. The text
// comes in blocks of lines; once the atom_site loop's columns are known, the parsing threads pack
// the rows at the start of each later block, and a block that starts at the start of a row is
// taken as those rows and the rest of it, which the tokenizer reads.
class cMmcifParse : private cCifTokenizer::cSource {
public:
    using tPipeline = cLineBlockPipeline<sParsedRows, tRowCells>;

    cMmcifParse(std::istream& input, cMmcifFile::sContent& content, sStructureReadError& error,
        const sComputeOptions& compute, std::uint64_t expectedBytes, std::size_t blockBytes)
        : compute(compute)
        , expectedBytes(expectedBytes)
        , pipeline(
              input, compute, [] { return tRowCells(); },
              [this](const sLineBlock& block, sParsedRows& parsed, tRowCells& row) { parseBlock(block, parsed, row); },
              blockBytes, expectedBytes)
        , tokens(static_cast<cCifTokenizer::cSource&>(*this))
        , c(content)
        , error(error)
    {
    }

    // Whether the read ended at the options' cancel request.
    bool cancelled() const { return pipeline.cancelled(); }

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
    // On a parsing thread.
    void parseBlock(const sLineBlock& block, sParsedRows& parsed, tRowCells& row)
    {
        parsed.clear();
        // Once the reading thread has come to this block, it knows whether the loop began before.
        pipeline.waitForConsumer(block.index, [this] { return layoutState.load() != eLayout::unknown; });
        if (layoutState.load() == eLayout::known)
            packLeadingRows(block.text, layout, parsed, row);
    }

    // On the reading thread, for the tokenizer.
    bool nextChunk(std::string_view& chunk, bool betweenTokens) override
    {
        for (;;) {
            tPipeline::sSlot* slot = pipeline.next();
            if (!slot)
                return false;
            const sLineBlock& block = slot->block;
            if (compute.progressed && expectedBytes > 0)
                compute.progressed(std::min(1.0,
                    static_cast<double>(block.firstByte + block.text.size()) / static_cast<double>(expectedBytes)));
            const sParsedRows& parsed = slot->parsed;
            if (!betweenTokens || !atRowStart || parsed.rows() == 0) {
                chunk = block.text;
                return true;
            }
            c.appendRows(parsed, tokens.currentLine());
            loopValues += parsed.rows() * layout.columns.size();
            tokens.skipLines(parsed.restLines, parsed.restStartsLine);
            if (parsed.restOffset < block.text.size()) {
                chunk = std::string_view(block.text).substr(parsed.restOffset);
                return true;
            }
        }
    }

    // Room for the rows of a text of known size, so that the packed rows are not copied as they
    // grow: a packed row takes about as many bytes as its line, and a line of an archive file
    // some 80. Pages reserved and never written cost no memory; the room is capped all the same.
    void reserveRows()
    {
        constexpr std::uint64_t largestReserve = std::uint64_t(1) << 31;
        const std::uint64_t cellBytes = std::min(expectedBytes + expectedBytes / 4, largestReserve);
        const std::uint64_t rows = std::min(expectedBytes / 64, largestReserve / sizeof(std::uint64_t));
        c.cells.reserve(static_cast<std::size_t>(cellBytes));
        c.rowStart.reserve(static_cast<std::size_t>(rows));
        c.rowLine.reserve(static_cast<std::size_t>(rows));
        c.rowModel.reserve(static_cast<std::size_t>(rows));
    }

    // The atom_site loop's columns for the parsing threads, or that none will come before the
    // block the reading thread stands in.
    void setLayout(eLayout state)
    {
        layoutState.store(state);
        pipeline.wakeParsers();
    }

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
            if (layoutState.load() == eLayout::unknown) {
                layout.columns = loopColumns;
                layout.hasColumn = c.hasColumn;
                setLayout(eLayout::known);
                reserveRows();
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
        loopValues = 0;
        std::size_t& values = loopValues;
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
            // Between rows of the atom_site loop the next block may come as packed rows.
            atRowStart = category == eCategory::atomSite && column == 0;
            const bool read = next();
            atRowStart = false;
            if (!read)
                return false;
        }
        pending = true;
        if (category == eCategory::atomSite)
            setLayout(eLayout::retired);
        if (column != 0)
            return fail(loopLine,
                "Wrong number of values in the loop: " + std::to_string(values) + " values for " + std::to_string(width)
                    + " tags");
        if (category == eCategory::atomSite)
            return c.closeTable(error);
        return true;
    }

    const sComputeOptions& compute;
    const std::uint64_t expectedBytes;
    std::atomic<eLayout> layoutState { eLayout::unknown };
    sAtomSiteLayout layout;
    tPipeline pipeline;
    bool atRowStart = false;
    std::size_t loopValues = 0;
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

bool cMmcifFile::parse(std::istream& input, sStructureReadError& error, const sComputeOptions& compute,
    std::uint64_t expectedBytes, std::size_t blockBytes)
{
    content = std::make_unique<sContent>();
    bool read = false;
    bool cancelled = false;
    {
        cMmcifParse parse(input, *content, error, compute, expectedBytes, blockBytes);
        read = parse.run();
        cancelled = parse.cancelled();
    }
    if (cancelled) {
        error = sStructureReadError();
        content = std::make_unique<sContent>();
        return false;
    }
    if (read) {
        if (compute.progressed && expectedBytes > 0)
            compute.progressed(1.0);
        return true;
    }
    const std::size_t blocks = content->blocks;
    content = std::make_unique<sContent>();
    content->blocks = blocks;
    return false;
}

bool cMmcifFile::parse(
    std::string_view text, sStructureReadError& error, const sComputeOptions& compute, std::size_t blockBytes)
{
    cViewBuffer buffer(text);
    std::istream input(&buffer);
    return parse(input, error, compute, text.size(), blockBytes);
}

std::size_t cMmcifFile::blockCount() const { return content->blocks; }

std::string cMmcifFile::blockName() const { return content->blockName; }

std::size_t cMmcifFile::modelCount() const { return content->models.size(); }

std::string cMmcifFile::modelNumber(std::size_t modelIndex) const { return content->models.at(modelIndex); }

bool cMmcifFile::loadModel(std::size_t modelIndex, cPdbPeptide& peptide, const tRadiiTable& radii,
    std::set<std::string>& radiiNotFound, sStructureReadError& error, const sReadingOptions& options,
    const sComputeOptions& compute) const
{
    const sContent& c = *content;
    cStructureBuilder builder(peptide, radii, radiiNotFound, options, effectiveThreadCount(compute));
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

    // The numbers and radii of the model's rows, a batch at a time on the threads, as the builder
    // would find them itself; then the batch's atoms, on the threads too.
    struct sRowValues {
        double x, y, z, radius;
        bool radiusFound;
        bool numbersRead;
        // Of the model, and of a group and residue the builder reads.
        bool taken;
    };
    const unsigned threads = effectiveThreadCount(compute);
    // Copied with the whole table: the threads look radii up without allocating.
    std::vector<cRadiusResolver> resolvers(threads, cRadiusResolver(radii, threads > 1));
    constexpr std::size_t batchRows = std::size_t(1) << 18;
    const std::size_t rowCount = c.rowStart.size();
    std::vector<sRowValues> values;
    auto computeBatch = [&](std::size_t first, std::size_t end) {
        values.resize(end - first);
        forEachChunk(end - first, 2048, threads, [&](unsigned part, std::size_t begin, std::size_t stop) {
            cRadiusResolver& resolver = resolvers[part];
            sContent::sUnpackedRow row;
            for (std::size_t i = begin; i < stop; ++i) {
                const std::size_t rowIndex = first + i;
                sRowValues& value = values[i];
                value.taken = false;
                if (c.rowModel[rowIndex] != modelIndex)
                    continue;
                c.unpack(rowIndex, row);
                value.taken = builder.readsRecord(row.text[COLUMN_GROUP] == "HETATM", row.text[compColumn]);
                if (!value.taken)
                    continue;
                value.numbersRead = readCifNumber(row.text[COLUMN_X], value.x) == eNumberRead::ok
                    && readCifNumber(row.text[COLUMN_Y], value.y) == eNumberRead::ok
                    && readCifNumber(row.text[COLUMN_Z], value.z) == eNumberRead::ok;
                value.radius = 0;
                value.radiusFound = resolver.findRadius(row.text[compColumn], row.text[atomColumn], value.radius);
            }
        });
    };

    std::size_t first = 0;
    // The batch's record of row `i`, its residue id (number and insertion code) in the scratch text.
    auto recordAt = [&](std::size_t i, sAtomRecord& record, std::string& residueId) {
        const sRowValues& value = values[i];
        if (!value.taken)
            return false;
        sContent::sUnpackedRow row;
        c.unpack(first + i, row);
        record.hetero = row.text[COLUMN_GROUP] == "HETATM";
        record.residueName = row.text[compColumn];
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
        record.x = value.x;
        record.y = value.y;
        record.z = value.z;
        record.radiusGiven = true;
        record.radius = value.radius;
        record.radiusFound = value.radiusFound;
        return true;
    };
    for (; first < rowCount; first += batchRows) {
        if (compute.isCancelled()) {
            builder.abandon();
            error = sStructureReadError();
            return false;
        }
        const std::size_t end = std::min(rowCount, first + batchRows);
        computeBatch(first, end);
        // The atoms before the first coordinate that is no number are built; that one ends the reading.
        std::size_t goodRows = 0;
        while (goodRows < values.size() && (!values[goodRows].taken || values[goodRows].numbersRead))
            ++goodRows;
        builder.addAtoms(goodRows, recordAt);
        if (goodRows < values.size()) {
            sContent::sUnpackedRow row;
            c.unpack(first + goodRows, row);
            for (int axis = 0; axis < 3; ++axis) {
                const std::string_view number = row.text[COLUMN_X + axis];
                double coordinate = 0;
                const eNumberRead read = readCifNumber(number, coordinate);
                if (read != eNumberRead::ok) {
                    error.line = row.line[COLUMN_X + axis];
                    error.message = "coordinate _atom_site." + std::string(atomSiteItems[COLUMN_X + axis]) + " "
                        + numberProblemText(number, read);
                    break;
                }
            }
            builder.abandon();
            return false;
        }
    }
    builder.finish();
    return true;
}
