// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface_view.h"

#include "residue_axis_view.h"
#include "residue_table_model.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Cells stay at least this large, so that a matrix of a hundred chains scrolls rather than
// shrinks to nothing, and at most this large for a dimer.
constexpr int smallestCellPixels = 7;
constexpr int largestCellPixels = 30;
// Colour stops of the scale's bar; the colours follow the square root, so a straight gradient
// between the ends would misstate them.
constexpr int scaleStops = 32;

// Entry 0 colours the series of side1 and entry 1 that of side2 in the residue profile.
const QColor sideColours[2] = { QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e) };
const QColor interfaceColour(0xd6, 0x27, 0x28);

// White to dark red by the square root of the share of the largest area, so that the small
// interfaces of a lattice are still told from none.
QColor heatColour(double value, double largest)
{
    // Written as negated comparisons so that a NaN also ends here. This keeps a zero `largest` out
    // of the division below and gives grey for pairs without buried area.
    if (!(value > 0) || !(largest > 0))
        return QColor(0xf2, 0xf2, 0xf2);
    // The cap at 1 keeps the mix between the two end colours. With value 25 and largest 100 the
    // share is 0.5, not 0.25, so red becomes 254 + (103 − 254) × 0.5 = 178.5, rounded to 179.
    const double share = std::sqrt(std::min(1.0, value / largest));
    const QColor low(0xfe, 0xe0, 0xd2);
    const QColor high(0x67, 0x00, 0x0d);
    auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(low.red(), high.red()), mix(low.green(), high.green()), mix(low.blue(), high.blue()));
}

QString areaText(double value) { return QString::number(value, 'f', 2); }
QString scaleText(double value) { return QString::number(value, 'f', 0) + QStringLiteral(" Å²"); }

// A count the document gives as −1 (residue contacts under a criterion that pairs no residues)
// is undefined: shown empty, as the CSV table has it.
QString countText(int count) { return count < 0 ? QString() : QString::number(count); }

} // namespace

// Goes through the function that paints the cells and the legend, so a caller gets exactly the
// colour on screen.
QColor cInterfaceMatrixView::areaColour(double bsaTotal, double largestBsaTotal)
{
    return heatColour(bsaTotal, largestBsaTotal);
}

QColor cInterfaceMatrixView::emptyColour() { return heatColour(0, 0); }

cInterfaceMatrixView::cInterfaceMatrixView(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hover text would
    // not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Keeps the pointer, not a copy: the results must stay alive until another call replaces them.
// Null empties the matrix. Call it again after the pointed-to results change, because the largest
// area and the chosen pair are held here.
void cInterfaceMatrixView::setResults(const cInterfaceResults* shown)
{
    results = shown;
    chosen = -1;
    largest = 0;
    if (results) {
        for (const sInterfacePairRow& pair : results->pairs())
            largest = std::max(largest, pair.bsaTotal);
    }
    // Runs before updateGeometry because sizeHint reads the label width and cell size that are set
    // here.
    layOut();
    updateGeometry();
    update();
}

// Derives the two numbers that painting and hit testing share: the margin for labels, used both at
// the left and at the top, and the side of a square cell. It depends on the widget's current size,
// so it is repeated at each paint.
void cInterfaceMatrixView::layOut()
{
    const int count = results ? static_cast<int>(results->bodies().size()) : 0;
    labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + 6;
    if (results) {
        for (const QString& body : results->bodies())
            labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(body) + 6);
    }
    // The floor of 200 gives usable cells while the widget is still tiny. For a 500 × 400 widget
    // with a margin of 50, room is 400 − 50 − 4 = 346.
    const int room = std::max(200, std::min(width(), height()) - labelWidth - 4);
    // Room 346 gives 34 pixels for 10 bodies, cut to 30, and 3 for 100 bodies, raised to 7. With
    // no bodies the division is skipped, and the cell size still stays above zero for bodyAt.
    cell = count > 0 ? std::clamp(room / count, smallestCellPixels, largestCellPixels) : largestCellPixels;
}

