// SPDX-License-Identifier: GPL-3.0-or-later
// The residues of one structure's results as a table: chain, residue, name, then every value
// the documents hold (per mode where there are two), the change of area between the modes and
// the interface mark.
#pragma once

#include "result_set.h"

#include <QAbstractTableModel>
#include <QList>

// The role that sorts: numbers for values (a missing value below every number), the structure's
// order for the residue id.
constexpr int residueSortRole = Qt::UserRole;

class cResidueTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit cResidueTableModel(QObject* parent = nullptr);

    void setResults(const cResultSet& results);
    const cResultSet& results() const { return resultSet; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column of a value, or −1 when the table has none.
    int valueColumn(eResultAttribute attribute, eResultMode mode = eResultMode::bound) const;

private:
    enum class eColumnKind { chain, residueId, residueName, value, asaChange, interface };
    struct sColumn {
        eColumnKind kind;
        eResultAttribute attribute = eResultAttribute::asaTotal;
        eResultMode mode = eResultMode::bound;
    };

    QString columnTitle(const sColumn& column) const;

    cResultSet resultSet;
    QList<sColumn> columns;
};

// The given rows of a model (all rows when empty), as tab-separated lines under a line of column
// titles, every line ending in a line feed: what Copy puts on the clipboard.
QString tabSeparatedText(const QAbstractItemModel& model, const QList<int>& rows = {});
