// SPDX-License-Identifier: GPL-3.0-or-later
// Building the profile chart and finding the residue under the pointer.
#include "profile_chart_view.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

namespace {

// Distinct hues for the chains, in order; red is left for the interface marks.
const QList<QColor>& chainColours()
{
    static const QList<QColor> colours { QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
        QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
        QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf) };
    return colours;
}
// Used for the marks alone, so they stand out from every chain's line.
const QColor interfaceColour(0xd6, 0x27, 0x28);

// A point counts as under the pointer within this distance.
constexpr double hoverRadiusPixels = 8.0;

bool writeFile(const QString& path, const QByteArray& contents, QString* error)
{
    // QSaveFile writes to a temporary file and commit() puts it in the target's place, so a failed
    // write leaves an existing file as it was. The order of the conditions matters: commit() is
    // reached only after all bytes were accepted.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return true;
    // A caller that does not need the reason may pass null.
    if (error)
        *error = QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    return false;
}

QString valueWithUnit(const sResultValue& value, eResultAttribute attribute)
{
    // The value's own text is shown rather than its number formatted anew; an undefined value
    // becomes a dash without a unit.
    if (!value.defined())
        return QStringLiteral("–");
    const QString unit = resultAttributeUnit(attribute);
    return unit.isEmpty() ? value.text : value.text + QLatin1Char(' ') + unit;
}

} // namespace

cProfileChartView::cProfileChartView(QWidget* parent)
    : cResidueAxisChartView(parent)
{
    // The chains are listed beside the chart, where no name is ever cut.
    chart()->legend()->hide();
    chart()->setMargins(QMargins(4, 4, 4, 4));
}

// The remainder wraps round the nine colours, so chain index 9 gets the colour of index 0 again.
// The index must not be negative, as the remainder would then be negative too and out of range for
// at().
QColor cProfileChartView::chainColour(int chainIndex) { return chainColours().at(chainIndex % chainColours().size()); }

// Rebuilds the chart from nothing: the old series and axes go, one line per chain and mode is
// added, the base class gets the residue axis, and the marks come last. lines, lineResidues and
// lineChains grow together, so one index serves all three.
void cProfileChartView::showProfile(const cResultSet& shown, eResultAttribute attribute)
{
    // The residue indices kept in lineResidues and interfaceResidues point into this member, so it
    // may change only together with them.
    results = shown;
    QChart* profile = chart();
    // The base class has to let go of the old axis before it is deleted below; without an axis its
    // zooming and panning do nothing.
    setResidueAxis(nullptr, {});
    // This also deletes the series, so the pointers in lines and interfaceMarks are stale until
    // they are cleared below.
    profile->removeAllSeries();
    const QList<QAbstractAxis*> axes = profile->axes();
    for (QAbstractAxis* axis : axes) {
        // removeAxis() gives the axis back to the caller, who then has to delete it.
        profile->removeAxis(axis);
        delete axis;
    }
    lines.clear();
    lineResidues.clear();
    lineChains.clear();
    interfaceMarks = nullptr;
    interfaceResidues.clear();
    shownAttribute = attribute;
    chains = results.isEmpty() ? QStringList() : results.chains();
    visibleChains = chains;
    // Tells listeners that the text of a residue from the previous profile no longer holds.
    setHovered({});
    // The chart stays empty here and no residue axis is set, which also makes a later
    // markInterfaces() stop early.
    if (results.isEmpty() || !results.hasAttribute(attribute)) {
        profile->setTitle({});
        return;
    }

    const std::vector<sResultResidue>& residues = results.residues();
    QString yTitle = resultAttributeName(attribute);
    if (!resultAttributeUnit(attribute).isEmpty())
        yTitle += QStringLiteral(" (") + resultAttributeUnit(attribute) + QLatin1Char(')');
    profile->setTitle(results.pdbId().isEmpty() ? yTitle : results.pdbId() + QStringLiteral(": ") + yTitle);

    // The residues stand one after another along the axis, chain after chain, at 1, 2, ...,
    // labelled with their numbers.
    auto* positionAxis = new QCategoryAxis;
    positionAxis->setTitleText(tr("Residue (chains in file order)"));
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(yTitle);
    yAxis->setLabelFormat(QStringLiteral("%g"));
    profile->addAxis(positionAxis, Qt::AlignBottom);
    profile->addAxis(yAxis, Qt::AlignLeft);

    // An empty range to start with: the first finite value replaces both ends, and low stays
    // infinite if there is none, which the check after the loops relies on.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (qsizetype chainIndex = 0; chainIndex < chains.size(); ++chainIndex) {
        const QString& chainId = chains.at(chainIndex);
        const QColor colour = chainColour(static_cast<int>(chainIndex));
        for (const eResultMode mode : { eResultMode::bound, eResultMode::unbound }) {
            // A mode the set lacks gets no line, so the number of lines per chain varies and
            // lineChains has to record which chain each belongs to.
            if (!results.hasAttribute(attribute, mode))
                continue;
            auto* line = new QLineSeries;
            line->setName(resultAttributeHasModes(attribute) ? tr("Chain %1 %2").arg(chainId, resultModeName(mode))
                                                             : tr("Chain %1").arg(chainId));
            QPen pen(mode == eResultMode::bound ? colour : colour.lighter(130));
            pen.setWidthF(1.5);
            if (mode == eResultMode::unbound)
                pen.setStyle(Qt::DashLine);
            line->setPen(pen);
            // Skipped values make a point's place in the line differ from its residue index, so
            // this list leads back. If residues 0, 1 and 2 are of this chain and 1 has no value,
            // the points stand at 1 and 3 and the list holds 0 and 2.
            std::vector<int> pointResidues;
            for (std::size_t index = 0; index < residues.size(); ++index) {
                if (residues[index].chainId != chainId)
                    continue;
                const sResultValue& value = residues[index].value(attribute, mode);
                // A missing or infinite value (a protrusion index without bound) has no place on
                // the axis; the line runs on from the neighbours.
                if (!value.defined() || !std::isfinite(value.number))
                    continue;
                // The position is the index in the whole set plus one, not a count within the
                // chain; labelResidues() subtracts the one again to find the residue.
                line->append(static_cast<double>(index) + 1, value.number);
                pointResidues.push_back(static_cast<int>(index));
                low = std::min(low, value.number);
                high = std::max(high, value.number);
            }
            // The line has to be in the chart before an axis can be attached to it.
            profile->addSeries(line);
            line->attachAxis(positionAxis);
            line->attachAxis(yAxis);
            lines << line;
            lineResidues.push_back(std::move(pointResidues));
            lineChains.push_back(static_cast<int>(chainIndex));
        }
    }
    // Residues without a value are listed too, so that entry n always belongs to position n + 1.
    std::vector<sAxisResidue> axisResidues;
    axisResidues.reserve(residues.size());
    for (const sResultResidue& residue : residues)
        axisResidues.push_back({ residue.chainId, residue.residueId });
    // Has to come before markInterfaces(), which draws nothing without a residue axis.
    setResidueAxis(positionAxis, std::move(axisResidues));
    markInterfaces();

    // No finite value was found, so the axis gets a plain range from 0 to 1.
    if (!std::isfinite(low)) {
        low = 0;
        high = 1;
    } else if (low == high) {
        // A flat profile would leave the axis without height; values that are all 5 get a range
        // from 4 to 6.
        low -= 1;
        high += 1;
    }
    yAxis->setRange(low, high);
    // Rounds the range and its ticks to even numbers, starting from the range just set.
    yAxis->applyNiceNumbers();
}