QSize cInterfaceMatrixView::sizeHint() const
{
    const int count = results ? static_cast<int>(results->bodies().size()) : 0;
    const int side = labelWidth + count * std::max(cell, smallestCellPixels) + 4;
    return { side, side };
}

// Rows run down and columns run right from the same margin. With a margin of 50 and cells of 20,
// row 2, column 1 starts at x 70, y 90. bodyAt is the inverse and must change together with this.
QRect cInterfaceMatrixView::cellRect(int row, int column) const
{
    return { labelWidth + column * cell, labelWidth + row * cell, cell, cell };
}

// Turns one pixel coordinate into a body index, or −1 in the label margin, past the last body or
// without results. With origin 50 and cells of 20, coordinate 95 gives 45 / 20 = 2.
int cInterfaceMatrixView::bodyAt(int coordinate, int origin) const
{
    // The margin has to be excluded before dividing: integer division truncates towards zero, so a
    // point just left of the origin would otherwise count as body 0.
    if (!results || coordinate < origin)
        return -1;
    const int index = (coordinate - origin) / cell;
    return index < results->bodies().size() ? index : -1;
}

// Returns an index into pairs(), or −1 for the margins, the diagonal and chains that share no
// pair. Null results need no test of their own, since bodyAt then gives −1.
int cInterfaceMatrixView::pairAt(const QPoint& position) const
{
    const int row = bodyAt(position.y(), labelWidth);
    const int column = bodyAt(position.x(), labelWidth);
    if (row < 0 || column < 0 || row == column)
        return -1;
    return results->pairIndex(results->bodies().at(row), results->bodies().at(column));
}

// Accepts the −1 that bodyAt returns and answers with an empty text, so the mouse handler can pass
// its results on unchecked.
QString cInterfaceMatrixView::cellText(int row, int column) const
{
    if (!results || row < 0 || column < 0 || row >= results->bodies().size() || column >= results->bodies().size())
        return {};
    const QString& first = results->bodies().at(row);
    const QString& second = results->bodies().at(column);
    if (row == column)
        return tr("Chain %1").arg(first);
    const int index = results->pairIndex(first, second);
    if (index < 0)
        return tr("%1 – %2: no buried area").arg(first, second);
    const sInterfacePairRow& pair = results->pairs()[static_cast<std::size_t>(index)];
    // The names come in the pair's own side order, not the cell's, so that bsa1 and bsa2 stay with
    // the right chain. After the first call, each single arg fills the lowest-numbered marker
    // left, so the calls must keep the order %6 to %11.
    return tr("%1 – %2: buried %3 Å² (%1 %4, %2 %5); interface residues %6 + %7; residue contacts %8; "
              "ionic %9, polar %10, hydrophobic %11 atom pairs")
        .arg(pair.side1, pair.side2, areaText(pair.bsaTotal), areaText(pair.bsa1), areaText(pair.bsa2))
        .arg(pair.interfaceResidues1)
        .arg(pair.interfaceResidues2)
        .arg(pair.residueContacts < 0 ? tr("not defined by the criterion") : countText(pair.residueContacts))
        .arg(pair.ionicPairs)
        .arg(pair.polarPairs)
        .arg(pair.hydrophobicPairs);
}

// Emits no signal, so cInterfaceView::choosePair can call it in answer to pairChosen without a
// loop. The index is not checked here; paintEvent ignores one that is out of range.
void cInterfaceMatrixView::setChosenPair(int pair)
{
    chosen = pair;
    update();
}

