// SPDX-License-Identifier: GPL-3.0-or-later
// The Results tab's interface view on interface summaries the batch tool writes: the matrix and
// the pair table against the document, the pair chosen in either shown in the profile with its
// interface residues marked, Copy, and a matrix of 62 chains.
#include "interface_view.h"
#include "profile_chart_view.h"
#include "residue_axis_view.h"
#include "results_tab.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The interface summary of the inputs, written by the batch tool into folder; its path.
QString writeInterfaces(const QString& folder, const QStringList& inputs, const QStringList& options = {})
{
    QProcess batch;
    batch.start(QStringLiteral(ZELKON_BATCH_TOOL),
        QStringList { QStringLiteral("interaction"), QStringLiteral("--quiet"), QStringLiteral("--write-interfaces"),
            QStringLiteral("--write-xml"), QStringLiteral("--output-dir"), folder, QStringLiteral("--timestamp"),
            QStringLiteral("202612181200") }
            + options + inputs);
    batch.waitForFinished(120000);
    if (batch.exitCode() != 0)
        return {};
    return folder + QLatin1Char('/') + QFileInfo(inputs.last()).completeBaseName()
        + QStringLiteral("_202612181200_interfaces.xml");
}

// The bound and unbound documents of an entry, written by the batch tool; the bound one's path.
QString writeStructureDocuments(const QString& folder, const QString& input)
{
    QProcess batch;
    batch.start(QStringLiteral(ZELKON_BATCH_TOOL),
        QStringList { QStringLiteral("structure"), QStringLiteral("--quiet"), QStringLiteral("--calc-asa"),
            QStringLiteral("--analyze-bound"), QStringLiteral("--analyze-unbound"), QStringLiteral("--write-xml"),
            QStringLiteral("--output-dir"), folder, QStringLiteral("--timestamp"), QStringLiteral("202612181200"),
            input });
    batch.waitForFinished(120000);
    if (batch.exitCode() != 0)
        return {};
    return folder + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QStringLiteral("_202612181200_bound.xml");
}

// 1hpv's two chains copied onto 31 cells of a lattice 2 A apart, each copy's chains with ids of
// their own: 62 chains.
QString writeLattice(const QString& path)
{
    QFile entry(QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb"));
    entry.open(QIODevice::ReadOnly);
    QStringList records;
    while (!entry.atEnd()) {
        const QString line = QString::fromLatin1(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1String("END")))
            break;
        if (line.startsWith(QLatin1String("ATOM")))
            records << line;
    }
    double low[3] = { 1e30, 1e30, 1e30 };
    double high[3] = { -1e30, -1e30, -1e30 };
    for (const QString& record : records) {
        for (int axis = 0; axis < 3; ++axis) {
            const double value = record.mid(30 + 8 * axis, 8).toDouble();
            low[axis] = std::min(low[axis], value);
            high[axis] = std::max(high[axis], value);
        }
    }
    const QString ids = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    QTextStream text(&out);
    for (int copy = 0; copy < 31; ++copy) {
        const int cell[3] = { copy % 4, copy / 4 % 4, copy / 16 };
        for (const QString& record : records) {
            QString shifted = record;
            for (int axis = 0; axis < 3; ++axis) {
                const double value
                    = record.mid(30 + 8 * axis, 8).toDouble() + cell[axis] * (high[axis] - low[axis] + 2);
                shifted.replace(30 + 8 * axis, 8, QStringLiteral("%1").arg(value, 8, 'f', 3));
            }
            shifted[21] = ids.at(2 * copy + (record.at(21) == QLatin1Char('A') ? 0 : 1));
            text << shifted << '\n';
        }
    }
    text << "END\n";
    return path;
}