// Drops the old marks and builds new ones from the stored results, attribute and shown chains. The
// old ones go first, so that each early return leaves a null pointer and an empty index list.
void cProfileChartView::markInterfaces()
{
    QChart* profile = chart();
    if (interfaceMarks) {
        // The chart gives up the series without deleting it, so that is done here.
        profile->removeSeries(interfaceMarks);
        delete interfaceMarks;
        interfaceMarks = nullptr;
    }
    interfaceResidues.clear();
    if (!residueAxis())
        return;
    // Interface marks sit on the bound profile (the unbound one where there is no bound value),
    // for the chains shown.
    const std::vector<sResultResidue>& residues = results.residues();
    QList<QPointF> marks;
    for (std::size_t index = 0; index < residues.size(); ++index) {
        if (!visibleChains.contains(residues[index].chainId) || !results.isInterface(residues[index]))
            continue;
        // A pointer, because it may be turned to the unbound value; the second check then drops
        // residues that have a finite value in neither mode.
        const sResultValue* value = &residues[index].value(shownAttribute, eResultMode::bound);
        if (!value->defined() || !std::isfinite(value->number))
            value = &residues[index].value(shownAttribute, eResultMode::unbound);
        if (!value->defined() || !std::isfinite(value->number))
            continue;
        // Both lists grow in step, as residueAt() looks up the residue of a mark by the mark's
        // place in the series.
        marks << QPointF(static_cast<double>(index) + 1, value->number);
        interfaceResidues.push_back(static_cast<int>(index));
    }
    if (marks.isEmpty())
        return;
    interfaceMarks = new QScatterSeries;
    interfaceMarks->setName(tr("Interface residues"));
    interfaceMarks->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    interfaceMarks->setMarkerSize(7);
    interfaceMarks->setColor(interfaceColour);
    interfaceMarks->setBorderColor(interfaceColour.darker(130));
    interfaceMarks->append(marks);
    profile->addSeries(interfaceMarks);
    // The chart holds just the residue axis and the value axis, and the marks need both to move
    // with the lines when the view is zoomed or panned.
    for (QAbstractAxis* axis : profile->axes())
        interfaceMarks->attachAxis(axis);
}

// Lines are hidden rather than removed, so the lists that run parallel to them stay valid and the
// value axis keeps its range. The marks of all chains share one series, which therefore has to be
// built again.
void cProfileChartView::setShownChains(const QStringList& shown)
{
    visibleChains = shown;
    for (qsizetype line = 0; line < lines.size(); ++line)
        lines.at(line)->setVisible(shown.contains(chains.value(lineChains[static_cast<std::size_t>(line)])));
    markInterfaces();
}