void cInterfaceMatrixView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (!results)
        return;
    // The widget may have been resized since setResults. The mouse handlers use the sizes found
    // here, so they match what was last painted.
    layOut();
    const QStringList& bodies = results->bodies();
    const int count = static_cast<int>(bodies.size());
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column) {
            const QRect box = cellRect(row, column);
            if (row == column) {
                painter.fillRect(box, QColor(0x60, 0x60, 0x60));
                continue;
            }
            // A negative index means the two chains have no pair; its value of 0 paints the grey
            // of no buried area.
            const int index = results->pairIndex(bodies.at(row), bodies.at(column));
            const double value = index < 0 ? 0.0 : results->pairs()[static_cast<std::size_t>(index)].bsaTotal;
            painter.fillRect(box, heatColour(value, largest));
        }
    }
    // On smaller cells the white lines would take up too much of the colour.
    if (cell >= 10) {
        painter.setPen(QColor(0xff, 0xff, 0xff));
        for (int line = 0; line <= count; ++line) {
            painter.drawLine(labelWidth, labelWidth + line * cell, labelWidth + count * cell, labelWidth + line * cell);
            painter.drawLine(labelWidth + line * cell, labelWidth, labelWidth + line * cell, labelWidth + count * cell);
        }
    }
    // Chosen is −1 when nothing is selected. A pair owns two cells, one on each side of the
    // diagonal, and both are framed; the inset of one pixel keeps the two-pixel pen inside the
    // cell.
    if (chosen >= 0 && chosen < static_cast<int>(results->pairs().size())) {
        const sInterfacePairRow& pair = results->pairs()[static_cast<std::size_t>(chosen)];
        const int row = static_cast<int>(bodies.indexOf(pair.side1));
        const int column = static_cast<int>(bodies.indexOf(pair.side2));
        painter.setPen(QPen(QColor(0x1f, 0x77, 0xb4), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cellRect(row, column).adjusted(1, 1, -1, -1));
        painter.drawRect(cellRect(column, row).adjusted(1, 1, -1, -1));
    }
    // Every label where they fit, every k-th where the cells are smaller than a line.
    QFont font = painter.font();
    font.setPixelSize(std::clamp(cell - 2, 8, 12));
    painter.setFont(font);
    painter.setPen(palette().text().color());
    // Division rounded up: a text height of 10 on cells of 7 gives 16 / 7 = 2, so every second
    // label is drawn, while on cells of 12 it gives 21 / 12 = 1, every label.
    const int step = std::max(1, (QFontMetrics(font).height() + cell - 1) / cell);
    for (int index = 0; index < count; index += step) {
        const QRect row = cellRect(index, 0);
        // The box reaches 4 pixels past the cell above and below, so that text taller than a small
        // cell is not cut off, and its centre stays on the row.
        painter.drawText(
            QRect(0, row.top() - 4, labelWidth - 4, cell + 8), Qt::AlignRight | Qt::AlignVCenter, bodies.at(index));
        // Saved and restored for each label, because translate and rotate would otherwise add up
        // from one column to the next.
        painter.save();
        const QRect column = cellRect(0, index);
        // Moves the origin to just above the matrix at the column's centre. After the turn by −90
        // degrees the text's x direction points up, so each label starts at the matrix and reads
        // upwards into the margin.
        painter.translate(column.center().x(), labelWidth - 4);
        painter.rotate(-90);
        painter.drawText(
            QRect(0, -cell / 2 - 4, labelWidth - 4, cell + 8), Qt::AlignLeft | Qt::AlignVCenter, bodies.at(index));
        painter.restore();
    }
}

// The row comes from y and the column from x. The text is sent on even when empty; cInterfaceView
// then leaves its last text standing, while the tooltip is hidden.
void cInterfaceMatrixView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const QString text = cellText(bodyAt(position.y(), labelWidth), bodyAt(position.x(), labelWidth));
    emit hoverTextChanged(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void cInterfaceMatrixView::mousePressEvent(QMouseEvent* event)
{
    // A click on the diagonal, on a margin or on a grey cell without a pair leaves the current
    // choice as it is.
    const int pair = pairAt(event->position().toPoint());
    if (pair >= 0)
        emit pairChosen(pair);
}

void cInterfaceMatrixView::leaveEvent(QEvent*) { emit hoverTextChanged({}); }

cInterfaceScaleLegend::cInterfaceScaleLegend(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(tr("Colour scale of the matrix: bsa_total of each pair, in Å²; grey: no buried area"));
}

// Copies the two ends of the range and keeps no pointer to the results. Null or empty results hide
// the legend.
void cInterfaceScaleLegend::setResults(const cInterfaceResults* shown)
{
    hasPairs = shown && !shown->pairs().empty();
    smallest = largest = 0;
    if (hasPairs) {
        // Starts at infinity so that the first pair sets the minimum; a start at 0 would stay 0.
        smallest = std::numeric_limits<double>::infinity();
        for (const sInterfacePairRow& pair : shown->pairs()) {
            smallest = std::min(smallest, pair.bsaTotal);
            largest = std::max(largest, pair.bsaTotal);
        }
    }
    setVisible(hasPairs);
    updateGeometry();
    update();
}

// Gives no text, one or three, and paintEvent relies on these sizes when it indexes the list.
// Areas of 120 and 480 give 120, 300 and 480; a single pair gives one text.
QStringList cInterfaceScaleLegend::labels() const
{
    if (!hasPairs)
        return {};
    if (largest == smallest)
        return { scaleText(largest) };
    return { scaleText(smallest), scaleText((smallest + largest) / 2), scaleText(largest) };
}

// The bar takes what is left between the title and the swatch with its word, and never less than
// 10 pixels even if the widget is too narrow for them.
QRect cInterfaceScaleLegend::barRect() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(tr("bsa_total")) + 12;
    const int right = width() - metrics.horizontalAdvance(tr("none")) - 24;
    return { left, 3, std::max(10, right - left), std::max(8, metrics.height() / 2 + 2) };
}

