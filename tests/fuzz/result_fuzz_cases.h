// SPDX-License-Identifier: GPL-3.0-or-later
// Body of the result-document fuzz target, shared with the test that replays what it found: the
// bytes are read as a result document; a document that is refused leaves the set empty and says
// why, one that is read gives a table with a row per residue and a Copy text with a line per row.
#pragma once

#include "residue_table_model.h"
#include "result_set.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcases {

inline std::string resultDocuments(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    cResultSet set;
    QString error;
    if (!set.read(device, QStringLiteral("fuzzed.xml"), &error)) {
        if (error.isEmpty() || !error.startsWith(QStringLiteral("fuzzed.xml: ")))
            return "a refused document without a message naming it";
        if (!set.isEmpty() || !set.residues().empty())
            return "a refused document changed the set";
        return {};
    }
    cResidueTableModel model;
    model.setResults(set);
    if (model.rowCount() != static_cast<int>(set.residues().size()))
        return "the table has not one row per residue";
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            (void)model.data(index);
            (void)model.data(index, residueSortRole);
        }
    }
    const QString text = tabSeparatedText(model);
    if (text.count(QLatin1Char('\n')) != model.rowCount() + 1)
        return "the copied text has not one line per row and one of titles";
    return {};
}

} // namespace fuzzcases