int cProfileChartView::residueAt(const QPoint& viewportPosition) const
{
    int nearest = -1;
    double nearestDistance = hoverRadiusPixels;
    // Distances are measured in pixels, since the two axes have unrelated units and the zoom
    // changes their scale.
    auto consider = [&](QXYSeries* series, const std::vector<int>& pointResidues) {
        const QList<QPointF> points = series->points();
        for (qsizetype point = 0; point < points.size(); ++point) {
            // Goes from data values to the chart, to the scene and then to the viewport, where the
            // mouse position is given.
            const QPointF scenePosition = chart()->mapToScene(chart()->mapToPosition(points.at(point), series));
            const QPointF offset = QPointF(mapFromScene(scenePosition)) - QPointF(viewportPosition);
            const double distance = std::hypot(offset.x(), offset.y());
            // The limit shrinks with each hit: after a point 5 pixels away, only points within 5
            // pixels replace it. A later point wins a tie.
            if (distance <= nearestDistance) {
                nearestDistance = distance;
                nearest = pointResidues[static_cast<std::size_t>(point)];
            }
        }
    };
    for (qsizetype line = 0; line < lines.size(); ++line)
        consider(lines.at(line), lineResidues[static_cast<std::size_t>(line)]);
    if (interfaceMarks)
        consider(interfaceMarks, interfaceResidues);
    return nearest;
}

QString cProfileChartView::residueText(int residueIndex) const
{
    // The −1 of residueAt() ends here as an empty text, which mouseMoveEvent() takes as no residue
    // under the pointer.
    if (residueIndex < 0 || static_cast<std::size_t>(residueIndex) >= results.residues().size())
        return {};
    const sResultResidue& residue = results.residues()[static_cast<std::size_t>(residueIndex)];
    QStringList text;
    text << tr("Chain %1, residue %2 %3").arg(residue.chainId, residue.residueId, residue.residueName);
    for (const eResultAttribute attribute : results.availableAttributes()) {
        QStringList values;
        for (const eResultMode mode : { eResultMode::bound, eResultMode::unbound }) {
            // A mode missing from the whole set is left out, while one that only this residue
            // lacks shows as a dash.
            if (!results.hasAttribute(attribute, mode))
                continue;
            const QString shown = valueWithUnit(residue.value(attribute, mode), attribute);
            values << (resultAttributeHasModes(attribute) ? resultModeName(mode) + QLatin1Char(' ') + shown : shown);
        }
        text << resultAttributeName(attribute) + QStringLiteral(": ") + values.join(QStringLiteral(", "));
    }
    if (results.isInterface(residue))
        text << tr("Interface residue");
    return text.join(QLatin1Char('\n'));
}

void cProfileChartView::mouseMoveEvent(QMouseEvent* event)
{
    // The base class pans first, so the residue is looked up in the range now in view.
    cResidueAxisChartView::mouseMoveEvent(event);
    const int residueIndex = residueAt(event->position().toPoint());
    setHovered(residueText(residueIndex));
    if (hovered.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), hovered, viewport());
}

void cProfileChartView::leaveEvent(QEvent* event)
{
    cResidueAxisChartView::leaveEvent(event);
    // The tool tip's own window under the pointer also makes the view lose the pointer.
    if (!viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos())))
        setHovered({});
}

void cProfileChartView::setHovered(const QString& text)
{
    if (text == hovered)
        return;
    // Stored before the signal, so a slot that calls hoverText() reads the new text.
    hovered = text;
    emit hoverTextChanged(hovered);
}

bool cProfileChartView::exportPng(const QString& path, QString* error)
{
    // Twice the screen's pixels, for print and slides.
    constexpr int scale = 2;
    // The image is counted in device pixels, but with the ratio set the painter works in viewport
    // units: a viewport of 800 × 500 gives 1600 × 1000 pixels, and the drawing fills them.
    QImage image(viewport()->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    render(&painter, QRectF(QPointF(), viewport()->size()), viewport()->rect());
    // The painter has to let go of the image before it is encoded.
    painter.end();
    QByteArray contents;
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means a failure here leaves the target file untouched.
    if (!image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("Could not write %1: the picture could not be encoded").arg(path);
        return false;
    }
    return writeFile(path, contents, error);
}

bool cProfileChartView::exportSvg(const QString& path, QString* error)
{
    QByteArray contents;
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // Size and view box agree, so one unit of the drawing is one viewport pixel.
    generator.setSize(viewport()->size());
    generator.setViewBox(QRect(QPoint(), viewport()->size()));
    generator.setTitle(chart()->title());
    generator.setDescription(tr("Residue profile written by Zelkon"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        if (error)
            *error = QStringLiteral("Could not write %1: the drawing could not be started").arg(path);
        return false;
    }
    render(&painter, QRectF(QPointF(), viewport()->size()), viewport()->rect());
    // The generator completes the document only when painting ends, so contents must not be used
    // before this.
    painter.end();
    return writeFile(path, contents, error);
}