QSize cInterfaceScaleLegend::sizeHint() const { return { 260, minimumSizeHint().height() }; }

QSize cInterfaceScaleLegend::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int labelWidth = 0;
    for (const QString& label : labels())
        labelWidth += metrics.horizontalAdvance(label) + 8;
    const int width = metrics.horizontalAdvance(tr("bsa_total")) + 12 + std::max(labelWidth, 60)
        + metrics.horizontalAdvance(tr("none")) + 24;
    // Repeats the top offset and bar height of barRect and adds one line of labels, so a change to
    // either must be made in both. Fixed vertical policy makes this the legend's height, by way of
    // sizeHint.
    return { width, 3 + std::max(8, metrics.height() / 2 + 2) + metrics.height() + 4 };
}

void cInterfaceScaleLegend::paintEvent(QPaintEvent*)
{
    if (!hasPairs)
        return;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QRect bar = barRect();
    painter.setPen(palette().text().color());
    painter.drawText(
        QRect(0, bar.top() - 4, bar.left() - 6, bar.height() + 8), Qt::AlignRight | Qt::AlignVCenter, tr("bsa_total"));
    // With a single value there is no range to spread, and that value is also the largest, so the
    // whole bar gets the darkest colour.
    if (largest == smallest) {
        painter.fillRect(bar, heatColour(largest, largest));
    } else {
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        // Position is linear in area and only the colour follows the root, so the middle label
        // belongs at the middle of the bar. For 120 to 480 the middle stop is 300, coloured with
        // share √(300 / 480) ≈ 0.79. The left end has the colour of the smallest pair, not the
        // palest of the scale.
        for (int stop = 0; stop <= scaleStops; ++stop) {
            const double share = static_cast<double>(stop) / scaleStops;
            gradient.setColorAt(share, heatColour(smallest + share * (largest - smallest), largest));
        }
        painter.fillRect(bar, gradient);
    }
    // The colour of the pairs that bury nothing, and its word.
    const QRect swatch(bar.right() + 8, bar.top(), bar.height(), bar.height());
    painter.fillRect(swatch, heatColour(0, 0));
    // An outline drawn with a one-pixel pen extends one pixel beyond its rectangle at the right
    // and bottom, hence the smaller size.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(swatch.right() + 4, bar.top() - 4, width() - swatch.right() - 4, bar.height() + 8),
        Qt::AlignLeft | Qt::AlignVCenter, tr("none"));
    // The smallest value under the left end, the largest under the right, the middle between.
    const QStringList texts = labels();
    const QRect under(bar.left(), bar.bottom() + 2, bar.width(), metrics.height() + 2);
    if (texts.size() == 1) {
        painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, texts.first());
        return;
    }
    painter.drawText(under, Qt::AlignLeft | Qt::AlignTop, texts.at(0));
    painter.drawText(under, Qt::AlignRight | Qt::AlignTop, texts.at(2));
    const int middleWidth = metrics.horizontalAdvance(texts.at(1));
    const int room = bar.width() - metrics.horizontalAdvance(texts.at(0)) - metrics.horizontalAdvance(texts.at(2));
    // The middle label is left out when it would crowd the others. With three labels of 30 pixels,
    // a bar of 110 leaves 50 for the 46 needed, but a bar of 100 leaves only 40.
    if (middleWidth + 16 <= room)
        painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, texts.at(1));
}

