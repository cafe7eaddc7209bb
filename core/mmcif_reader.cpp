// SPDX-License-Identifier: GPL-3.0-or-later
// The mmCIF reader. gemmi parses the text into a CIF document; the atom_site rows are then
// taken straight from the document's columns, without building gemmi's own structure model,
// which would cost a second copy of every atom.
#include "mmcif_reader.h"

#include "pdb_peptide.h"
#include "string_operation.h"
#include "structure_builder.h"

#include <gemmi/cif.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

namespace cif = gemmi::cif;

// The atom_site columns the reader uses, in the order of atomSiteTags.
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
    COLUMN_INSERTION,
    COLUMN_MODEL,
    COLUMN_COUNT
};

// Optional tags start with "?", as gemmi's find() takes them.
const std::vector<std::string> atomSiteTags = { "Cartn_x", "Cartn_y", "Cartn_z", "?group_PDB", "?id", "?type_symbol",
    "?auth_atom_id", "?label_atom_id", "?label_alt_id", "?auth_comp_id", "?label_comp_id", "?auth_asym_id",
    "?label_asym_id", "?auth_seq_id", "?label_seq_id", "?pdbx_PDB_ins_code", "?pdbx_PDB_model_num" };

// gemmi names the source of a message first; this name is cut off again before the line number.
constexpr const char* sourceName = "mmCIF";

std::string_view trimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A CIF value as text: "?" (unknown) and "." (not applicable) are blank, quotes and the
// semicolons of a text field are taken off.
std::string_view valueText(const std::string* raw)
{
    if (!raw || cif::is_null(*raw))
        return {};
    std::string_view text(*raw);
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"'))
        text = text.substr(1, text.size() - 2);
    else if (!text.empty() && text.front() == ';')
        text = text.substr(1, text.size() >= 2 && text.back() == ';' ? text.size() - 2 : text.size() - 1);
    return trimmedBlanks(text);
}

// A number as CIF writes it: a plain decimal, or with an exponent, and an optional standard
// uncertainty in brackets that is dropped ("12.345(6)"). Plain decimals go through the same
// routine as the PDB reader's columns, so a twin entry gets the same doubles.
bool readCifNumber(std::string_view text, double& value)
{
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open == std::string_view::npos)
            return false;
        text = text.substr(0, open);
    }
    if (readDecimal(text, value))
        return true;
    if (text.empty())
        return false;
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(begin, end, value, std::chars_format::general);
    return failure == std::errc() && stop == end && std::isfinite(value);
}

// The line on which a loop's value with the given index starts. gemmi keeps only the line of
// the loop_ keyword, so the tokens are counted again from there, by CIF 1.1's rules: white space
// and comments separate tokens, a text field runs from a ";" at the start of a line to the next
// such line, a quoted string ends at its quote before white space.
unsigned lineOfLoopValue(std::string_view text, unsigned loopLine, std::size_t tagCount, std::size_t valueIndex)
{
    std::size_t position = 0;
    unsigned line = 1;
    while (line < loopLine && position < text.size()) {
        if (text[position++] == '\n')
            ++line;
    }
    // loop_, the tags, then the values.
    std::size_t tokensToSkip = 1 + tagCount + valueIndex;
    bool atLineStart = true;
    while (position < text.size()) {
        const char c = text[position];
        if (c == '\n') {
            ++line;
            ++position;
            atLineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++position;
            atLineStart = false;
            continue;
        }
        if (c == '#') {
            while (position < text.size() && text[position] != '\n')
                ++position;
            continue;
        }
        const unsigned tokenLine = line;
        if (tokensToSkip == 0)
            return tokenLine;
        --tokensToSkip;
        if (c == ';' && atLineStart) {
            ++position;
            for (;;) {
                const std::size_t lineFeed = text.find('\n', position);
                if (lineFeed == std::string_view::npos) {
                    position = text.size();
                    break;
                }
                ++line;
                position = lineFeed + 1;
                if (position < text.size() && text[position] == ';') {
                    ++position;
                    break;
                }
            }
        } else if (c == '\'' || c == '"') {
            ++position;
            while (position < text.size() && text[position] != '\n') {
                const bool closes = text[position] == c
                    && (position + 1 == text.size() || std::strchr(" \t\r\n#", text[position + 1]));
                ++position;
                if (closes)
                    break;
            }
        } else {
            while (position < text.size() && !std::strchr(" \t\r\n", text[position]))
                ++position;
        }
        atLineStart = false;
    }
    return line;
}

