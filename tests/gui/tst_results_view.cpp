// SPDX-License-Identifier: GPL-3.0-or-later
// The "Results" tab on real result documents written by the batch tool: the table against the
// batch tool's own tables, one profile line per chain and mode, the residue under the pointer,
// Copy, export, documents that cannot be shown, and the window's File menu entries.
#include "window_test_support.h"

#include "crunqor_linux.h"
#include "profile_chart_view.h"
#include "residue_table_model.h"
#include "result_set.h"
#include "results_tab.h"
#include "user_preferences.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// Given to each batch run as its timestamp and put back into the file names by result(), so the
// tests know the name of each document without listing the folder. The structure and interaction
// runs on 1hpv use the same stamp and folder, and that is what makes their documents companions of
// one another.
const QString stamp = QStringLiteral("202612181200");

// The body of a structure table (.tbl): one whitespace-separated row per residue after the line
// of column titles. Columns: chain, five chain sums, residue id, name, five areas, five relative
// areas, six depth and six protrusion statistics, hydrophobicity.
QList<QStringList> tableRows(const QString& path)
{
    QList<QStringList> rows;
    QFile file(path);
    // A table that cannot be opened gives no rows. The caller notices because it also compares the
    // row count with a fixed number.
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // Set by the title line, which ends in '|', and tested before it is set in the same pass. The
    // title line is therefore not taken as a row itself; rows start on the line after it.
    bool body = false;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (body && !line.isEmpty())
            rows << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (line.endsWith(QLatin1Char('|')))
            body = true;
    }
    return rows;
}

// The tables carry five significant digits, the documents six: both are roundings of one number,
// so they agree within half a unit of the fifth digit (5e-5 relative) plus that of the sixth.
bool agreeToTableDigits(const QString& documentText, const QString& tableText)
{
    // Equal texts must be accepted before any arithmetic: two "inf" would give inf − inf, which is
    // NaN, and the comparison below would then be false.
    if (documentText == tableText)
        return true;
    const double document = documentText.toDouble();
    const double table = tableText.toDouble();
    // The larger magnitude sets the scale, so the order of the two numbers does not matter, and
    // two zeros agree because 0 <= 0. Example: 83.2615 against 83.262 differ by 0.0005, and about
    // 0.0046 is allowed. Near the limit, 1.00005 against 1.0001 differ by 0.00005, with 0.000055
    // allowed.
    return std::abs(document - table) <= 5.5e-5 * std::max(std::abs(document), std::abs(table));
}

// Answers modal message boxes that would otherwise block a test for good. The box runs its own
// event loop inside the call that opened it, and the timer fires in that loop. An instance must
// therefore exist before the action that may open a box.
class cMessageBoxCatcher : public QObject {
public:
    // Polls for message boxes while the test waits inside them, and accepts each one.
    cMessageBoxCatcher()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // With no modal widget the cast gives null and the tick does nothing. Modal widgets of
            // other kinds are left open, as the catcher answers message boxes alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Text and format are read before accept(), which ends the box's event loop and
                // lets the code that owns the box go on.
                texts << box->text();
                formats << box->textFormat();
                box->accept();
            }
        });
        timer.start(20);
    }
    // Grows in step with formats: the same index in both lists belongs to the same box. The number
    // of entries is the number of boxes accepted since the catcher was made.
    QStringList texts;
    QList<Qt::TextFormat> formats;

private:
    QTimer timer;
};

} // namespace

// Takes the place of the desktop's file manager: registered with QDesktopServices for the "file"
// scheme, it records the addresses instead of opening them. The handler is called by slot name, so
// the class needs Q_OBJECT.
class cUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The name must stay equal to the string "open" given to setUrlHandler; the compiler does not
    // check that the two match.
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs initTestCase() first, then the other slots in the order declared, each _data slot
// before the test that it feeds. The batch tool runs only in initTestCase(); later tests read or
// copy its documents and put their own files in folders of their own. The list of recent results
// lives in the user preferences, so it passes from one test to the next.
class tst_ResultsView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void modelRowsEqualTheTables();
    void interfaceAndBindingMarks();
    void missingAndInfiniteValues();
    void profileHasOneSeriesPerChainAndMode_data();
    void profileHasOneSeriesPerChainAndMode();
    void pointerOverPointShowsResidue();
    void copyGivesSortedTabSeparatedRows();
    void exportPngAndSvg();
    void unreadableDocumentLeavesViewAsItWas_data();
    void unreadableDocumentLeavesViewAsItWas();
    void finishedRunShowsItsLastResult();
    void recentResultsAndOutputFolder();
    void largeDocumentIsReadWhileTheWindowRuns();

private:
    // Builds a path and does not look whether the file exists. Example: entry "1hpv" and suffix
    // "_bound.xml" give 1hpv_202612181200_bound.xml in the results folder.
    QString result(const QString& entry, const QString& suffix) const
    {
        return results.filePath(entry + QLatin1Char('_') + stamp + suffix);
    }
    bool runBatch(const QStringList& arguments);

    // Lives as long as the test object and is removed with it, so the documents stay available to
    // every test function.
    QTemporaryDir results;
};