// Builds the widgets and ties them to one choice: a click on a matrix cell and a click on a table
// row both end in choosePair. Widgets made without a parent get one from the layout, splitter or
// scroll area that takes them.
cInterfaceView::cInterfaceView(QWidget* parent)
    : QWidget(parent)
{
    matrix = new cInterfaceMatrixView;
    matrix->setObjectName(QStringLiteral("interfaceMatrix"));
    auto* matrixArea = new QScrollArea;
    matrixArea->setWidget(matrix);
    // Lets the matrix grow with the viewport, which gives layOut the room to enlarge its cells.
    matrixArea->setWidgetResizable(true);
    matrixArea->setMinimumSize(260, 260);
    legend = new cInterfaceScaleLegend;
    legend->setObjectName(QStringLiteral("interfaceScaleLegend"));
    // The scale stays in sight below the matrix however far the matrix scrolls.
    auto* matrixSide = new QWidget;
    auto* matrixLayout = new QVBoxLayout(matrixSide);
    matrixLayout->setContentsMargins(0, 0, 0, 0);
    matrixLayout->addWidget(matrixArea, 1);
    matrixLayout->addWidget(legend);

    pairModel = new QStandardItemModel(this);
    // Sorting happens in the proxy only. Rows of pairModel therefore keep the order of
    // interfaces.pairs(), and a source row number is a pair index; choosePair and the click
    // handler depend on this.
    sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(pairModel);
    table = new QTableView;
    table->setObjectName(QStringLiteral("tableViewInterfacePairs"));
    table->setModel(sorted);
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    auto* copyAction = new QAction(tr("Copy"), table);
    copyAction->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to the time when the table or a child of it has the focus, so copying
    // elsewhere in the window is not taken over.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction, &QAction::triggered, this, &cInterfaceView::copyPairs);
    table->addAction(copyAction);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyButton = new QPushButton(tr("Copy Pairs"));
    copyButton->setObjectName(QStringLiteral("pushButtonInterfaceCopy"));
    connect(copyButton, &QPushButton::clicked, this, &cInterfaceView::copyPairs);

    profile = new cResidueAxisChartView;
    profile->setObjectName(QStringLiteral("chartViewInterfaceProfile"));
    profile->setMinimumHeight(260);
    profile->chart()->legend()->setAlignment(Qt::AlignBottom);
    profile->chart()->setMargins(QMargins(4, 4, 4, 4));
    resetButton = new QPushButton(tr("Reset View"));
    resetButton->setObjectName(QStringLiteral("pushButtonInterfaceResetView"));
    resetButton->setToolTip(tr("Show every residue of the pair again (the wheel zooms along the axis, a drag pans)"));
    connect(resetButton, &QPushButton::clicked, profile, &cResidueAxisChartView::resetView);
    auto* profileSide = new QWidget;
    auto* profileLayout = new QVBoxLayout(profileSide);
    profileLayout->setContentsMargins(0, 0, 0, 0);
    profileLayout->addWidget(profile, 1);
    profileLayout->addWidget(resetButton, 0, Qt::AlignLeft);

    hover = new QLabel(tr("Point at the matrix to see a pair's values; click a cell or a row to see its residues."));
    hover->setObjectName(QStringLiteral("labelInterfaceHover"));
    hover->setWordWrap(true);
    // The text changes with every cell under the pointer. Ignoring its width and fixing the height
    // at two lines keeps a long text from resizing the views above.
    hover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    hover->setFixedHeight(2 * hover->fontMetrics().lineSpacing() + 4);
    hover->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(matrix, &cInterfaceMatrixView::hoverTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            hover->setText(text);
    });
    connect(matrix, &cInterfaceMatrixView::pairChosen, this, &cInterfaceView::choosePair);
    // The clicked index is a row of the sorted view and must be mapped back before it can serve as
    // a pair index.
    connect(table, &QTableView::clicked, this,
        [this](const QModelIndex& index) { choosePair(sorted->mapToSource(index).row()); });

    auto* tableSide = new QWidget;
    auto* tableLayout = new QVBoxLayout(tableSide);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(table, 1);
    tableLayout->addWidget(copyButton, 0, Qt::AlignRight);
    auto* upper = new QSplitter(Qt::Horizontal);
    upper->addWidget(matrixSide);
    upper->addWidget(tableSide);
    upper->setStretchFactor(0, 2);
    upper->setStretchFactor(1, 3);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(upper);
    splitter->addWidget(profileSide);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(hover);
}