// Lines as an editor counts them; an error at the very end of a text that ends in a line feed
// (an unterminated text field) belongs to its last line, not to the empty one after it.
unsigned lineCount(std::string_view text)
{
    const auto feeds = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The line number that gemmi puts after the source name ("mmCIF:12 in data_x: ..."), 0 when the
// message has none, and the message without that prefix.
void splitGemmiMessage(const std::string& what, sStructureReadError& error)
{
    std::string_view message(what);
    const std::string_view prefix(sourceName);
    error.line = 0;
    if (message.substr(0, prefix.size()) == prefix && message.size() > prefix.size() && message[prefix.size()] == ':') {
        message.remove_prefix(prefix.size() + 1);
        unsigned line = 0;
        const auto [stop, failure] = std::from_chars(message.data(), message.data() + message.size(), line);
        if (failure == std::errc()) {
            error.line = line;
            message.remove_prefix(static_cast<std::size_t>(stop - message.data()));
            while (!message.empty() && (message.front() == ':' || message.front() == ' '))
                message.remove_prefix(1);
        }
    }
    error.message = std::string(message);
}

} // namespace

struct cMmcifFile::sContent {
    std::string text;
    cif::Document document;
    std::string entryId;
    // The atom_site table: a loop, or single pairs when the file holds one atom.
    cif::Block* block = nullptr;
    cif::Item* loop = nullptr;
    std::vector<int> positions;
    std::size_t rowCount = 0;
    std::vector<std::string> models;

    const std::string* cell(std::size_t row, eColumn column) const
    {
        const int position = positions[column];
        if (position < 0)
            return nullptr;
        if (loop)
            return &loop->loop.values[row * loop->loop.width() + static_cast<std::size_t>(position)];
        return &block->items[static_cast<std::size_t>(position)].pair[1];
    }

    // The first column of the two that the file has (auth_* before label_*).
    const std::string* cell(std::size_t row, eColumn preferred, eColumn fallback) const
    {
        return positions[preferred] >= 0 ? cell(row, preferred) : cell(row, fallback);
    }

    bool findAtomSite(sStructureReadError& error)
    {
        sContent& c = *this;
        for (cif::Block& block : c.document.blocks) {
            if (!block.find_mmcif_category("_atom_site.").ok())
                continue;
            c.block = &block;
            break;
        }
        if (!c.block)
            return true;
        if (const std::string* entryId = c.block->find_value("_entry.id"))
            c.entryId = std::string(valueText(entryId));

        cif::Table table = c.block->find("_atom_site.", atomSiteTags);
        if (!table.ok()) {
            cif::Table category = c.block->find_mmcif_category("_atom_site.");
            error.line = category.loop_item ? static_cast<unsigned>(std::max(category.loop_item->line_number, 0)) : 0;
            error.message = "the atom_site table has no Cartn_x, Cartn_y or Cartn_z column";
            return false;
        }
        c.loop = table.loop_item;
        c.positions = table.positions;
        c.rowCount = table.length();
        const bool hasAtomName = c.positions[COLUMN_AUTH_ATOM] >= 0 || c.positions[COLUMN_LABEL_ATOM] >= 0;
        const bool hasResidueName = c.positions[COLUMN_AUTH_COMP] >= 0 || c.positions[COLUMN_LABEL_COMP] >= 0;
        const bool hasResidueNumber = c.positions[COLUMN_AUTH_SEQ] >= 0 || c.positions[COLUMN_LABEL_SEQ] >= 0;
        if (!hasAtomName || !hasResidueName || !hasResidueNumber) {
            error.line = c.loop ? static_cast<unsigned>(std::max(c.loop->line_number, 0)) : 0;
            error.message = "the atom_site table has no atom names, residue names or residue numbers";
            return false;
        }

        if (c.rowCount > 0 && c.positions[COLUMN_MODEL] < 0) {
            c.models.push_back("1");
        } else {
            std::unordered_set<std::string_view> seen;
            for (std::size_t row = 0; row < c.rowCount; ++row) {
                const std::string& model = *c.cell(row, COLUMN_MODEL);
                if ((c.models.empty() || c.models.back() != model) && seen.insert(model).second)
                    c.models.push_back(model);
            }
        }
        return true;
    }

