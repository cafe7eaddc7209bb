// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV tables of the runs read back into columns for pandas: each column one numpy array,
// numbers read back to the same double on several threads at once, and every name column an
// object array that points at one str per distinct name.
#include "module_parts.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Below this many rows a table is read on the calling thread: threads would cost more.
constexpr std::size_t rowsPerThread = 2000;

// Calls work(begin, end) over [0, count) in ranges of at least minimum, on up to threads threads
// (the calling thread among them). An exception of the work is raised in the caller.
template <class Work> void forEachRange(std::size_t count, unsigned threads, std::size_t minimum, Work&& work)
{
    const std::size_t parts
        = std::max<std::size_t>(1, std::min<std::size_t>(threads, count / std::max<std::size_t>(1, minimum)));
    if (parts == 1) {
        work(std::size_t { 0 }, count);
        return;
    }
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto part = [&](std::size_t k) {
        try {
            work(count * k / parts, count * (k + 1) / parts);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < parts; ++k)
        helpers.emplace_back(part, k);
    part(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Below this many bytes a table's record ends are found on the calling thread.
constexpr std::size_t bytesPerThread = 1 << 20;

// Where each record of an RFC 4180 table with CRLF record ends starts; a line end in quotes is
// part of its field. Without quotes every line end ends a record, and parts of the text are
// searched side by side.
std::vector<std::size_t> recordStarts(std::string_view text, unsigned threads)
{
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, text.size() / bytesPerThread));
    std::vector<std::vector<std::size_t>> partStarts(parts);
    std::atomic<bool> quoted { false };
    forEachRange(parts, static_cast<unsigned>(parts), 1, [&](std::size_t firstPart, std::size_t lastPart) {
        for (std::size_t part = firstPart; part < lastPart; ++part) {
            const std::size_t begin = text.size() * part / parts;
            const std::string_view piece = text.substr(begin, text.size() * (part + 1) / parts - begin);
            if (piece.find('"') != std::string_view::npos) {
                quoted = true;
                return;
            }
            for (std::size_t end = piece.find('\n'); end != std::string_view::npos; end = piece.find('\n', end + 1)) {
                if (begin + end + 1 < text.size())
                    partStarts[part].push_back(begin + end + 1);
            }
        }
    });
    std::vector<std::size_t> starts;
    if (text.empty())
        return starts;
    if (!quoted) {
        starts.push_back(0);
        for (const std::vector<std::size_t>& found : partStarts)
            starts.insert(starts.end(), found.begin(), found.end());
        return starts;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        starts.push_back(at);
        bool inQuotes = false;
        for (; at < text.size(); ++at) {
            if (text[at] == '"') {
                inQuotes = !inQuotes;
            } else if (text[at] == '\n' && !inQuotes) {
                ++at;
                break;
            }
        }
    }
    return starts;
}

// The fields of one record without its line end: views into the text, or into unquoted copies
// kept in unquoted for fields in quotes.
void recordFields(std::string_view record, std::vector<std::string_view>& fields, std::deque<std::string>& unquoted)
{
    if (record.size() >= 2 && record.substr(record.size() - 2) == "\r\n")
        record.remove_suffix(2);
    else if (!record.empty() && record.back() == '\n')
        record.remove_suffix(1);
    fields.clear();
    std::size_t at = 0;
    for (;;) {
        if (at < record.size() && record[at] == '"') {
            std::string& field = unquoted.emplace_back();
            for (++at; at < record.size(); ++at) {
                if (record[at] != '"') {
                    field += record[at];
                } else if (at + 1 < record.size() && record[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            fields.push_back(field);
        } else {
            const std::size_t end = record.find(',', at);
            const std::size_t stop = end == std::string_view::npos ? record.size() : end;
            fields.push_back(record.substr(at, stop - at));
            at = stop;
        }
        if (at < record.size() && record[at] == ',') {
            ++at;
            continue;
        }
        return;
    }
}

enum class eColumnKind { text, integer, number };

// A name cell: a view into the table or into an unquoted copy.
struct sTextCell {
    const char* data;
    std::size_t size;
    std::string_view view() const { return { data, size }; }
};

// One column being read: its cells as numbers (counts too, until every row is read), or as views
// of the names until they are made str.
struct sColumn {
    std::string name;
    eColumnKind kind = eColumnKind::number;
    // Left uninitialised until the threads fill them, each its rows.
    std::unique_ptr<double[]> numbers;
    std::unique_ptr<sTextCell[]> texts;
    // A count column with an empty cell (a count that is undefined there) stays float64, NaN there.
    std::atomic<bool> emptyCount { false };
};

// The first problem of a table, by its row, whichever thread met it.
class cFirstProblem {
public:
    void note(std::size_t row, std::string text)
    {
        std::lock_guard lock(mutex);
        if (!problem || row < problem->first)
            problem.emplace(row, std::move(text));
    }
    bool any()
    {
        std::lock_guard lock(mutex);
        return problem.has_value();
    }
    void raiseIfAny() const
    {
        if (problem)
            throw py::value_error(problem->second);
    }

private:
    std::mutex mutex;
    std::optional<std::pair<std::size_t, std::string>> problem;
};

bool readNumber(std::string_view cell, double& value)
{
    if (cell.empty()) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return error == std::errc() && end == cell.data() + cell.size();
}

// A name column's distinct names and, for each row, which of them it holds.
struct sCodedTexts {
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> codes;
};

sCodedTexts codedTexts(const sTextCell* texts, std::size_t rowCount)
{
    sCodedTexts coded;
    coded.codes.resize(rowCount);
    std::unordered_map<std::string_view, std::uint32_t> codeOf;
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::string_view text = texts[r].view();
        // Names come in runs (a file, a mode, a chain): the row before is the first guess.
        if (r > 0 && text == coded.distinct[coded.codes[r - 1]]) {
            coded.codes[r] = coded.codes[r - 1];
            continue;
        }
        const auto [found, added] = codeOf.try_emplace(text, static_cast<std::uint32_t>(coded.distinct.size()));
        if (added)
            coded.distinct.push_back(text);
        coded.codes[r] = found->second;
    }
    return coded;
}

} // namespace

py::array repeatedObjectColumn(const std::vector<PyObject*>& pattern, std::size_t repeats)
{
    const std::size_t period = pattern.size();
    py::array column(py::dtype("O"), py::array::ShapeContainer { static_cast<py::ssize_t>(period * repeats) });
    auto** cells = static_cast<PyObject**>(column.mutable_data());
    for (std::size_t m = 0; m < repeats; ++m) {
        PyObject** block = cells + m * period;
        for (std::size_t k = 0; k < period; ++k) {
            Py_INCREF(pattern[k]);
            Py_XSETREF(block[k], pattern[k]);
        }
    }
    return column;
}

py::tuple csvColumns(const py::object& tableObjects, const std::set<std::string>& textColumns,
    const std::set<std::string>& integerColumns, long threads)
{
    const unsigned threadCount = resolveThreadCount(threads);
    // One table, or several with the same header whose rows follow each other.
    std::vector<py::bytes> tables;
    if (py::isinstance<py::bytes>(tableObjects))
        tables.push_back(py::reinterpret_borrow<py::bytes>(tableObjects));
    else
        for (const py::handle table : tableObjects)
            tables.push_back(py::reinterpret_borrow<py::bytes>(table));
    std::vector<std::string_view> texts;
    for (const py::bytes& table : tables) {
        char* data = nullptr;
        Py_ssize_t size = 0;
        if (PyBytes_AsStringAndSize(table.ptr(), &data, &size) != 0)
            throw py::error_already_set();
        texts.emplace_back(data, static_cast<std::size_t>(size));
    }
    if (texts.empty())
        throw py::value_error("no CSV table to read");

    std::deque<sColumn> columns;
    std::vector<std::string> header;
    std::vector<std::deque<std::string>> unquoted;
    std::vector<sCodedTexts> coded;
    cFirstProblem problem;
    std::size_t rowCount = 0;
    {
        py::gil_scoped_release release;
        // Each table's records after its header, as one list of rows.
        std::vector<std::string_view> records;
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::vector<std::size_t> starts = recordStarts(texts[t], threadCount);
            std::deque<std::string> headerCopies;
            std::vector<std::string_view> fields;
            if (starts.empty()) {
                problem.note(0, "a CSV table without its header");
                break;
            }
            recordFields(
                texts[t].substr(0, starts.size() > 1 ? starts[1] : std::string_view::npos), fields, headerCopies);
            if (t == 0)
                header.assign(fields.begin(), fields.end());
            else if (!std::equal(header.begin(), header.end(), fields.begin(), fields.end())) {
                problem.note(0, "CSV tables with different headers");
                break;
            }
            for (std::size_t s = 1; s < starts.size(); ++s) {
                const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : texts[t].size();
                records.push_back(texts[t].substr(starts[s], end - starts[s]));
            }
        }
        rowCount = records.size();
        for (const std::string& name : header) {
            sColumn& column = columns.emplace_back();
            column.name = name;
            if (textColumns.count(name)) {
                column.kind = eColumnKind::text;
                column.texts.reset(new sTextCell[rowCount]);
            } else {
                column.kind = integerColumns.count(name) ? eColumnKind::integer : eColumnKind::number;
                column.numbers.reset(new double[rowCount]);
            }
        }
        const std::size_t parts
            = std::max<std::size_t>(1, std::min<std::size_t>(threadCount, rowCount / rowsPerThread));
        unquoted.resize(parts);
        forEachRange(parts, static_cast<unsigned>(parts), 1, [&](std::size_t firstPart, std::size_t lastPart) {
            for (std::size_t part = firstPart; part < lastPart; ++part) {
                std::vector<std::string_view> fields;
                fields.reserve(columns.size());
                for (std::size_t r = rowCount * part / parts; r < rowCount * (part + 1) / parts; ++r) {
                    recordFields(records[r], fields, unquoted[part]);
                    if (fields.size() != columns.size()) {
                        problem.note(r,
                            "CSV row " + std::to_string(r + 1) + " has " + std::to_string(fields.size())
                                + " fields for " + std::to_string(columns.size()) + " columns");
                        return;
                    }
                    for (std::size_t c = 0; c < columns.size(); ++c) {
                        sColumn& column = columns[c];
                        double value = 0;
                        switch (column.kind) {
                        case eColumnKind::text:
                            column.texts[r] = { fields[c].data(), fields[c].size() };
                            break;
                        case eColumnKind::integer:
                        case eColumnKind::number:
                            if (!readNumber(fields[c], value)) {
                                problem.note(r,
                                    "column " + column.name + " holds \"" + std::string(fields[c])
                                        + "\", which is not a number");
                                return;
                            }
                            column.numbers[r] = value;
                            if (column.kind == eColumnKind::integer && fields[c].empty())
                                column.emptyCount.store(true, std::memory_order_relaxed);
                            break;
                        }
                    }
                }
            }
        });
        // The name columns' distinct names, a column on each thread, once every cell is read.
        std::vector<std::size_t> textIndices;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].kind == eColumnKind::text)
                textIndices.push_back(c);
        coded.resize(columns.size());
        if (problem.any())
            textIndices.clear();
        forEachRange(textIndices.size(), rowCount < rowsPerThread ? 1u : threadCount, 1,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k)
                    coded[textIndices[k]] = codedTexts(columns[textIndices[k]].texts.get(), rowCount);
            });
    }
    problem.raiseIfAny();

    py::dict result;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        sColumn& column = columns[c];
        const py::str name(column.name);
        switch (column.kind) {
        case eColumnKind::text: {
            std::vector<py::str> names;
            names.reserve(coded[c].distinct.size());
            for (const std::string_view text : coded[c].distinct)
                names.emplace_back(text.data(), text.size());
            const std::vector<std::uint32_t>& codes = coded[c].codes;
            result[name] = objectColumn(codes.size(), [&](std::size_t r) { return names[codes[r]].ptr(); });
            break;
        }
        case eColumnKind::integer:
            if (!column.emptyCount.load()) {
                std::unique_ptr<std::int64_t[]> counts(new std::int64_t[rowCount]);
                for (std::size_t r = 0; r < rowCount; ++r)
                    counts[r] = static_cast<std::int64_t>(column.numbers[r]);
                result[name] = arrayTaking(std::move(counts), rowCount);
                break;
            }
            [[fallthrough]];
        case eColumnKind::number:
            result[name] = arrayTaking(std::move(column.numbers), rowCount);
            break;
        }
    }
    return py::make_tuple(py::cast(header), result);
}
