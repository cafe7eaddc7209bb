// SPDX-License-Identifier: GPL-3.0-or-later
// The "Results" tab's widgets and what its buttons do.
#include "results_tab.h"

#include "interface_view.h"
#include "message_box.h"
#include "profile_chart_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

// Shows one loaded document on one of two pages: residue results as a chart, a chain list and a
// sortable table, or an interface summary. openResults loads into a local object and hands it on
// only after success. For residue results the table model then holds the set that results(), the
// chart and the exports read, so it must be filled before showChosenAttribute runs. That method
// draws the profile and rebuilds the chain list from the chart, while ticks in the list go the
// other way and choose the chains the chart shows.
cResultsTab::cResultsTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabResults"));

    title = new QLabel(tr("No results shown: open a result document (File > Open Results) or run an analysis."));
    title->setObjectName(QStringLiteral("labelResultsTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Names and reasons from files are shown as they are, never as markup.
    title->setTextFormat(Qt::PlainText);
    warningsLabel = new QLabel;
    warningsLabel->setTextFormat(Qt::PlainText);
    warningsLabel->setObjectName(QStringLiteral("labelResultsWarnings"));
    warningsLabel->setWordWrap(true);
    warningsLabel->setStyleSheet(QStringLiteral("color: #a05000"));
    warningsLabel->hide();

    attributeBox = new QComboBox;
    attributeBox->setObjectName(QStringLiteral("comboBoxResultsAttribute"));
    attributeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* attributeLabel = new QLabel(tr("Profile:"));
    attributeLabel->setBuddy(attributeBox);
    exportPngButton = new QPushButton(tr("Export PNG..."));
    exportPngButton->setObjectName(QStringLiteral("pushButtonResultsExportPng"));
    exportSvgButton = new QPushButton(tr("Export SVG..."));
    exportSvgButton->setObjectName(QStringLiteral("pushButtonResultsExportSvg"));
    copyButton = new QPushButton(tr("Copy Table"));
    copyButton->setObjectName(QStringLiteral("pushButtonResultsCopy"));
    copyButton->setToolTip(tr("Copy the selected rows (or all rows) as tab-separated text"));

    resetButton = new QPushButton(tr("Reset View"));
    resetButton->setObjectName(QStringLiteral("pushButtonResultsResetView"));
    resetButton->setToolTip(tr("Show every residue again (the wheel zooms along the axis, a drag pans)"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(attributeLabel);
    controls->addWidget(attributeBox);
    controls->addWidget(resetButton);
    controls->addStretch(1);
    controls->addWidget(exportPngButton);
    controls->addWidget(exportSvgButton);
    controls->addWidget(copyButton);

    chart = new cProfileChartView;
    chart->setObjectName(QStringLiteral("chartViewResultsProfile"));
    chart->setMinimumHeight(220);
    hover = new QLabel;
    hover->setObjectName(QStringLiteral("labelResultsHover"));
    hover->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hover->setTextFormat(Qt::PlainText);
    // A residue's values can be a long line: they wrap rather than widen the window.
    // Two lines always, so that the chart keeps its size (and its points stay under the pointer).
    hover->setWordWrap(true);
    hover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    hover->setFixedHeight(2 * hover->fontMetrics().lineSpacing() + 4);
    hover->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hover->setText(tr("Point at the profile to see a residue's values."));
    // The chart's text puts a line feed between its parts. Joined with "; " it becomes one wrapped
    // paragraph, so "a\nb" reads "a; b" and the parts do not each use up one of the label's two
    // lines. An empty text brings the hint back.
    connect(chart, &cProfileChartView::hoverTextChanged, this, [this](const QString& text) {
        hover->setText(text.isEmpty() ? tr("Point at the profile to see a residue's values.")
                                      : QString(text).replace(QLatin1Char('\n'), QStringLiteral("; ")));
    });

    tableModel = new cResidueTableModel(this);
    sorted = new QSortFilterProxyModel(this);
    // The view sorts through this proxy, so the model keeps its own row order. Row numbers taken
    // from the table are therefore proxy rows and must not be used on tableModel directly.
    sorted->setSourceModel(tableModel);
    sorted->setSortRole(residueSortRole);
    table = new QTableView;
    table->setObjectName(QStringLiteral("tableViewResultsResidues"));
    table->setModel(sorted);
    table->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current column. Column -1 undoes that, so the
    // rows stand in the model's order until the user clicks a header.
    table->sortByColumn(-1, Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    auto* copyAction = new QAction(tr("Copy"), table);
    copyAction->setShortcut(QKeySequence::Copy);
    // Limits the copy shortcut to the table and its children, so it does not take the key from the
    // labels, whose text can be selected and copied too.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction, &QAction::triggered, this, &cResultsTab::copyTable);
    table->addAction(copyAction);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The chain list stands for the legend: it scrolls, so that no name is cut, and its boxes
    // choose the chains shown.
    chains = new QListWidget;
    chains->setObjectName(QStringLiteral("listWidgetResultsChains"));
    chains->setToolTip(tr("Solid: bound, dashed: unbound, red points: interface residues. Untick a chain to hide it."));
    chains->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    chains->setMaximumWidth(160);
    // Runs for every change of an item, a tick included, and sends the chart the complete list of
    // ticked chains rather than the one change. The id comes from Qt::UserRole because the visible
    // text is the translated "Chain %1". fillChainList blocks this signal while it rebuilds the
    // list.
    connect(chains, &QListWidget::itemChanged, this, [this] {
        QStringList shown;
        for (int row = 0; row < chains->count(); ++row) {
            if (chains->item(row)->checkState() == Qt::Checked)
                shown << chains->item(row)->data(Qt::UserRole).toString();
        }
        chart->setShownChains(shown);
    });
    auto* chartRow = new QHBoxLayout;
    chartRow->setContentsMargins(0, 0, 0, 0);
    chartRow->addWidget(chart, 1);
    chartRow->addWidget(chains);
    auto* upper = new QWidget;
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addLayout(chartRow, 1);
    upperLayout->addWidget(hover);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(upper);
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    // One page for residue results, one for an interface summary.
    auto* residuePage = new QWidget;
    auto* residueLayout = new QVBoxLayout(residuePage);
    residueLayout->setContentsMargins(0, 0, 0, 0);
    residueLayout->addLayout(controls);
    residueLayout->addWidget(splitter, 1);
    interfaces = new cInterfaceView;
    interfaces->setObjectName(QStringLiteral("interfaceViewResults"));
    pages = new QStackedWidget;
    // The residue page must stay the first one added: openResults returns to it by index 0,
    // whereas the interface page is chosen by its pointer.
    pages->addWidget(residuePage);
    pages->addWidget(interfaces);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(warningsLabel);
    layout->addWidget(pages, 1);

    connect(attributeBox, &QComboBox::currentIndexChanged, this, &cResultsTab::showChosenAttribute);
    connect(exportPngButton, &QPushButton::clicked, this, &cResultsTab::exportPng);
    connect(exportSvgButton, &QPushButton::clicked, this, &cResultsTab::exportSvg);
    connect(copyButton, &QPushButton::clicked, this, &cResultsTab::copyTable);
    connect(resetButton, &QPushButton::clicked, chart, &cProfileChartView::resetView);
    // Nothing is loaded yet, so these start disabled. openResults enables the choice of profile,
    // the exports and the copy, and fillChainList enables the reset.
    for (QWidget* widget : { static_cast<QWidget*>(attributeBox), static_cast<QWidget*>(exportPngButton),
             static_cast<QWidget*>(exportSvgButton), static_cast<QWidget*>(copyButton),
             static_cast<QWidget*>(resetButton) })
        widget->setEnabled(false);
}

// The kind of document is settled first, and each branch returns false before it touches a widget
// or shownFile, which is what keeps the previous results on show after a failed load.
// resultsOpened is emitted last, so a slot connected to it finds the tab already updated.
bool cResultsTab::openResults(const QString& path, QString* error)
{
    if (cInterfaceResults::isInterfaceDocument(path)) {
        cInterfaceResults loaded;
        if (!loaded.load(path, error))
            return false;
        interfaces->setResults(loaded);
        pages->setCurrentWidget(interfaces);
        shownFile = loaded.openedFile();
        const QString structure = loaded.pdbId().isEmpty() ? tr("(no id)") : loaded.pdbId();
        // The count fills %n and picks the plural form of the translation. The two texts go into
        // one arg call, which replaces both markers in a single pass, so a "%2" inside the id
        // would not be taken for a marker.
        title->setText(tr("%1 — %2: %n pair(s) of chains", nullptr, static_cast<int>(loaded.pairs().size()))
                           .arg(structure, QFileInfo(shownFile).fileName()));
        title->setToolTip(QFileInfo(shownFile).absolutePath());
        warningsLabel->hide();
        emit resultsOpened(shownFile);
        return true;
    }
    cResultSet loaded;
    if (!readResults(path, loaded, error))
        return false;
    // A freshly read set does not know the user's threshold, so it is given before the set is
    // copied to the model and drawn.
    loaded.setInterfaceMinDelta(interfaceMinDelta);
    pages->setCurrentIndex(0);
    shownFile = loaded.openedFile();

    // Remembers the chosen attribute by its value, not its position, since the next document may
    // offer other attributes. If the old one is third in the new list, findData gives 2 and it
    // stays chosen; if it is absent, findData gives -1 and the first entry is taken.
    const QVariant previous = attributeBox->currentData();
    tableModel->setResults(loaded);
    {
        // Filled without drawing for every added entry; the profile is drawn once below.
        const QSignalBlocker blocker(attributeBox);
        attributeBox->clear();
        for (const eResultAttribute attribute : loaded.availableAttributes())
            attributeBox->addItem(resultAttributeName(attribute), static_cast<int>(attribute));
        const int kept = attributeBox->findData(previous);
        attributeBox->setCurrentIndex(kept >= 0 ? kept : 0);
    }
    // Called directly because the box's signal was blocked during the refill. With no attributes
    // the box has index -1, and the call then empties the chart.
    showChosenAttribute();
    table->resizeColumnsToContents();

    QStringList names;
    for (const QString& file : loaded.files())
        names << QFileInfo(file).fileName();
    const QString structure = loaded.pdbId().isEmpty() ? tr("(no id)") : loaded.pdbId();
    title->setText(tr("%1 — %2").arg(structure, names.join(QStringLiteral(", "))));
    title->setToolTip(QFileInfo(loaded.openedFile()).absolutePath());
    warningsLabel->setText(loaded.warnings().join(QLatin1Char('\n')));
    warningsLabel->setVisible(!loaded.warnings().isEmpty());
    // Copying needs residues, while the exports need an attribute to draw, so the two are enabled
    // by separate tests.
    const bool anything = !loaded.residues().empty();
    attributeBox->setEnabled(attributeBox->count() > 0);
    exportPngButton->setEnabled(attributeBox->count() > 0);
    exportSvgButton->setEnabled(attributeBox->count() > 0);
    copyButton->setEnabled(anything);
    emit resultsOpened(loaded.openedFile());
    return true;
}

// Blocks its caller until the document is read, in both branches, so loaded and error may be the
// caller's locals. A path that does not exist has size 0 and takes the direct branch, where load
// reports the fault.
bool cResultsTab::readResults(const QString& path, cResultSet& loaded, QString* error)
{
    // A small document is read at once; a large one in a thread of its own while the window
    // goes on painting, with input held back until it is read, so that nothing can change under
    // the reading.
    constexpr qint64 readAtOnceBytes = qint64(1) << 20;
    if (QFileInfo(path).size() <= readAtOnceBytes)
        return loaded.load(path, error);
    // The reader thread writes read, fault and loaded, and this thread looks at them only after
    // join. The message goes to a local string first because error may be null.
    bool read = false;
    QString fault;
    QEventLoop waiting;
    std::thread reader([&] {
        read = loaded.load(path, &fault);
        // Queued, so the call waits as an event of this thread. If the reader finishes before exec
        // starts, the quit is still delivered once the loop runs; a direct quit at that moment
        // would be lost and the loop would never end.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    // The loop has ended, but the thread may still be leaving its last call. Joining here keeps
    // the locals it refers to alive until it is done, and a std::thread destroyed while joinable
    // would end the program.
    reader.join();
    if (error)
        *error = fault;
    return read;
}

// Taken from shownFile rather than from results(), so that it also holds while an interface
// summary is shown.
QString cResultsTab::resultsFolder() const
{
    return shownFile.isEmpty() ? QString() : QFileInfo(shownFile).absolutePath();
}

bool cResultsTab::showsInterfaces() const { return pages->currentWidget() == interfaces; }

// The value is kept even when no results are loaded, and openResults applies it to the next set.
// With results, a copy is changed and put back through setResults, because results() is read-only
// and the table has to learn of the change.
void cResultsTab::setInterfaceMinDelta(double delta)
{
    interfaceMinDelta = delta;
    if (results().isEmpty())
        return;
    cResultSet shown = results();
    shown.setInterfaceMinDelta(delta);
    tableModel->setResults(shown);
    showChosenAttribute();
}

// Chains are compared by their ids and order. With A, B, C before and only A and C shown, a new
// profile with the same A, B, C gets A and C again; one with A, B keeps whatever the chart shows
// by itself.
void cResultsTab::showChosenAttribute()
{
    // The chains hidden stay hidden while the same structure is shown.
    const QStringList before = chart->chainIds();
    const QStringList shown = chart->shownChains();
    // Index -1 means that the document offers no attribute. An empty set clears the old profile,
    // and the attribute passed with it has nothing to draw.
    if (attributeBox->currentIndex() < 0)
        chart->showProfile(cResultSet(), eResultAttribute::asaTotal);
    else
        chart->showProfile(results(), static_cast<eResultAttribute>(attributeBox->currentData().toInt()));
    if (chart->chainIds() == before && shown != before)
        chart->setShownChains(shown);
    fillChainList();
}

void cResultsTab::fillChainList()
{
    // Adding an item and setting its check state would emit itemChanged, and the slot would then
    // send the chart a half-filled list and hide the chains not yet added.
    const QSignalBlocker blocker(chains);
    chains->clear();
    const QStringList ids = chart->chainIds();
    for (qsizetype index = 0; index < ids.size(); ++index) {
        QPixmap swatch(12, 12);
        // The colour goes by the chain's position in chainIds(), so the ids must be walked in the
        // chart's own order for the swatches to match the curves.
        swatch.fill(cProfileChartView::chainColour(static_cast<int>(index)));
        auto* item = new QListWidgetItem(QIcon(swatch), tr("Chain %1").arg(ids.at(index)), chains);
        item->setData(Qt::UserRole, ids.at(index));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chart->shownChains().contains(ids.at(index)) ? Qt::Checked : Qt::Unchecked);
    }
    resetButton->setEnabled(!ids.isEmpty());
}

// Works on proxy rows, so the text follows the order on screen. Rows come from the selection in no
// promised order: 7, 2, 4 are sorted to 2, 4, 7. An empty list stands for the whole table.
void cResultsTab::copyTable()
{
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(tabSeparatedText(*sorted, rows));
}

void cResultsTab::exportPng() { exportPicture(QStringLiteral("png"), tr("PNG images (*.png)")); }

void cResultsTab::exportSvg() { exportPicture(QStringLiteral("svg"), tr("SVG drawings (*.svg)")); }

// Shared by both formats: suffix serves as the default file ending and also picks the chart's
// export method. Does nothing without dialogs or results, and a failed write is reported in a
// message box.
void cResultsTab::exportPicture(const QString& suffix, const QString& filter)
{
    if (!fileDialogs || results().isEmpty())
        return;
    QString folder = lastExportFolder.isEmpty() ? resultsFolder() : lastExportFolder;
    // For "run.1.json" and an attribute shown as "Some Name", the suggestion is
    // "run.1_some_name.png": completeBaseName cuts only the last suffix, and spaces become
    // underscores.
    const QString suggested = folder + QLatin1Char('/') + QFileInfo(results().openedFile()).completeBaseName()
        + QLatin1Char('_') + attributeBox->currentText().toLower().replace(QLatin1Char(' '), QLatin1Char('_'))
        + QLatin1Char('.') + suffix;
    QString path = fileDialogs->saveFileName(this, tr("Export Profile"), suggested, filter);
    if (path.isEmpty())
        return;
    // The suffix is added only when the name has none. "plot" becomes "plot.png", but "plot.v2"
    // already has the suffix "v2" and is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    // Remembered before the write, so the next export starts in this folder even if this one
    // fails.
    lastExportFolder = QFileInfo(path).absolutePath();
    QString error;
    const bool written
        = suffix == QLatin1String("svg") ? chart->exportSvg(path, &error) : chart->exportPng(path, &error);
    if (!written)
        showPlainMessage(this, QMessageBox::Warning, tr("Export Profile"), error);
}