    unsigned lineOf(std::size_t row, eColumn column) const
    {
        const int position = positions[column];
        if (loop)
            return lineOfLoopValue(text, static_cast<unsigned>(std::max(loop->line_number, 1)), loop->loop.width(),
                row * loop->loop.width() + static_cast<std::size_t>(position));
        return static_cast<unsigned>(std::max(block->items[static_cast<std::size_t>(position)].line_number, 0));
    }
};

cMmcifFile::cMmcifFile()
    : content(std::make_unique<sContent>())
{
}

cMmcifFile::~cMmcifFile() = default;

bool cMmcifFile::parse(std::string text, sStructureReadError& error)
{
    content = std::make_unique<sContent>();
    content->text = std::move(text);
    sContent& c = *content;
    try {
        c.document = cif::read_memory(c.text.data(), c.text.size(), sourceName);
    } catch (const tao::pegtl::parse_error& failure) {
        error.line = failure.positions().empty() ? 0 : static_cast<unsigned>(failure.positions().front().line);
        error.message = std::string(failure.message());
        error.line = std::min(error.line, lineCount(c.text));
        return false;
    } catch (const std::exception& failure) {
        splitGemmiMessage(failure.what(), error);
        error.line = std::min(error.line, lineCount(c.text));
        return false;
    }

    // gemmi refuses some malformed tables only when they are looked up (a tag of another
    // category inside the atom_site loop).
    try {
        return c.findAtomSite(error);
    } catch (const std::exception& failure) {
        error.line = 0;
        error.message = failure.what();
        content = std::make_unique<sContent>();
        return false;
    }
}

std::size_t cMmcifFile::modelCount() const { return content->models.size(); }

std::string cMmcifFile::modelNumber(std::size_t modelIndex) const
{
    return std::string(valueText(&content->models.at(modelIndex)));
}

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
    const std::string* model = c.positions[COLUMN_MODEL] >= 0 ? &c.models[modelIndex] : nullptr;
    builder.reserveAtoms(c.rowCount / c.models.size());

    // The parents of the modified residues, wherever the table stands in the file.
    if (c.block) {
        cif::Table modified
            = c.block->find("_pdbx_struct_mod_residue.", { "parent_comp_id", "?auth_comp_id", "?label_comp_id" });
        for (std::size_t row = 0; modified.ok() && row < modified.length(); ++row) {
            const cif::Table::Row values = modified[row];
            const std::string* name = values.ptr_at(1) ? values.ptr_at(1) : values.ptr_at(2);
            builder.addModifiedResidue(valueText(name), valueText(values.ptr_at(0)));
        }
    }

    std::string residueId;
    sAtomRecord record;
    for (std::size_t row = 0; row < c.rowCount; ++row) {
        if (model && *c.cell(row, COLUMN_MODEL) != *model)
            continue;
        record.hetero = valueText(c.cell(row, COLUMN_GROUP)) == "HETATM";
        record.residueName = valueText(c.cell(row, COLUMN_AUTH_COMP, COLUMN_LABEL_COMP));
        if (!builder.readsRecord(record.hetero, record.residueName))
            continue;
        record.atomId = valueText(c.cell(row, COLUMN_ID));
        record.atomName = valueText(c.cell(row, COLUMN_AUTH_ATOM, COLUMN_LABEL_ATOM));
        record.alternateLocation = valueText(c.cell(row, COLUMN_ALTLOC));
        record.chainId = valueText(c.cell(row, COLUMN_AUTH_ASYM, COLUMN_LABEL_ASYM));
        // A chain the file leaves unnamed is the PDB format's blank chain.
        if (record.chainId.empty())
            record.chainId = " ";
        residueId = valueText(c.cell(row, COLUMN_AUTH_SEQ, COLUMN_LABEL_SEQ));
        residueId += valueText(c.cell(row, COLUMN_INSERTION));
        record.residueId = residueId;
        record.element = valueText(c.cell(row, COLUMN_ELEMENT));

        double* coordinates[3] = { &record.x, &record.y, &record.z };
        for (int axis = 0; axis < 3; ++axis) {
            const eColumn column = static_cast<eColumn>(COLUMN_X + axis);
            const std::string_view number = valueText(c.cell(row, column));
            if (!readCifNumber(number, *coordinates[axis])) {
                error.line = c.lineOf(row, column);
                error.message = "_atom_site." + atomSiteTags[static_cast<std::size_t>(column)] + " '"
                    + std::string(number) + "' is not a number";
                builder.abandon();
                return false;
            }
        }
        builder.addAtom(record);
    }
    builder.finish();
    return true;
}