void cInterfaceView::setResults(const cInterfaceResults& shown)
{
    // The matrix is given the address of this member copy, so the caller's object need not outlive
    // the call. Its setResults must follow each assignment, to drop the old choice and find the
    // new largest area.
    interfaces = shown;
    matrix->setResults(&interfaces);
    legend->setResults(&interfaces);
    // Clearing removes the header labels too, so they are set again each time.
    pairModel->clear();
    pairModel->setHorizontalHeaderLabels({ tr("chain_1"), tr("chain_2"), tr("bsa_1 (Å²)"), tr("bsa_2 (Å²)"),
        tr("bsa_total (Å²)"), tr("interface residues 1"), tr("interface residues 2"), tr("residue contacts"),
        tr("ionic"), tr("polar"), tr("hydrophobic") });
    for (const sInterfacePairRow& pair : interfaces.pairs()) {
        QList<QStandardItem*> row;
        row << new QStandardItem(pair.side1) << new QStandardItem(pair.side2);
        for (const double area : { pair.bsa1, pair.bsa2, pair.bsaTotal }) {
            auto* item = new QStandardItem;
            // Sorted by the number, shown in the documents' two decimals.
            item->setData(area, Qt::UserRole);
            item->setData(areaText(area), Qt::DisplayRole);
            row << item;
        }
        for (const int count : { pair.interfaceResidues1, pair.interfaceResidues2, pair.residueContacts,
                 pair.ionicPairs, pair.polarPairs, pair.hydrophobicPairs }) {
            auto* item = new QStandardItem;
            // The raw count is the sort key, so an undefined −1 sorts below 0 although its cell is
            // shown empty.
            item->setData(count, Qt::UserRole);
            item->setData(countText(count), Qt::DisplayRole);
            if (count < 0)
                item->setToolTip(tr("The run's contact criterion pairs no residues"));
            row << item;
        }
        pairModel->appendRow(row);
    }
    // The proxy sorts every column by UserRole, so the chain names need a value there as well; for
    // them it is the displayed text.
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < pairModel->rowCount(); ++row)
            pairModel->item(row, column)->setData(pairModel->item(row, column)->text(), Qt::UserRole);
    }
    sorted->setSortRole(Qt::UserRole);
    // Column −1 puts the proxy back in source order, so a sort chosen for earlier results does not
    // carry over.
    table->sortByColumn(-1, Qt::AscendingOrder);
    table->resizeColumnsToContents();
    chosen = -1;
    // The pair with the largest buried area first.
    int largest = -1;
    // The strict comparison keeps the first of equal pairs: areas 50, 80, 80 choose index 1.
    // Without pairs the index stays −1, and choosePair then clears the profile.
    for (std::size_t p = 0; p < interfaces.pairs().size(); ++p) {
        if (largest < 0
            || interfaces.pairs()[p].bsaTotal > interfaces.pairs()[static_cast<std::size_t>(largest)].bsaTotal)
            largest = static_cast<int>(p);
    }
    choosePair(largest);
}

// Brings matrix, table and profile to the same pair. The argument is an index into
// interfaces.pairs(), not a visible table row; −1 means no pair and leaves the table's selection
// alone.
void cInterfaceView::choosePair(int pair)
{
    chosen = pair;
    matrix->setChosenPair(pair);
    if (pair >= 0) {
        const QModelIndex index = sorted->mapFromSource(pairModel->index(pair, 0));
        // Selecting through the model does not emit the table's clicked signal, so this does not
        // call choosePair again.
        table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->scrollTo(index);
    }
    showProfile();
}