// Runs the batch tool once and waits for it. The caller's arguments, input files among them, come
// first; the quiet flag, the stamp and the output folder are appended, so a caller cannot forget
// what result() depends on.
bool tst_ResultsView::runBatch(const QStringList& arguments)
{
    QProcess batch;
    batch.start(QStringLiteral(ZELKON_BATCH_TOOL),
        arguments
            + QStringList { QStringLiteral("--quiet"), QStringLiteral("--timestamp"), stamp,
                QStringLiteral("--output-dir"), results.path() });
    // waitForFinished() returns false when the tool does not start or is still running after two
    // minutes. The exit code is looked at only when the wait succeeded.
    if (!batch.waitForFinished(120000) || batch.exitCode() != 0) {
        // Puts the tool's own error output into the test log, since the caller's QVERIFY can only
        // say that the run failed.
        qWarning("%s", batch.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Writes every batch document the tests share. If a check fails here, Qt Test runs none of the
// test functions, so they need not test whether the runs succeeded.
void tst_ResultsView::initTestCase()
{
    // The list outlives the process, so entries from an earlier test run would still be in it. It
    // is emptied once here and not between tests.
    userPreferences()->remove(QStringLiteral("results/recent"));
    const QString examples = QStringLiteral(ZELKON_SOURCE_DIR "/data/examples/");
    // 1hpv: both modes and the interaction documents of the same stamp; 1ubq: bound only; 1a0q:
    // interaction documents alone.
    QVERIFY(runBatch({ QStringLiteral("structure"), QStringLiteral("--calc-asa"), QStringLiteral("--calc-rasa"),
        QStringLiteral("--calc-dpx"), QStringLiteral("--calc-cx"), QStringLiteral("--calc-hydro"),
        QStringLiteral("--analyze-bound"), QStringLiteral("--analyze-unbound"), QStringLiteral("--write-xml"),
        QStringLiteral("--write-table"), examples + QStringLiteral("1hpv.pdb") }));
    // Areas alone and the bound mode alone: the copy test counts on this for its four columns, and
    // the profile test for its single line without marks.
    QVERIFY(runBatch({ QStringLiteral("structure"), QStringLiteral("--calc-asa"), QStringLiteral("--analyze-bound"),
        QStringLiteral("--write-xml"), examples + QStringLiteral("1ubq.pdb") }));
    // One run over two inputs writes separate documents for each. 1a0q is never given to a
    // structure run, so its documents have no bound or unbound mode; 1hpv gets companions to the
    // structure documents written above.
    QVERIFY(runBatch({ QStringLiteral("interaction"), QStringLiteral("--contact-criterion"), QStringLiteral("1"),
        QStringLiteral("--write-contacts"), QStringLiteral("--write-binding-residues"),
        QStringLiteral("--write-binding-state"), QStringLiteral("--write-xml"), QStringLiteral("--write-table"),
        examples + QStringLiteral("1hpv.pdb"), examples + QStringLiteral("1a0q.pdb") }));
}

void tst_ResultsView::modelRowsEqualTheTables()
{
    cResultSet set;
    QString error;
    QVERIFY2(set.load(result(QStringLiteral("1hpv"), QStringLiteral("_bound.xml")), &error), qPrintable(error));
    QVERIFY(set.warnings().isEmpty());
    // Only the bound document was named; the others were found beside it by their shared stamp:
    // two structure documents and three from the interaction run make five.
    QCOMPARE(set.files().size(), 5);
    QCOMPARE(set.pdbId(), QStringLiteral("1HPV"));
    cResidueTableModel model;
    model.setResults(set);

    // Table column of each attribute in the batch tool's .tbl rows.
    const QList<QPair<eResultAttribute, int>> tableColumns { { eResultAttribute::asaTotal, 8 },
        { eResultAttribute::relativeAsaTotal, 13 }, { eResultAttribute::depthIndexAverage, 18 },
        { eResultAttribute::protrusionIndexAverage, 24 }, { eResultAttribute::hydrophobicity, 30 } };
    // The model was filled once and holds the columns of both modes side by side, while the batch
    // tool writes one table per mode. Each table is therefore checked against its own columns of
    // the same model.
    for (const eResultMode mode : { eResultMode::bound, eResultMode::unbound }) {
        const QList<QStringList> rows = tableRows(
            result(QStringLiteral("1hpv"), QLatin1Char('_') + resultModeName(mode) + QStringLiteral(".tbl")));
        // Rows are compared by position, without sorting, so the model must keep the residue order
        // of the tables as well as their number.
        QCOMPARE(model.rowCount(), rows.size());
        // Two chains of 99 residues. The fixed number keeps the test from passing on an empty
        // model and an unreadable table, which would agree at zero rows.
        QCOMPARE(rows.size(), 198);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QStringList& cells = rows.at(row);
            // Table cells 1 to 5 hold the chain sums, so the residue id and name are cells 6 and
            // 7, while the model has them in columns 1 and 2.
            QCOMPARE(model.index(row, 0).data().toString(), cells.at(0));
            QCOMPARE(model.index(row, 1).data().toString(), cells.at(6));
            QCOMPARE(model.index(row, 2).data().toString(), cells.at(7));
            // The table columns follow from the row layout: after the name in 7 come five areas
            // from 8, five relative areas from 13, six depth statistics from 18, six protrusion
            // statistics from 24, and the hydrophobicity in 30. The list picks the first of each
            // group.
            for (const auto& [attribute, tableColumn] : tableColumns) {
                const int column = model.valueColumn(attribute, mode);
                // Must come before the column is used: a negative one gives an invalid index,
                // whose data is an empty string, and the digits check would then fail without
                // naming the real cause.
                QVERIFY(column >= 0);
                const QString cell = model.index(row, column).data().toString();
                QVERIFY2(agreeToTableDigits(cell, cells.at(tableColumn)),
                    qPrintable(QStringLiteral("row %1 %2: %3 against %4")
                                   .arg(row)
                                   .arg(resultAttributeName(attribute), cell, cells.at(tableColumn))));
            }
        }
    }
    // The cells keep the documents' own digits (first residue of 1hpv, chain A, Pro 1).
    QCOMPARE(
        model.index(0, model.valueColumn(eResultAttribute::asaTotal)).data().toString(), QStringLiteral("83.2615"));
    QCOMPARE(model.headerData(model.valueColumn(eResultAttribute::asaTotal, eResultMode::unbound), Qt::Horizontal)
                 .toString(),
        QStringLiteral("Total ASA unbound (Å²)"));
}

// Opening one document of 1hpv brings in the other four of its stamp: binding as the batch
// tool's binding-status table has it, a contact count wherever a residue binds, and interface
// residues that bind or whose area differs between the modes.
void tst_ResultsView::interfaceAndBindingMarks()
{
    cResultSet set;
    QVERIFY(set.load(result(QStringLiteral("1hpv"), QStringLiteral("_contacts.xml"))));
    QVERIFY(set.hasMode(eResultMode::bound) && set.hasMode(eResultMode::unbound) && set.hasInteraction());

    // The batch tool's binding-status table: chain, residue id, name, status, criterion.
    QFile statusTable(result(QStringLiteral("1hpv"), QStringLiteral("_binding_status.tbl")));
    QVERIFY(statusTable.open(QIODevice::ReadOnly));
    // Keyed by chain and residue id, such as "A:10", because residue numbers repeat between the
    // two chains.
    QHash<QString, bool> binding;
    while (!statusTable.atEnd()) {
        const QStringList cells
            = QString::fromLatin1(statusTable.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lets only data rows through: titles and other lines do not have exactly five cells with
        // 0 or 1 in the fourth.
        if (cells.size() == 5 && (cells.at(3) == QLatin1String("0") || cells.at(3) == QLatin1String("1")))
            binding.insert(cells.at(0) + QLatin1Char(':') + cells.at(1), cells.at(3) == QLatin1String("1"));
    }
    // Besides a complete read, this shows that no two residues share a key, since a second insert
    // would replace the first and lower the count.
    QCOMPARE(binding.size(), 198);

    int changed = 0;
    int smallChanges = 0;
    for (const sResultResidue& residue : set.residues()) {
        const QString key = residue.chainId + QLatin1Char(':') + residue.residueId;
        // Needed before value(), which returns false for a key that is not there and would make a
        // missing residue look like one that does not bind.
        QVERIFY2(binding.contains(key), qPrintable(key));
        QCOMPARE(residue.binding, binding.value(key));
        QCOMPARE(residue.value(eResultAttribute::bindingStatus).text,
            binding.value(key) ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(residue.binding, residue.contactCount > 0);
        const double change = set.asaChange(residue);
        // Checked before counting, because NaN != 0 is true and a residue without a known change
        // would be counted as changed.
        QVERIFY(!std::isnan(change));
        changed += change != 0;
        // The interface threshold (1 A^2 by default) decides, not any change at all.
        QCOMPARE(set.isInterface(residue), residue.binding || change > 1.0);
        // Counts gains above 0 but within the threshold. These are the residues that tell the rule
        // "change > 1" apart from the rule "any gain".
        smallChanges += change > 0 && change <= 1.0;
    }
    // Without this check and the next one, the loop above could pass on data in which no area
    // changes or no change falls under the threshold, and it would prove nothing about the
    // threshold.
    QVERIFY(changed > 20);
    QVERIFY(smallChanges > 0);
    // A copy, so the threshold of the original stays as it was. With 0 in the copy, a residue that
    // gains 0.4 Å² without binding belongs to the interface; under the default it does not.
    cResultSet strict = set;
    strict.setInterfaceMinDelta(0);
    for (const sResultResidue& residue : strict.residues())
        QCOMPARE(strict.isInterface(residue), residue.binding || set.asaChange(residue) > 0);
}

// A small pair of documents written by hand: a value not computed (−1) is an empty cell that
// sorts below every number and has no point on the profile; an infinite protrusion index stays
// "inf" in the table and has no point either; a hydrophobicity of −1 is a value; a numbering that
// restarts within a chain keeps its residues apart; without areas, the relative areas tell the
// interface; character references in names are read as characters.
void tst_ResultsView::missingAndInfiniteValues()
{
    // Builds one document of three residues in chain A, numbered 1, 2 and 1 again. Only the mode
    // and two values of the first residue vary. The second has −1 for both measures, and the third
    // has the same values in both modes, so the first alone can show a difference.
    auto document = [](const char* mode, const char* firstRelative, const char* firstProtrusion) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n"
                          "<cPdbPeptide xmlns=\"http://zelkon.org/nym/namespaces/PDB\">\n"
                          "  <pdb_id>T&#233;ST</pdb_id>\n  <analysis_type>")
            + mode
            + "</analysis_type>\n  <chains>\n    <chain>\n      <serial_id>A</serial_id>\n      <residues>\n"
              "        <residue><name>ALA</name><serial_id>1</serial_id><relative_asa><total>"
            + firstRelative + "</total></relative_asa><protrusion_index><average>" + firstProtrusion
            + "</average></protrusion_index><hydrophobicity>-1</hydrophobicity></residue>\n"
              "        <residue><name>UNK</name><serial_id>2</serial_id><relative_asa><total>-1</total>"
              "</relative_asa><protrusion_index><average>-1</average></protrusion_index>"
              "<hydrophobicity>0</hydrophobicity></residue>\n"
              "        <residue><name>GLY</name><serial_id>1</serial_id><relative_asa><total>80.5</total>"
              "</relative_asa><protrusion_index><average>1.25</average></protrusion_index>"
              "<hydrophobicity>-0.4</hydrophobicity></residue>\n"
              "      </residues>\n    </chain>\n  </chains>\n</cPdbPeptide>";
    };
    QTemporaryDir folder;
    // The two names differ only in the mode after the stamp, so opening the bound document also
    // brings in the unbound one.
    QFile bound(folder.filePath(QStringLiteral("t_202612181200_bound.xml")));
    QFile unbound(folder.filePath(QStringLiteral("t_202612181200_unbound.xml")));
    QVERIFY(bound.open(QIODevice::WriteOnly) && bound.write(document("bound", "50", "inf")) > 0);
    QVERIFY(unbound.open(QIODevice::WriteOnly) && unbound.write(document("unbound", "60", "2.5")) > 0);
    // Closing writes out what QFile still buffers. The tab opens the files by name and could
    // otherwise read them empty or cut short.
    bound.close();
    unbound.close();

    cResultsTab tab;
    QString error;
    QVERIFY2(tab.openResults(bound.fileName(), &error), qPrintable(error));
    const cResultSet& set = tab.results();
    QCOMPARE(set.pdbId(), QStringLiteral("TéST"));
    QCOMPARE(set.residues().size(), std::size_t(3));
    QCOMPARE(set.residues()[2].residueName, QStringLiteral("GLY"));
    // The relative area of the first residue goes from 50 bound to 60 unbound, a gain of 10. The
    // second has no area in either mode and the third has 80.5 in both, so neither is marked
    // below.
    QVERIFY(set.isInterface(set.residues()[0]));
    QVERIFY(!set.isInterface(set.residues()[1]) && !set.isInterface(set.residues()[2]));

    const cResidueTableModel* model = tab.model();
    const int relative = model->valueColumn(eResultAttribute::relativeAsaTotal, eResultMode::bound);
    const int protrusion = model->valueColumn(eResultAttribute::protrusionIndexAverage, eResultMode::bound);
    const int hydrophobicity = model->valueColumn(eResultAttribute::hydrophobicity, eResultMode::bound);
    QCOMPARE(model->index(1, relative).data().toString(), QString());
    QCOMPARE(model->index(1, relative).data(residueSortRole).toDouble(), -INFINITY);
    QCOMPARE(model->index(0, protrusion).data().toString(), QStringLiteral("inf"));
    QCOMPARE(model->index(0, protrusion).data(residueSortRole).toDouble(), INFINITY);
    // -1 marks an undefined hydrophobicity as it does every other value (a residue off the scale).
    QCOMPARE(model->index(0, hydrophobicity).data().toString(), QString());
    QCOMPARE(model->index(2, hydrophobicity).data().toString(), QStringLiteral("-0.4"));
    // The interface flag is the last column, whatever value columns the documents bring, so it is
    // reached from the end.
    QCOMPARE(model->index(0, model->columnCount() - 1).data().toString(), QStringLiteral("yes"));

    // Relative ASA: residues 1 and 3 in both modes; CX: 2 of 3 bound (inf, −1 left out), 2 unbound.
    tab.attributeChoice()->setCurrentIndex(tab.attributeChoice()->findText(QStringLiteral("Relative ASA")));
    QCOMPARE(tab.chartView()->profileSeries().at(0)->count(), 2);
    QCOMPARE(tab.chartView()->profileSeries().at(1)->count(), 2);
    QVERIFY(tab.chartView()->interfaceSeries() && tab.chartView()->interfaceSeries()->count() == 1);
    tab.attributeChoice()->setCurrentIndex(tab.attributeChoice()->findText(QStringLiteral("CX average")));
    // Bound averages are inf, −1 and 1.25, which leaves one point; unbound averages are 2.5, −1
    // and 1.25, which leaves two.
    QCOMPARE(tab.chartView()->profileSeries().at(0)->count(), 1);
    QCOMPARE(tab.chartView()->profileSeries().at(1)->count(), 2);
}

void tst_ResultsView::profileHasOneSeriesPerChainAndMode_data()
{
    // The column names and types must match the QFETCH lines of the test, which look them up by
    // name at run time.
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("series");
    QTest::addColumn<bool>("marks");
    // The unbound document is opened, yet the bound line is expected first in each chain: the
    // order of the lines does not depend on which companion was named.
    QTest::addRow("bound and unbound, two chains")
        << result(QStringLiteral("1hpv"), QStringLiteral("_unbound.xml")) << QStringLiteral("Total ASA")
        << QStringList { QStringLiteral("Chain A bound"), QStringLiteral("Chain A unbound"),
               QStringLiteral("Chain B bound"), QStringLiteral("Chain B unbound") }
        << true;
    // No marks: with a single mode there is no change of area, and no interaction document says
    // what binds.
    QTest::addRow("bound only, one chain")
        << result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml")) << QStringLiteral("Total ASA")
        << QStringList { QStringLiteral("Chain A bound") } << false;
    // Contacts belong to no mode, so the line names end at the chain. L before H is not
    // alphabetical, so a sorted chain list would fail here.
    QTest::addRow("interaction documents only")
        << result(QStringLiteral("1a0q"), QStringLiteral("_binding_residues.xml")) << QStringLiteral("Contacts")
        << QStringList { QStringLiteral("Chain L"), QStringLiteral("Chain H") } << true;
}

void tst_ResultsView::profileHasOneSeriesPerChainAndMode()
{
    QFETCH(QString, document);
    QFETCH(QString, attribute);
    QFETCH(QStringList, series);
    QFETCH(bool, marks);
    cResultsTab tab;
    QString error;
    QVERIFY2(tab.openResults(document, &error), qPrintable(error));
    // Nothing has been chosen yet, so this checks which attribute the tab picks by itself for
    // these documents.
    QCOMPARE(tab.attributeChoice()->currentText(), attribute);

    QStringList names;
    int points = 0;
    for (const QLineSeries* line : tab.chartView()->profileSeries()) {
        names << line->name();
        points += static_cast<int>(line->count());
    }
    QCOMPARE(names, series);
    // Every residue has a value in every mode shown.
    const qsizetype modes = series.size() / tab.results().chains().size();
    // For 1hpv this is 198 residues times two modes, 396 points. A residue left out of any line
    // would lower the sum.
    QCOMPARE(points, static_cast<int>(tab.results().residues().size() * static_cast<std::size_t>(modes)));
    QCOMPARE(tab.chartView()->interfaceSeries() != nullptr, marks);
    // The chart holds the lines and the marks, nothing else.
    QCOMPARE(tab.chartView()->chart()->series().size(), series.size() + (marks ? 1 : 0));

    // Another attribute of the same kind redraws with the same lines.
    const int other = tab.attributeChoice()->findText(
        attribute == QLatin1String("Contacts") ? QStringLiteral("Binding") : QStringLiteral("Relative ASA"));
    // findText() gives −1 when the choice does not offer the attribute, and the redraw is then
    // skipped. 1ubq was run without relative areas.
    if (other >= 0) {
        tab.attributeChoice()->setCurrentIndex(other);
        QCOMPARE(tab.chartView()->profileSeries().size(), series.size());
    }
}

void tst_ResultsView::pointerOverPointShowsResidue()
{
    cResultsTab tab;
    QVERIFY(tab.openResults(result(QStringLiteral("1hpv"), QStringLiteral("_bound.xml")), nullptr));
    tab.resize(900, 700);
    tab.show();
    // The positions computed below come from the laid-out chart, so the window has to be on screen
    // at its final size first.
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    cProfileChartView* view = tab.chartView();
    // Chain B bound, its tenth point: residue 10 of chain B, 99 residues after chain A's.
    QLineSeries* chainB = view->profileSeries().at(2);
    // Lines are ordered A bound, A unbound, B bound, B unbound, which makes index 2 chain B bound.
    // The x value counts residues from 1 across the chains, so the tenth point of B lies at 99 +
    // 10 = 109.
    const QPointF value = chainB->at(9);
    // Goes from the point's value to the chart's coordinates, then to the scene, then to the
    // view's viewport, where mouse events are delivered.
    const QPoint position = view->mapFromScene(view->chart()->mapToScene(view->chart()->mapToPosition(value, chainB)));
    // Sent straight to the viewport, so the test does not depend on where the real pointer is. No
    // button is held, which makes it a hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(view->viewport()->mapToGlobal(position)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    const QString text = view->hoverText();
    QVERIFY2(text.startsWith(QStringLiteral("Chain B, residue 10 LEU\n")), qPrintable(text));
    // The x value starts at 1 and the residue list at 0, so x = 109 is the residue at index 108.
    const sResultResidue& residue = tab.results().residues().at(static_cast<std::size_t>(value.x()) - 1);
    QCOMPARE(residue.chainId + residue.residueId, QStringLiteral("B10"));
    QVERIFY(text.contains(QStringLiteral("Total ASA: bound ") + residue.value(eResultAttribute::asaTotal).text
        + QStringLiteral(" Å², unbound ")));
    // The hover text puts the residue on a line of its own; the label shows the same text on one
    // line, with "; " in place of the line break.
    QVERIFY(tab.hoverLabel()->text().startsWith(QStringLiteral("Chain B, residue 10 LEU; ")));

    // Away from every point: nothing.
    QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), QPointF(view->viewport()->mapToGlobal(QPoint(2, 2))),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The corner lies outside the plot area. The text of the first move must be cleared, not left
    // standing.
    QApplication::sendEvent(view->viewport(), &away);
    QVERIFY(view->hoverText().isEmpty());
}

void tst_ResultsView::copyGivesSortedTabSeparatedRows()
{
    cResultsTab tab;
    QVERIFY(tab.openResults(result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml")), nullptr));
    const int asaColumn = tab.model()->valueColumn(eResultAttribute::asaTotal);
    tab.tableView()->sortByColumn(asaColumn, Qt::DescendingOrder);

    tab.copyTable();
    QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // The copied text ends with a line break, so the split leaves one empty string at the end. It
    // is taken off before the lines are counted.
    QCOMPARE(lines.takeLast(), QString());
    // The title line and the 76 residues of 1ubq.
    QCOMPARE(lines.size(), 1 + 76);
    QCOMPARE(lines.first(), QStringLiteral("Chain\tResidue\tName\tTotal ASA bound (Å²)"));
    // Infinity lets the first row pass whatever its area is; from then on each row is compared
    // with the one before it.
    double previous = INFINITY;
    for (qsizetype line = 1; line < lines.size(); ++line) {
        const QStringList cells = lines.at(line).split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 4);
        const double area = cells.at(3).toDouble();
        QVERIFY(area <= previous);
        previous = area;
    }

    // With rows selected, only those, in the order shown.
    tab.tableView()->selectRow(2);
    // Adds the first row to the third one already selected; the Select flag keeps the earlier
    // selection. The rows are chosen in the order 2, 0 so that a copy in the order of selection
    // would fail. The index comes from the sorted model because that is the one the table shows.
    tab.tableView()->selectionModel()->select(
        tab.sortedModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tab.copyTable();
    const QStringList selected = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(selected.size(), 3);
    QCOMPARE(selected.at(1), lines.at(1));
    QCOMPARE(selected.at(2), lines.at(3));
}

void tst_ResultsView::exportPngAndSvg()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    window.resize(1050, 735);
    window.show();
    QVERIFY(window.openResults(result(QStringLiteral("1hpv"), QStringLiteral("_bound.xml"))));
    cResultsTab* tab = window.resultsView();
    // The picture takes its size from the chart's viewport, so the tab must be in front and laid
    // out before the export.
    fixture.ui().tabWidgetModuleChoice->setCurrentWidget(tab);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A name without suffix gets the picture's.
    fixture.answer(fixture.path(QStringLiteral("profile")));
    // The file dialog is asked for inside click(), so its answer has to be set beforehand. When
    // click() returns, the file has been written.
    tab->findChild<QPushButton*>(QStringLiteral("pushButtonResultsExportPng"))->click();
    const QImage picture(fixture.path(QStringLiteral("profile.png")));
    QVERIFY(!picture.isNull());
    // The export draws at twice the size on screen in both directions.
    QCOMPARE(picture.size(), tab->chartView()->viewport()->size() * 2);
    // The dialog proposes the document's name without its suffix, followed by the attribute in
    // lower case and the picture's suffix.
    QVERIFY(fixture.dialogCalls().last().start.endsWith(QStringLiteral("1hpv_202612181200_bound_total_asa.png")));

    fixture.answer(fixture.path(QStringLiteral("profile.svg")));
    tab->findChild<QPushButton*>(QStringLiteral("pushButtonResultsExportSvg"))->click();
    QFile drawing(fixture.path(QStringLiteral("profile.svg")));
    QVERIFY(drawing.open(QIODevice::ReadOnly));
    const QByteArray svg = drawing.readAll();
    QVERIFY(svg.contains("<svg") && svg.contains("</svg>"));
    QVERIFY(svg.contains("<title>1HPV: Total ASA (Å²)</title>"));

    // A folder that does not exist: a message with the file and the reason, nothing written.
    cMessageBoxCatcher catcher;
    fixture.answer(fixture.path(QStringLiteral("missing/profile.png")));
    tab->findChild<QPushButton*>(QStringLiteral("pushButtonResultsExportPng"))->click();
    // click() comes back only after the catcher has accepted the box, so the text is already
    // recorded here.
    QCOMPARE(catcher.texts.size(), 1);
    QVERIFY2(catcher.texts.first().startsWith(QStringLiteral("Could not write ")
                 + fixture.path(QStringLiteral("missing/profile.png")) + QStringLiteral(": ")),
        qPrintable(catcher.texts.first()));
}

void tst_ResultsView::unreadableDocumentLeavesViewAsItWas_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    QFile bound(result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml")));
    // The faulty documents are cut or altered from this valid one, so each row fails for the one
    // reason it names.
    QVERIFY(bound.open(QIODevice::ReadOnly));
    const QByteArray document = bound.readAll();
    QTest::addRow("not XML") << QByteArray("ATOM      1  N   MET A   1      27.340  24.430   2.614\n")
                             << QStringLiteral(": line 1: ");
    QTest::addRow("empty file") << QByteArray() << QStringLiteral(": line 1: ");
    // Half of the document ends inside open elements. The line of the error depends on its length,
    // so only the start of the message is fixed.
    QTest::addRow("truncated document") << document.left(document.size() / 2) << QStringLiteral(": line ");
    QTest::addRow("foreign root") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>")
                                  << QStringLiteral(": line 2: <html> is not the root of a structure or "
                                                    "interaction result document");
    QByteArray badNumber = document;
    // replace() changes every <total>, so the first value read already fails.
    badNumber.replace("<total>", "<total>x");
    QTest::addRow("value that is not a number") << badNumber << QStringLiteral("is not a number");
    QByteArray badMode = document;
    badMode.replace("<analysis_type>bound", "<analysis_type>sideways");
    QTest::addRow("unknown analysis type") << badMode << QStringLiteral(": line 4: unknown analysis type \"sideways\"");
    // Here the contents are a marker, not a document: the test sees this word and writes no file,
    // so the path leads nowhere.
    QTest::addRow("missing file") << QByteArray("missing") << QStringLiteral("Could not open result file ");
}

void tst_ResultsView::unreadableDocumentLeavesViewAsItWas()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    // A good document is shown first so that there is something to preserve; its title, rows and
    // columns are noted before the faulty one is tried.
    QVERIFY(window.openResults(result(QStringLiteral("1hpv"), QStringLiteral("_bound.xml"))));
    cResultsTab* tab = window.resultsView();
    const QString title = tab->titleLabel()->text();
    const int rows = tab->model()->rowCount();
    const int columns = tab->model()->columnCount();

    // Named like a result, so that companions would be looked for too.
    const QString path = fixture.path(QStringLiteral("bad_202612181200_bound.xml"));
    if (contents != "missing")
        fixture.writeFile(QStringLiteral("bad_202612181200_bound.xml"), contents);
    cMessageBoxCatcher catcher;
    // The call returns after the box is accepted, so the checks that follow see the window in its
    // settled state.
    QVERIFY(!window.openResults(path));
    QCOMPARE(catcher.texts.size(), 1);
    // Shown as it is: a name or root element that looks like markup is not rendered.
    QCOMPARE(catcher.formats.first(), Qt::PlainText);
    QVERIFY2(catcher.texts.first().contains(path) && catcher.texts.first().contains(message),
        qPrintable(catcher.texts.first()));

    QCOMPARE(tab->titleLabel()->text(), title);
    QCOMPARE(tab->model()->rowCount(), rows);
    QCOMPARE(tab->model()->columnCount(), columns);
    // Two chains in two modes, as before: the chart too must keep the earlier document, not only
    // the table.
    QCOMPARE(tab->chartView()->profileSeries().size(), 4);
    QCOMPARE(tab->results().pdbId(), QStringLiteral("1HPV"));
    // A document that could not be shown must not be offered again in the recent entries.
    for (const QAction* action : window.recentResultsMenu()->actions())
        QVERIFY(action->data().toString() != path);
}

// After a run of the window the tab shows the last input's result; the run's older documents
// and those of other inputs are not taken.
void tst_ResultsView::finishedRunShowsItsLastResult()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    const QString output = fixture.path(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(output));
    // A document of the last input from an earlier run, older than this run.
    const QString stale = output + QStringLiteral("/1ubq_201001010000_bound.xml");
    // The copy is a bound document while the run below writes an unbound one. If the old file were
    // shown or taken as a companion, the bound mode would appear, and the last checks look for
    // that.
    QVERIFY(QFile::copy(result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml")), stale));
    QFile staleFile(stale);
    QVERIFY(staleFile.open(QIODevice::ReadWrite));
    // A fresh copy may carry the current time and look like part of the run, so it is dated one
    // day back. QFile can set the time only while the file is open.
    QVERIFY(staleFile.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    staleFile.close();

    // The order matters: 1ubq is given last, so its result is the one the tab has to show.
    fixture.answer(QStringList {
        QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb"), QStringLiteral(ZELKON_TEST_DATA_DIR "/1ubq.pdb") });
    ui.pushButtonQORFileOpen->click();
    ui.checkBoxCalcASA->click();
    ui.checkBoxQORAnalyseChain->setChecked(true);
    ui.checkBoxQORXMLOutput->setChecked(true);
    ui.lineEditQOROutputDir->setText(output);
    ui.lineEditRadiiFile->setText(QStringLiteral(ZELKON_SOURCE_DIR "/data/protor.radii"));
    // Must exist before the run starts, since a spy records only the signals sent after it was
    // made.
    QSignalSpy opened(window.resultsView(), &cResultsTab::resultsOpened);
    ui.pushButtonQORRUN->click();
    QVERIFY(QTest::qWaitFor([&] { return !window.structureRun()->isRunning(); }, 120000));
    // The result is opened after the run has ended, possibly a little later than isRunning() turns
    // false, hence a second, short wait. On failure the text of the run's pane is printed.
    QVERIFY2(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 2000), qPrintable(paneText(ui.textBrowserQORDisplay)));
    const QString shown = opened.first().first().toString();
    QVERIFY2(shown.startsWith(QDir(output).absolutePath() + QStringLiteral("/1ubq_")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("_unbound.xml")), qPrintable(shown));
    QVERIFY(shown != stale);
    QCOMPARE(window.resultsView()->results().pdbId(), QStringLiteral("1UBQ"));
    QVERIFY(window.resultsView()->results().hasMode(eResultMode::unbound));
    QVERIFY(!window.resultsView()->results().hasMode(eResultMode::bound));
    QCOMPARE(window.recentResultsMenu()->actions().value(0)->data().toString(), shown);
}

void tst_ResultsView::recentResultsAndOutputFolder()
{
    // The settings files of a window that showed no results, to compare with.
    cWindowFixture plain;
    // Opening and closing an otherwise unused window gives a settings file to compare with,
    // whatever number of lines the program writes.
    plain.open();
    plain.close();
    const QStringList settingsBefore = fileLines(plain.path(QStringLiteral("qor_program_settings.set")));

    cWindowFixture fixture;
    {
        zelkon& window = fixture.open();
        QVERIFY(window.openResults(result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml"))));
        QVERIFY(window.openResults(result(QStringLiteral("1hpv"), QStringLiteral("_unbound.xml"))));
        // Opens 1ubq a second time. It has to move to the front of the list without being entered
        // twice, which the count of 1 below confirms.
        QVERIFY(window.openResults(result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml"))));
    }
    fixture.close();
    // Kept by QSettings, not in the settings files, and read by the next window.
    QCOMPARE(fileLines(fixture.path(QStringLiteral("qor_program_settings.set"))).size(), settingsBefore.size());
    zelkon& window = fixture.open();
    QMenu* recent = window.recentResultsMenu();
    // Sent by hand because the menu is never really shown; whatever fills it on opening runs now.
    emit recent->aboutToShow();
    QStringList entries;
    for (const QAction* action : recent->actions()) {
        // Entries that stand for a file carry its path as data; those without one are passed over.
        if (!action->data().toString().isEmpty())
            entries << action->data().toString();
    }
    // A lower bound, not an exact number: documents shown by earlier tests are still in the list.
    // Only the first two places are certain.
    QVERIFY(entries.size() >= 2);
    QCOMPARE(entries.at(0), result(QStringLiteral("1ubq"), QStringLiteral("_bound.xml")));
    QCOMPARE(entries.at(1), result(QStringLiteral("1hpv"), QStringLiteral("_unbound.xml")));
    QCOMPARE(entries.count(entries.at(0)), 1);
    // Uses the place in the menu itself, where the files come first, so index 1 is the 1hpv
    // document checked above.
    recent->actions().at(1)->trigger();
    QCOMPARE(window.resultsView()->results().pdbId(), QStringLiteral("1HPV"));
    QCOMPARE(fixture.ui().tabWidgetModuleChoice->currentWidget(), window.resultsView());

    // Open Output Folder opens the folder of the current tab.
    cUrlCatcher catcher;
    // Holds for the whole application until it is unset, which happens below before catcher goes
    // out of scope; otherwise the handler would point to a destroyed object.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QAction* openFolder = window.findChild<QAction*>(QStringLiteral("actionOpenOutputFolder"));
    QVERIFY(openFolder);
    // The Results tab is in front, so this first call must give the folder of the document shown.
    // After the change of tab, the same action must give the output folder entered there.
    openFolder->trigger();
    fixture.ui().tabWidgetModuleChoice->setCurrentWidget(fixture.ui().tabQOR);
    fixture.ui().lineEditQOROutputDir->setText(fixture.path(QString()));
    openFolder->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.at(0), QUrl::fromLocalFile(results.path()));
    // Both sides are compared as plain absolute paths, so a trailing slash in the text field does
    // not matter.
    QCOMPARE(catcher.urls.at(1).toLocalFile(), QDir(fixture.path(QString())).absolutePath());
}

void tst_ResultsView::largeDocumentIsReadWhileTheWindowRuns()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    QByteArray document = "<?xml version=\"1.0\"?>\n<cPdbPeptide><pdb_id>WIDE</pdb_id>"
                          "<analysis_type>bound</analysis_type><chains><chain><serial_id>A</serial_id><residues>\n";
    // Enough residues to keep the reader busy for longer than the 1 ms timer needs; with a small
    // document the reading could end before the first tick.
    constexpr int residues = 60000;
    for (int serial = 1; serial <= residues; ++serial)
        document += "<residue><name>ALA</name><serial_id>" + QByteArray::number(serial)
            + "</serial_id><asa><total>12.5</total></asa></residue>\n";
    document += "</residues></chain></chains></cPdbPeptide>\n";
    fixture.writeFile(QStringLiteral("wide_202612181200_bound.xml"), document);
    const QString path = fixture.path(QStringLiteral("wide_202612181200_bound.xml"));

    // The window's timers keep running while the document is read in another thread.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    // Returns once the document is shown, but lets events through while it waits. If the reading
    // held up the window's thread, ticks would still be 0 afterwards.
    QVERIFY(window.showResults(path));
    // Stopped at once, so every tick counted fell within the call.
    timer.stop();
    QVERIFY(ticks > 0);
    QCOMPARE(window.resultsView()->model()->rowCount(), residues);
    QCOMPARE(fixture.ui().tabWidgetModuleChoice->currentWidget(), window.resultsView());
    // The list stores the absolute path, so the expected path is made absolute before the
    // comparison.
    QCOMPARE(window.recentResultsMenu()->actions().value(0)->data().toString(), QFileInfo(path).absoluteFilePath());
}

QTEST_MAIN(tst_ResultsView)
#include "tst_results_view.moc"
