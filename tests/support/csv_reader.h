// SPDX-License-Identifier: GPL-3.0-or-later
// A strict reader of RFC 4180 files for the tests: records end in CRLF, fields are separated by
// commas, a quoted field doubles its quotes and may hold commas and line breaks. Anything else
// (a bare quote inside a field, text after a closing quote, a lone LF, a missing final CRLF,
// records of different lengths) is a fault of the writer and fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tCsvRecords = std::vector<std::vector<std::string>>;

inline tCsvRecords readCsv(const std::string& text)
{
    tCsvRecords records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    auto fail = [&](const char* what) {
        ADD_FAILURE() << what << " at byte " << i << " of record " << records.size() + 1;
        return tCsvRecords();
    };
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            while (true) {
                if (i >= text.size())
                    return fail("unterminated quoted field");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"')
                    return fail("quote inside an unquoted field");
                field += text[i++];
            }
        }
        if (i >= text.size())
            return fail("record without its CRLF");
        if (text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0)
            return fail("field not followed by a comma or CRLF");
        record.push_back(std::move(field));
        field.clear();
        i += 2;
        if (!records.empty() && record.size() != records.front().size())
            return fail("record with another number of fields than the header");
        records.push_back(std::move(record));
        record.clear();
    }
    return records;
}
