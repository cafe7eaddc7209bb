// SPDX-License-Identifier: GPL-3.0-or-later
// The residue table: one row per residue, cells in the documents' own digits.
#include "residue_table_model.h"

#include <limits>

namespace {

// Works on its own copy and swaps each break character for one space, so "\r\n" inside a name
// becomes two spaces and the text keeps its length.
QString cellText(QString text)
{
    // A tab or line break inside a name would split the cell or the row.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

cResidueTableModel::cResidueTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Derives the column list from what the set holds. rowCount, data and headerData read both
// members, so both have to change between beginResetModel and endResetModel, or a view could ask
// for a row or column that no longer matches.
void cResidueTableModel::setResults(const cResultSet& results)
{
    beginResetModel();
    resultSet = results;
    columns.clear();
    columns << sColumn { eColumnKind::chain } << sColumn { eColumnKind::residueId }
            << sColumn { eColumnKind::residueName };
    for (const eResultAttribute attribute : resultSet.availableAttributes()) {
        // Bound comes before unbound. An attribute without modes answers true for bound alone, so
        // it gets one column instead of two.
        for (const eResultMode mode : { eResultMode::bound, eResultMode::unbound }) {
            if (resultSet.hasAttribute(attribute, mode))
                columns << sColumn { eColumnKind::value, attribute, mode };
        }
        // The change needs the total areas of both modes, and its column stands right after the
        // two it is taken from.
        if (attribute == eResultAttribute::asaTotal && resultSet.hasAttribute(attribute, eResultMode::bound)
            && resultSet.hasAttribute(attribute, eResultMode::unbound))
            columns << sColumn { eColumnKind::asaChange };
    }
    // Without both modes or an interaction document there is nothing to tell an interface by, so
    // the column is left out.
    const bool bothModes = resultSet.hasMode(eResultMode::bound) && resultSet.hasMode(eResultMode::unbound);
    if (bothModes || resultSet.hasInteraction())
        columns << sColumn { eColumnKind::interface };
    endResetModel();
}

int cResidueTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(resultSet.residues().size());
}

int cResidueTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

int cResidueTableModel::valueColumn(eResultAttribute attribute, eResultMode mode) const
{
    // Attributes without modes are filed under bound, so asking for contactCount in unbound still
    // finds its column.
    if (!resultAttributeHasModes(attribute))
        mode = eResultMode::bound;
    for (qsizetype index = 0; index < columns.size(); ++index) {
        const sColumn& column = columns.at(index);
        // Columns of other kinds carry the defaults asaTotal and bound, so without the test of the
        // kind a search for that pair would stop at the chain column, index 0.
        if (column.kind == eColumnKind::value && column.attribute == attribute && column.mode == mode)
            return static_cast<int>(index);
    }
    return -1;
}

QVariant cResidueTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const sResultResidue& residue = resultSet.residues()[static_cast<std::size_t>(index.row())];
    const sColumn& column = columns.at(index.column());
    const bool numeric = column.kind == eColumnKind::value || column.kind == eColumnKind::asaChange;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));

    switch (column.kind) {
    case eColumnKind::chain:
        if (role == Qt::DisplayRole || role == residueSortRole)
            return residue.chainId;
        break;
    case eColumnKind::residueId:
        if (role == Qt::DisplayRole)
            return residue.residueId;
        // Ids are text, where "10" sorts before "9"; the row number keeps the order in which the
        // set holds the residues.
        if (role == residueSortRole)
            return index.row();
        break;
    case eColumnKind::residueName:
        if (role == Qt::DisplayRole || role == residueSortRole)
            return residue.residueName;
        break;
    case eColumnKind::value: {
        const sResultValue& value = residue.value(column.attribute, column.mode);
        if (role == Qt::DisplayRole)
            return value.text;
        // NaN has no place in an ordering and would upset a sort, so it shares minus infinity with
        // the undefined values.
        if (role == residueSortRole)
            return value.defined() && !std::isnan(value.number) ? value.number
                                                                : -std::numeric_limits<double>::infinity();
        if (role == Qt::ToolTipRole && !value.defined())
            return tr("not computed for this residue");
        break;
    }
    case eColumnKind::asaChange: {
        const double change = resultSet.asaChange(residue);
        // This number is computed and has no digits of a document to keep, so it gets six
        // significant ones: 12.3456789 shows as 12.3457.
        if (role == Qt::DisplayRole)
            return std::isnan(change) ? QString() : QString::number(change, 'g', 6);
        if (role == residueSortRole)
            return std::isnan(change) ? -std::numeric_limits<double>::infinity() : change;
        break;
    }
    case eColumnKind::interface: {
        const bool interface = resultSet.isInterface(residue);
        if (role == Qt::DisplayRole)
            return interface ? tr("yes") : QString();
        if (role == residueSortRole)
            return interface ? 1 : 0;
        break;
    }
    }
    return {};
}

QString cResidueTableModel::columnTitle(const sColumn& column) const
{
    switch (column.kind) {
    case eColumnKind::chain:
        return tr("Chain");
    case eColumnKind::residueId:
        return tr("Residue");
    case eColumnKind::residueName:
        return tr("Name");
    case eColumnKind::value: {
        // Mode and unit are added where they apply: asaTotal in bound gives "Total ASA bound
        // (Å²)", while contactCount has neither and gives "Contacts".
        QString title = resultAttributeName(column.attribute);
        if (resultAttributeHasModes(column.attribute))
            title += QLatin1Char(' ') + resultModeName(column.mode);
        const QString unit = resultAttributeUnit(column.attribute);
        if (!unit.isEmpty())
            title += QStringLiteral(" (") + unit + QLatin1Char(')');
        return title;
    }
    case eColumnKind::asaChange:
        return tr("ΔASA (Å²)");
    case eColumnKind::interface:
        return tr("Interface");
    }
    return {};
}

QVariant cResidueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return columnTitle(columns.at(section));
}

// Goes through the model's own rows and its display role, so a sorted model gives its lines in
// sorted order. The given rows keep their order, and a row listed twice is written twice.
QString tabSeparatedText(const QAbstractItemModel& model, const QList<int>& rows)
{
    QList<int> chosen = rows;
    if (chosen.isEmpty()) {
        for (int row = 0; row < model.rowCount(); ++row)
            chosen << row;
    }
    QString text;
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells << cellText(model.headerData(column, Qt::Horizontal).toString());
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const int row : chosen) {
        cells.clear();
        // A cell without a value still adds an empty string, so the tabs keep the later cells
        // under their titles.
        for (int column = 0; column < model.columnCount(); ++column)
            cells << cellText(model.data(model.index(row, column)).toString());
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}