// A profile along residues: residue numbers on the axis (the chain named at the first label of
// each chain in view), three notches of the wheel at the middle show about half the residues, a
// drag to the right shows residues further left, and Reset View shows every residue again.
void expectZoomPanAndReset(cResidueAxisChartView& chart, QPushButton& reset, std::size_t residueCount)
{
    const auto whole = chart.visibleRange();
    QCOMPARE(whole.first, 0.5);
    QCOMPARE(whole.second, residueCount + 0.5);
    const QStringList labels = chart.axisLabels();
    QVERIFY(labels.size() >= 5);
    const QRegularExpression residueLabel(QStringLiteral("^([A-Za-z0-9]+:)?-?[0-9]+[A-Z]?$"));
    for (const QString& label : labels)
        QVERIFY2(residueLabel.match(label).hasMatch(), qPrintable(labels.join(QLatin1Char(' '))));
    QVERIFY(labels.first().contains(QLatin1Char(':')));

    const QPoint middle = chart.mapFromScene(chart.chart()->plotArea().center());
    QWheelEvent wheel(middle, chart.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 360), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.viewport(), &wheel);
    const auto zoomed = chart.visibleRange();
    QVERIFY(zoomed.second - zoomed.first < 0.6 * residueCount);
    QVERIFY(zoomed.first > whole.first && zoomed.second < whole.second);
    QVERIFY(chart.axisLabels() != labels);

    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, middle);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(100, 0)),
        QPointF(chart.viewport()->mapToGlobal(middle + QPoint(100, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart.viewport(), &move);
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, middle + QPoint(100, 0));
    const auto panned = chart.visibleRange();
    QVERIFY(panned.first < zoomed.first);
    QCOMPARE(panned.second - panned.first, zoomed.second - zoomed.first);

    reset.click();
    QCOMPARE(chart.visibleRange(), whole);
    QCOMPARE(chart.axisLabels(), labels);
}

} // namespace

class tst_InterfaceView : public QObject {
    Q_OBJECT

private slots:
    void matrixAndTableShowTheDocument();
    void chosenPairShowsItsResidues();
    void manyChainsStayReadable();
    void profileZoomsPansAndFiltersChains();
};

void tst_InterfaceView::matrixAndTableShowTheDocument()
{
    QTemporaryDir folder;
    const QString document = writeInterfaces(folder.path(), { QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb") });
    QVERIFY(!document.isEmpty());
    cResultsTab tab;
    tab.resize(1100, 800);
    tab.show();
    QString error;
    QVERIFY2(tab.openResults(document, &error), qPrintable(error));
    QVERIFY(tab.showsInterfaces());
    cInterfaceView& view = *tab.interfaceView();
    const cInterfaceResults& results = view.results();
    QCOMPARE(results.bodies(),
        QStringList({ QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"),
            QStringLiteral("H"), QStringLiteral("A"), QStringLiteral("C") }));
    QCOMPARE(static_cast<int>(results.pairs().size()), 14);

    // Every cell of the matrix names its pair and its buried area; the pointer over it shows it.
    cInterfaceMatrixView& matrix = *view.matrixView();
    for (int row = 0; row < results.bodies().size(); ++row) {
        for (int column = 0; column < results.bodies().size(); ++column) {
            if (row == column)
                continue;
            const QPoint centre = matrix.cellRect(row, column).center();
            const int pair = matrix.pairAt(centre);
            QCOMPARE(pair, results.pairIndex(results.bodies().at(row), results.bodies().at(column)));
            const QString text = matrix.cellText(row, column);
            if (pair >= 0)
                QVERIFY2(text.contains(QString::number(results.pairs()[pair].bsaTotal, 'f', 2)), qPrintable(text));
            else
                QVERIFY2(text.contains(QStringLiteral("no buried area")), qPrintable(text));
        }
    }
    const int de = results.pairIndex(QStringLiteral("D"), QStringLiteral("E"));
    QVERIFY(de >= 0);
    QTest::mouseMove(&matrix, matrix.cellRect(1, 0).center());
    QVERIFY2(
        view.hoverLabel()->text().startsWith(QStringLiteral("D – E: buried")), qPrintable(view.hoverLabel()->text()));

    // The table sorts by the number; Copy gives the titles and the rows as shown.
    QTableView& table = *view.pairTable();
    QCOMPARE(table.model()->rowCount(), 14);
    table.sortByColumn(4, Qt::DescendingOrder);
    double previous = 1e30;
    for (int row = 0; row < 14; ++row) {
        const double total = table.model()->index(row, 4).data(Qt::UserRole).toDouble();
        QVERIFY(total <= previous);
        previous = total;
    }
    table.clearSelection();
    view.copyPairs();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 15);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("chain_1\tchain_2\tbsa_1")));
    QVERIFY2(lines.at(1).contains(QStringLiteral("\t2389.91\t")), qPrintable(lines.at(1)));

    // The colour scale runs from the smallest to the largest bsa_total, in the matrix's colours.
    cInterfaceScaleLegend& legend = *view.scaleLegend();
    QVERIFY(legend.isVisible());
    double smallest = 1e30;
    double largest = 0;
    for (const sInterfacePairRow& pair : results.pairs()) {
        smallest = std::min(smallest, pair.bsaTotal);
        largest = std::max(largest, pair.bsaTotal);
    }
    QCOMPARE(legend.range(), std::make_pair(smallest, largest));
    QCOMPARE(legend.labels().first(), QString::number(smallest, 'f', 0) + QStringLiteral(" Å²"));
    QCOMPARE(legend.labels().last(), QString::number(largest, 'f', 0) + QStringLiteral(" Å²"));
    QVERIFY(legend.width() >= legend.minimumSizeHint().width());
    const QImage scale = legend.grab().toImage();
    const QRect bar = legend.barRect();
    const QImage cells = matrix.grab().toImage();
    const sInterfacePairRow& most = *std::max_element(results.pairs().cbegin(), results.pairs().cend(),
        [](const sInterfacePairRow& a, const sInterfacePairRow& b) { return a.bsaTotal < b.bsaTotal; });
    const QPoint mostCell = matrix
                                .cellRect(static_cast<int>(results.bodies().indexOf(most.side1)),
                                    static_cast<int>(results.bodies().indexOf(most.side2)))
                                .center();
    QCOMPARE(scale.pixelColor(bar.right() - 1, bar.center().y()), cells.pixelColor(mostCell + QPoint(0, 6)));
    // The left end in the smallest pair's colour, but for the gradient's rounding.
    const QColor left = scale.pixelColor(bar.left(), bar.center().y());
    const QColor expected = cInterfaceMatrixView::areaColour(smallest, largest);
    QVERIFY2(std::abs(left.red() - expected.red()) + std::abs(left.green() - expected.green())
                + std::abs(left.blue() - expected.blue())
            <= 6,
        qPrintable(left.name() + QLatin1Char(' ') + expected.name()));

    // Under the ASA change criterion, which pairs no residues, the residue contacts are empty
    // cells, and the pointer says why.
    const QString asaChange
        = writeInterfaces(folder.path() + QStringLiteral("/asa"), { QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb") },
            { QStringLiteral("--contact-criterion"), QStringLiteral("3") });
    QVERIFY2(tab.openResults(asaChange, &error), qPrintable(error));
    QCOMPARE(view.results().pairs().size(), std::size_t { 1 });
    QCOMPARE(view.results().pairs()[0].residueContacts, -1);
    QCOMPARE(table.model()->index(0, 7).data().toString(), QString());
    QCOMPARE(table.model()->index(0, 8).data().toString(), QStringLiteral("7"));
    QVERIFY(view.matrixView()->cellText(0, 1).contains(QStringLiteral("residue contacts not defined")));
}