// Rebuilds the chart from nothing for the chosen pair, since the series, the axes and their titles
// all depend on it.
void cInterfaceView::showProfile()
{
    QChart* chart = profile->chart();
    // Done first, because the axis handed over by the previous call is deleted below.
    profile->setResidueAxis(nullptr, {});
    // This deletes the series, which is why the member pointers to them are reset further down.
    chart->removeAllSeries();
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        // Removing an axis hands its ownership back to the caller, so it has to be deleted here.
        chart->removeAxis(axis);
        delete axis;
    }
    drops1 = drops2 = nullptr;
    marks = nullptr;
    // The range check also covers −1. Without a valid pair the chart stays empty, and its title
    // tells only whether there are any pairs at all.
    resetButton->setEnabled(chosen >= 0 && chosen < static_cast<int>(interfaces.pairs().size()));
    if (!resetButton->isEnabled()) {
        chart->setTitle(interfaces.pairs().empty() ? tr("No pair of chains buries any area") : QString());
        return;
    }
    const sInterfacePairRow& pair = interfaces.pairs()[static_cast<std::size_t>(chosen)];
    chart->setTitle(tr("%1 – %2: drop in area of each residue (%3 Å² buried)")
                        .arg(pair.side1, pair.side2, areaText(pair.bsaTotal)));
    auto* xAxis = new QCategoryAxis;
    xAxis->setTitleText(tr("Residue (%1, then %2)").arg(pair.side1, pair.side2));
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(tr("ΔASA (Å²)"));
    yAxis->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    drops1 = new QLineSeries;
    drops2 = new QLineSeries;
    marks = new QScatterSeries;
    drops1->setName(tr("side %1").arg(pair.side1));
    drops2->setName(tr("side %1").arg(pair.side2));
    drops1->setColor(sideColours[0]);
    drops2->setColor(sideColours[1]);
    marks->setName(tr("interface residues (ΔASA > %1 Å²)").arg(interfaces.interfaceMinDelta()));
    marks->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    marks->setMarkerSize(7);
    marks->setColor(interfaceColour);
    marks->setBorderColor(interfaceColour.darker(130));
    const int count = static_cast<int>(pair.residues.size());
    std::vector<cResidueAxisChartView::sAxisResidue> axisResidues;
    axisResidues.reserve(pair.residues.size());
    // Starts at 1 so that the vertical axis keeps a usable range when every drop is 0.
    double high = 1;
    for (int index = 0; index < count; ++index) {
        const sInterfaceResidueRow& residue = pair.residues[static_cast<std::size_t>(index)];
        // A row names the chain it faces, so a residue whose partner is side2 lies on side1. Both
        // series share one axis and count on through pair.residues: row 0 is at x 1, row 1 at x 2,
        // whichever side each belongs to.
        const bool firstSide = residue.partner == pair.side2;
        (firstSide ? drops1 : drops2)->append(index + 1, residue.deltaAsa);
        if (residue.interface)
            marks->append(index + 1, residue.deltaAsa);
        high = std::max(high, residue.deltaAsa);
        // One entry for each position, in the same order: entry i belongs to x = i + 1.
        axisResidues.push_back({ residue.chainId, residue.residueId });
    }
    // A series can be attached only to axes of its own chart, so the axes are added above and each
    // series is added before it is attached. The chart then owns them all.
    for (QXYSeries* series :
        { static_cast<QXYSeries*>(drops1), static_cast<QXYSeries*>(drops2), static_cast<QXYSeries*>(marks) }) {
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    profile->setResidueAxis(xAxis, std::move(axisResidues));
    yAxis->setRange(0, high);
    // Rounds the range set just before to even tick values, so it has to come after setRange.
    yAxis->applyNiceNumbers();
}

// The selected rows are numbers in the sorted view, so the proxy, not pairModel, is passed on with
// them.
void cInterfaceView::copyPairs()
{
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << index.row();
    // The selection lists rows in no promised order; sorting makes the copied lines follow the
    // table from top to bottom.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(tabSeparatedText(*sorted, rows));
}
