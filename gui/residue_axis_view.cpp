// SPDX-License-Identifier: GPL-3.0-or-later
#include "residue_axis_view.h"

#include <QCategoryAxis>
#include <QChart>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// About this many residue numbers along the axis, whatever the zoom.
constexpr double axisLabelCount = 12.0;
// One notch of the wheel shows this share of the residues in view.
constexpr double wheelZoomFactor = 0.8;
// The closest view holds this many residues.
constexpr double closestViewResidues = 8.0;

// 1, 2, 5, 10, 20, 50, ... residues between labels, the first at least `wanted`.
double labelStep(double wanted)
{
    // Tries 1, 2 and 5 times each power of ten. For 25, the steps 1, 2, 5, 10 and 20 are too small
    // and 50 is returned; anything up to 1 gives 1.
    double step = 1;
    while (step < wanted) {
        if (step * 2 >= wanted)
            return step * 2;
        if (step * 5 >= wanted)
            return step * 5;
        step *= 10;
    }
    return step;
}

} // namespace

cResidueAxisChartView::cResidueAxisChartView(QWidget* parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    // Without tracking, moves arrive only while a button is held, and subclasses could not follow
    // a hovering pointer.
    viewport()->setMouseTracking(true);
}

void cResidueAxisChartView::setResidueAxis(QCategoryAxis* residueAxis, std::vector<sAxisResidue> residues)
{
    axis = residueAxis;
    // Stored before resetView(), which takes the full range from their number.
    axisResidues = std::move(residues);
    // The start range of a drag under way belongs to the previous axis.
    dragging = false;
    if (axis) {
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        resetView();
    }
}

std::pair<double, double> cResidueAxisChartView::visibleRange() const
{
    if (!axis)
        return { 0, 0 };
    return { axis->min(), axis->max() };
}

// Zoom, pan and reset all end here. The limits lie half a residue outside the first and last, so
// 100 residues span 0.5 to 100.5. The width is settled before the position, so a pan past the end
// stops there without zooming: 90 to 110 becomes 80.5 to 100.5.
void cResidueAxisChartView::setVisibleRange(double low, double high)
{
    if (!axis)
        return;
    const double first = 0.5;
    const double last = static_cast<double>(axisResidues.size()) + 0.5;
    // With fewer than eight residues the smallest width falls to the full width, as std::clamp
    // needs its lower bound not to exceed the upper.
    const double width = std::clamp(high - low, std::min(closestViewResidues, last - first), last - first);
    low = std::clamp(low, first, last - width);
    axis->setRange(low, low + width);
    labelResidues();
}

void cResidueAxisChartView::zoomAround(double position, double factor)
{
    const auto [low, high] = visibleRange();
    position = std::clamp(position, low, high);
    // Scaling both sides by the same factor keeps the residue under the pointer in place: 0.5 to
    // 100.5 around 25.5 with 0.8 becomes 5.5 to 85.5, with 25.5 still a quarter of the way along.
    setVisibleRange(position - (position - low) * factor, position + (high - position) * factor);
}

void cResidueAxisChartView::pan(double residues)
{
    const auto [low, high] = visibleRange();
    setVisibleRange(low + residues, high + residues);
}

void cResidueAxisChartView::resetView() { setVisibleRange(0.5, static_cast<double>(axisResidues.size()) + 0.5); }

void cResidueAxisChartView::labelResidues()
{
    const QStringList old = axis->categoriesLabels();
    for (const QString& label : old)
        axis->remove(label);
    const auto [low, high] = visibleRange();
    axis->setStartValue(low);
    const double step = labelStep((high - low) / axisLabelCount);
    QString previousChain;
    QStringList used;
    // Labels sit on multiples of the step, so they stay with their residues during a pan. For 0.5
    // to 100.5 about 8.3 is wanted, the step is 10 and the labels stand at 10, 20 and so on to
    // 100.
    for (double position = std::ceil(low / step) * step; position <= high; position += step) {
        const auto index = static_cast<std::size_t>(position) - 1;
        if (position < 1 || index >= axisResidues.size())
            continue;
        const sAxisResidue& residue = axisResidues[index];
        // The chain is named at its first label in view; the numbers alone after it.
        QString label = residue.chainId == previousChain ? residue.residueId
                                                         : residue.chainId + QLatin1Char(':') + residue.residueId;
        previousChain = residue.chainId;
        // The axis wants distinct labels; a numbering that repeats gets invisible spaces.
        while (used.contains(label))
            label += QChar(0x200B);
        used << label;
        axis->append(label, position);
    }
}

QStringList cResidueAxisChartView::axisLabels() const
{
    QStringList labels = axis ? axis->categoriesLabels() : QStringList();
    // Takes out the invisible spaces added by labelResidues(), so the same label can occur twice
    // here.
    for (QString& label : labels)
        label.remove(QChar(0x200B));
    return labels;
}

double cResidueAxisChartView::positionAt(const QPointF& viewportPosition) const
{
    // Any series on the residue axis maps the point; they share it.
    for (QAbstractSeries* series : chart()->series()) {
        if (series->attachedAxes().contains(axis.data()))
            return chart()->mapToValue(chart()->mapFromScene(mapToScene(viewportPosition.toPoint())), series).x();
    }
    // zoomAround() clamps this to the range in view, so the zoom then holds the left edge.
    return 0;
}

void cResidueAxisChartView::wheelEvent(QWheelEvent* event)
{
    if (!axis || event->angleDelta().y() == 0) {
        QChartView::wheelEvent(event);
        return;
    }
    // A notch is 120 units. Two notches forward leave 0.64 of the width, one back widens it to
    // 1.25 times.
    const double notches = event->angleDelta().y() / 120.0;
    zoomAround(positionAt(event->position()), std::pow(wheelZoomFactor, notches));
    event->accept();
}

void cResidueAxisChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && axis) {
        dragging = true;
        dragStartPosition = event->position().x();
        // Each move is worked out from the start of the drag, so clamping at an end does not add
        // up.
        dragStartRange = visibleRange();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void cResidueAxisChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QChartView::mouseReleaseEvent(event);
}

void cResidueAxisChartView::mouseMoveEvent(QMouseEvent* event)
{
    QChartView::mouseMoveEvent(event);
    if (axis && dragging && (event->buttons() & Qt::LeftButton)) {
        // At least one pixel, to avoid dividing by zero before the chart has a size.
        const double plotWidth = std::max(1.0, chart()->plotArea().width());
        const double perPixel = (dragStartRange.second - dragStartRange.first) / plotWidth;
        // The minus sign makes the profile follow the pointer: with 100 residues over 500 pixels,
        // 50 pixels to the right show a range 10 residues lower.
        const double shift = -(event->position().x() - dragStartPosition) * perPixel;
        setVisibleRange(dragStartRange.first + shift, dragStartRange.second + shift);
    }
}