void tst_InterfaceView::chosenPairShowsItsResidues()
{
    QTemporaryDir folder;
    const QString document = writeInterfaces(folder.path(), { QStringLiteral(ZELKON_TEST_DATA_DIR "/1lcd.pdb") });
    cResultsTab tab;
    tab.resize(1000, 700);
    tab.show();
    QString error;
    QVERIFY2(tab.openResults(document, &error), qPrintable(error));
    cInterfaceView& view = *tab.interfaceView();
    const cInterfaceResults& results = view.results();
    QCOMPARE(static_cast<int>(results.pairs().size()), 3);

    for (int pair = 0; pair < 3; ++pair) {
        // Chosen by a click on its cell, or in the table.
        if (pair == 1) {
            const int row = static_cast<int>(results.bodies().indexOf(results.pairs()[pair].side1));
            const int column = static_cast<int>(results.bodies().indexOf(results.pairs()[pair].side2));
            QTest::mouseClick(view.matrixView(), Qt::LeftButton, {}, view.matrixView()->cellRect(row, column).center());
        } else {
            view.choosePair(pair);
        }
        QCOMPARE(view.chosenPair(), pair);
        const sInterfacePairRow& row = results.pairs()[pair];
        QCOMPARE(view.pairTable()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(
            view.sortedPairs()->mapToSource(view.pairTable()->selectionModel()->selectedRows().first()).row(), pair);
        const qsizetype drawn = view.dropSeries(0)->count() + view.dropSeries(1)->count();
        QCOMPARE(drawn, static_cast<qsizetype>(row.residues.size()));
        // The red marks are the residues whose drop passes the document's threshold.
        QCOMPARE(view.interfaceSeries()->count(), row.interfaceResidues1 + row.interfaceResidues2);
        for (const QPointF& mark : view.interfaceSeries()->points())
            QVERIFY(mark.y() > results.interfaceMinDelta());
    }

    // The profile of the repressor's pair with a strand zooms and pans along its residues like
    // the residue profile, and its axis names the second side where its residues start.
    const int repressor = results.pairIndex(QStringLiteral("B"), QStringLiteral("A"));
    QVERIFY(repressor >= 0);
    view.choosePair(repressor);
    const sInterfacePairRow& pair = results.pairs()[repressor];
    const QStringList axis = view.profileView()->axisLabels();
    QVERIFY2(std::any_of(axis.cbegin(), axis.cend(),
                 [&pair](const QString& label) { return label.startsWith(pair.side2 + QLatin1Char(':')); }),
        qPrintable(axis.join(QLatin1Char(' '))));
    expectZoomPanAndReset(*view.profileView(), *view.resetViewButton(), pair.residues.size());
}

void tst_InterfaceView::manyChainsStayReadable()
{
    QTemporaryDir folder;
    const QString document
        = writeInterfaces(folder.path(), { writeLattice(folder.filePath(QStringLiteral("lattice.pdb"))) });
    QVERIFY(!document.isEmpty());
    cResultsTab tab;
    tab.resize(900, 700);
    tab.show();
    QString error;
    QVERIFY2(tab.openResults(document, &error), qPrintable(error));
    const cInterfaceView& view = *tab.interfaceView();
    QCOMPARE(view.results().bodies().size(), 62);
    QVERIFY(view.results().pairs().size() > 60);
    // Cells keep a size the pointer can hit, the matrix scrolls instead, and every cell still
    // names its pair.
    const cInterfaceMatrixView& matrix = *view.matrixView();
    QVERIFY(matrix.cellSize() >= 7);
    QVERIFY(matrix.sizeHint().width() >= 62 * matrix.cellSize());
    const sInterfacePairRow& first = view.results().pairs().front();
    const int row = static_cast<int>(view.results().bodies().indexOf(first.side1));
    const int column = static_cast<int>(view.results().bodies().indexOf(first.side2));
    QCOMPARE(matrix.pairAt(matrix.cellRect(row, column).center()), 0);
    QVERIFY(matrix.cellText(row, column).contains(QString::number(first.bsaTotal, 'f', 2)));
    // The colour scale stays in sight below the matrix, which scrolls on its own, labels whole.
    const cInterfaceScaleLegend& legend = *view.scaleLegend();
    QVERIFY(legend.isVisible());
    QVERIFY(!legend.visibleRegion().isEmpty());
    QVERIFY(legend.width() >= legend.minimumSizeHint().width());
}

// The residue profile of a seven-chain complex: every chain named in full in the list beside
// it, residue numbers on the axis, the wheel zooms, a drag pans, Reset View shows everything,
// and unticked chains lose their lines and marks.
void tst_InterfaceView::profileZoomsPansAndFiltersChains()
{
    QTemporaryDir folder;
    const QString document = writeStructureDocuments(folder.path(), QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb"));
    QVERIFY(!document.isEmpty());
    cResultsTab tab;
    tab.resize(1100, 700);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QString error;
    QVERIFY2(tab.openResults(document, &error), qPrintable(error));
    cProfileChartView& chart = *tab.chartView();
    QVERIFY(!chart.chart()->legend()->isVisible());
    QListWidget& chains = *tab.chainList();
    QCOMPARE(chains.count(), 7);
    for (int row = 0; row < chains.count(); ++row) {
        QCOMPARE(chains.item(row)->text(), QStringLiteral("Chain ") + chart.chainIds().at(row));
        // The whole name fits the list's width.
        QVERIFY(chains.fontMetrics().horizontalAdvance(chains.item(row)->text()) + 40 <= chains.viewport()->width());
    }

    expectZoomPanAndReset(chart, *tab.resetViewButton(), tab.results().residues().size());
    if (QTest::currentTestFailed())
        return;

    // Chain D unticked: its lines hidden, no mark of it.
    QVERIFY(chart.interfaceSeries() && chart.interfaceSeries()->count() > 0);
    const qsizetype marksBefore = chart.interfaceSeries()->count();
    chains.item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(!chart.shownChains().contains(QStringLiteral("D")));
    for (QLineSeries* line : chart.profileSeries())
        QCOMPARE(line->isVisible(), !line->name().startsWith(QStringLiteral("Chain D ")));
    QVERIFY(chart.interfaceSeries()->count() < marksBefore);
    for (const QPointF& mark : chart.interfaceSeries()->points())
        QVERIFY(tab.results().residues()[static_cast<std::size_t>(mark.x()) - 1].chainId != QLatin1String("D"));
}

QTEST_MAIN(tst_InterfaceView)
#include "tst_interface_view.moc"
