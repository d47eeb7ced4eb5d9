/*
 * Draws the lines of an I/O graph pass over time, lets the user zoom by dragging and reports the
 * frame behind a clicked point. A new pass, unit or scale goes through UpdateValues, which keeps
 * one value per interval for each line that is on, and then Redraw, which reduces the visible part
 * to the plot's width and sets the axes. Zooming changes only the visible range and calls Redraw
 * directly. That range, m_first up to but not including m_last, counts intervals and is shared by
 * drawing, zooming and hit testing.
 */
#include "stats/ui/IoGraphChart.h"

#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QRubberBand>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
const char* UnitTitle(IoGraphUnit unit)
{
    switch (unit) {
    case IoGraphUnit::Frames: return "Frames";
    case IoGraphUnit::Bytes: return "Bytes";
    case IoGraphUnit::Bits: return "Bits/s";
    }
    return "";
}

// Uses the largest unit that divides the time evenly, so 60,000,000 is "1 min" but 90,000,000 is
// "90 s". Zero would pass the first test as "0 min"; UpdateValues leaves the interval out in that
// case.
QString IntervalText(std::int64_t us)
{
    if (us % 60'000'000 == 0)
        return QStringLiteral("%1 min").arg(us / 60'000'000);
    if (us % 1'000'000 == 0)
        return QStringLiteral("%1 s").arg(us / 1'000'000);
    if (us % 1'000 == 0)
        return QStringLiteral("%1 ms").arg(us / 1'000);
    return QStringLiteral("%1 \u00b5s").arg(us);
}

// 1, 2 or 5 times a power of ten, at least `step`.
double NiceStep(double step)
{
    // Written as a negation so that NaN ends here as well; the logarithm below needs a positive
    // number.
    if (!(step > 0))
        return 1;
    // For 37 the power is 10, and of 10, 20 and 50 the last is the first that reaches it. For 70
    // none does, and the result is 100.
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= step)
            return factor * power;
    return 10 * power;
}

// A drag shorter than this is a click.
constexpr int kDragFrom = 5;
// A click further than this from every point selects nothing.
constexpr double kClickReach = 16;
}

CIoGraphChart::CIoGraphChart(QWidget* parent) : QChartView(parent)
{
    // The axes and series pass to the chart when added, and the chart to the view with setChart,
    // so the pointers kept in members are not deleted here.
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 8, 4));
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Time (s)"));
    x->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(x, Qt::AlignBottom);
    m_linearAxis = new QValueAxis;
    auto* y = m_linearAxis;
    chart->addAxis(y, Qt::AlignLeft);
    // Both vertical axes exist from the start, the logarithmic one hidden, so changing the scale
    // only moves the series from one to the other.
    m_logAxis = new QLogValueAxis;
    m_logAxis->setBase(10);
    m_logAxis->setLabelFormat(QStringLiteral("%g"));
    m_logAxis->setMinorTickCount(-1);
    m_logAxis->setVisible(false);
    chart->addAxis(m_logAxis, Qt::AlignLeft);
    for (std::size_t line = 0; line < m_series.size(); ++line) {
        auto* series = new QLineSeries;
        m_series[line] = series;
        // The series has to be in the chart before an axis can be attached to it.
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        series->setVisible(false); // its legend entry too
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, false);
    // The view's own rubber band would zoom the axes without changing m_first and m_last; the
    // mouse handlers below draw a separate one.
    setRubberBand(QChartView::NoRubberBand);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    // The plot's width sets how many columns the lines are reduced to. Queued: the chart's axes must not
    // change while it lays itself out.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        // Redraw stores the width it worked with, so a change of height alone does nothing, and a
        // redraw that leaves the width as it was does not start another.
        if (static_cast<int>(plot.width()) != m_columns)
            Redraw();
    }, Qt::QueuedConnection);
    // Fills in the axis title and does the first Redraw, which needs the chart and its axes to be
    // in place.
    SetUnit(IoGraphUnit::Frames);
}

// `line` is used as an index unchecked and must be from 0 to kIoGraphLines - 1. The name is also
// the legend's text.
void CIoGraphChart::SetLine(int line, const QString& name, const QColor& color)
{
    QLineSeries* series = m_series[static_cast<std::size_t>(line)];
    series->setName(name);
    QPen pen(color);
    pen.setWidthF(1.5);
    series->setPen(pen);
}

void CIoGraphChart::SetPass(std::shared_ptr<const CIoGraphPass> pass)
{
    const std::int64_t count = pass ? pass->GetIntervalCount() : 0;
    // Worked out while m_pass is still the old pass. The zoom survives only if the intervals have
    // the same length, a part was really zoomed and its start still exists. A view that showed
    // everything is not kept, so it grows with the new pass.
    const bool keepZoom = pass && m_pass && pass->GetOptions().intervalUs == m_intervalUs
        && (m_first > 0 || m_last < m_pass->GetIntervalCount()) && m_first < count;
    m_pass = std::move(pass);
    m_intervalUs = m_pass ? m_pass->GetOptions().intervalUs : 0;
    // With 100 to 200 zoomed and only 150 intervals in the new pass, 100 to 150 stays visible.
    if (keepZoom)
        m_last = std::min(m_last, count);
    else {
        m_first = 0;
        m_last = count;
    }
    for (int line = 0; line < kIoGraphLines; ++line) {
        const bool on = m_pass && m_pass->IsLineOn(line);
        m_series[static_cast<std::size_t>(line)]->setVisible(on);
    }
    // Comes after the range is set, because Redraw cuts that range out of the new values.
    UpdateValues();
}

void CIoGraphChart::SetUnit(IoGraphUnit unit)
{
    m_unit = unit;
    UpdateValues();
}

void CIoGraphChart::SetLogarithmic(bool logarithmic)
{
    // The rest assumes the series are attached to the other axis, so a repeated call must not get
    // that far.
    if (logarithmic == m_logarithmic)
        return;
    m_logarithmic = logarithmic;
    // Both axes stay in the chart, one hidden: the series move to the other one.
    QAbstractAxis* from = logarithmic ? static_cast<QAbstractAxis*>(m_linearAxis) : m_logAxis;
    QAbstractAxis* to = logarithmic ? static_cast<QAbstractAxis*>(m_logAxis) : m_linearAxis;
    for (QLineSeries* series : m_series) {
        series->detachAxis(from);
        series->attachAxis(to);
    }
    from->setVisible(false);
    to->setVisible(true);
    // Title and range are set only on the axis in use, so the one just shown still has to get its
    // own.
    UpdateValues();
}

void CIoGraphChart::UpdateValues()
{
    // A line that is off gets an empty list, which Redraw takes as nothing to draw.
    for (int line = 0; line < kIoGraphLines; ++line)
        m_values[static_cast<std::size_t>(line)] =
            m_pass && m_pass->IsLineOn(line) ? IoGraphValues(*m_pass, line, m_unit) : std::vector<double>();
    QAbstractAxis* y = m_logarithmic ? static_cast<QAbstractAxis*>(m_logAxis) : m_linearAxis;
    // Bits are per second; frames and bytes per interval.
    const QString unit = QString::fromUtf8(UnitTitle(m_unit));
    // Gives for example "Bytes / 100 ms", but "Bits/s" alone.
    y->setTitleText(m_unit == IoGraphUnit::Bits || !m_intervalUs
                        ? unit
                        : QStringLiteral("%1 / %2").arg(unit, IntervalText(m_intervalUs)));
    Redraw();
}

// At least one microsecond even without a pass, because IntervalAt divides by it.
double CIoGraphChart::IntervalSeconds() const
{
    return static_cast<double>(std::max<std::int64_t>(1, m_intervalUs)) / 1e6;
}

void CIoGraphChart::ZoomTo(std::int64_t first, std::int64_t last)
{
    const std::int64_t count = m_pass ? m_pass->GetIntervalCount() : 0;
    // `last` is clamped from `first` upwards, so the range cannot turn round. Of 10 intervals, -3
    // to 4 becomes 0 to 4, while 9 to 14 becomes 9 to 10: a single interval, which is ignored and
    // leaves the zoom as it was.
    first = std::clamp<std::int64_t>(first, 0, count);
    last = std::clamp<std::int64_t>(last, first, count);
    if (last - first < 2)
        return;
    m_first = first;
    m_last = last;
    Redraw();
}

void CIoGraphChart::ResetZoom()
{
    m_first = 0;
    m_last = m_pass ? m_pass->GetIntervalCount() : 0;
    Redraw();
}

void CIoGraphChart::Redraw()
{
    // Stored before the axes change, since new labels can alter the plot's width; the
    // constructor's handler compares against this value.
    m_columns = static_cast<int>(chart()->plotArea().width());
    const int columns = std::max(1, m_columns);
    const double seconds = IntervalSeconds();
    double high = 0;
    double lowPositive = 0;
    std::array<std::vector<CIoGraphPoint>, kIoGraphLines> points;
    for (std::size_t line = 0; line < m_series.size(); ++line) {
        const std::vector<double>& values = m_values[line];
        if (values.empty() || m_last <= m_first)
            continue;
        // subspan does not check its bounds: the visible range must lie within the values. m_first
        // is passed along so that the points' indexes count from the start of the pass and not
        // from the zoom.
        points[line] = IoGraphPoints(std::span(values).subspan(static_cast<std::size_t>(m_first),
                                                               static_cast<std::size_t>(m_last - m_first)),
                                     m_first, columns);
        for (const CIoGraphPoint& p : points[line]) {
            high = std::max(high, p.value);
            // Zeros are left out because they have no logarithm. Both extremes run over all lines,
            // as these share one axis.
            if (p.value > 0 && (lowPositive == 0 || p.value < lowPositive))
                lowPositive = p.value;
        }
    }
    // The power of ten at or below the smallest positive value: 0.03 gives 0.01.
    m_floor = lowPositive > 0 ? std::pow(10.0, std::floor(std::log10(lowPositive))) : 1;
    for (std::size_t line = 0; line < m_series.size(); ++line) {
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(points[line].size()));
        for (const CIoGraphPoint& p : points[line])
            list.append(QPointF(p.index * seconds, Shown(p.value)));
        // A single interval has no second point to draw a line to: it shows as a level across its width,
        // its point marked.
        const bool single = list.size() == 1;
        if (single)
            list.append(QPointF(list.front().x() + seconds, list.front().y()));
        m_series[line]->setPointsVisible(single);
        // Replaces all points in one step instead of updating the chart for each one.
        m_series[line]->replace(list);
    }
    auto* x = static_cast<QValueAxis*>(chart()->axes(Qt::Horizontal).front());
    // A single interval still spans its width.
    const double from = static_cast<double>(m_first) * seconds;
    // A point stands at its interval's start, so ten intervals of 1 s reach from 0 to 9. The
    // maximum keeps the range from being empty when only one interval is visible.
    const double to = static_cast<double>(std::max(m_last - 1, m_first + 1)) * seconds;
    // Ticks on round times, about one per 100 pixels, whatever the range. Fixed ticks while the range
    // changes: the old step over the new range (or the other way round) could mean millions of labels.
    x->setTickType(QValueAxis::TicksFixed);
    x->setRange(from, to);
    x->setTickAnchor(0);
    // 9 s over 800 pixels is 9 / 8 = 1.125 s per tick, which becomes 2 s.
    x->setTickInterval(NiceStep((to - from) / std::max(2, columns / 100)));
    x->setTickType(QValueAxis::TicksDynamic);
    if (m_logarithmic) {
        // The 0.01 gives room to a peak on an exact power of ten: 100 leads to a top of 1000,
        // while 50 leads to 100. The axis then spans at least one decade.
        const double top = std::pow(10.0, std::ceil(std::log10(std::max(high, 1.0)) + 0.01));
        m_logAxis->setRange(m_floor, std::max(m_floor * 10, top));
    } else {
        // Leaves 5 percent above the peak, and uses 0 to 1 when there is nothing to show, since
        // the range must not be empty.
        m_linearAxis->setRange(0, high > 0 ? high * 1.05 : 1);
        m_linearAxis->applyNiceNumbers();
        m_linearAxis->setLabelFormat(high >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.2g"));
    }
}

double CIoGraphChart::IntervalAt(double x) const
{
    // Any height within the plot would do, as only the time is read, and the first series serves
    // for all because they share the time axis. The result is fractional and may lie outside the
    // pass.
    const QPointF value = chart()->mapToValue(QPointF(x, chart()->plotArea().center().y()), m_series[0]);
    return value.x() / IntervalSeconds();
}

QPoint CIoGraphChart::PointPosition(int line, std::int64_t interval) const
{
    const auto& values = m_values[static_cast<std::size_t>(line)];
    // An interval without a value, or a line that is off, is placed at 0.
    const double value = interval >= 0 && interval < static_cast<std::int64_t>(values.size())
        ? values[static_cast<std::size_t>(interval)]
        : 0;
    const QPointF at = chart()->mapToPosition(QPointF(static_cast<double>(interval) * IntervalSeconds(), Shown(value)),
                                              m_series[static_cast<std::size_t>(line)]);
    // From chart to scene to widget coordinates, the ones mouse events use.
    return mapFromScene(chart()->mapToScene(at));
}

std::optional<int> CIoGraphChart::FrameAt(const QPoint& pos) const
{
    if (!m_pass || m_last <= m_first)
        return std::nullopt;
    const QPointF at = chart()->mapFromScene(mapToScene(pos));
    // The margin lets a click just outside the plot still reach a point on its edge.
    if (!chart()->plotArea().adjusted(-kClickReach, -kClickReach, kClickReach, kClickReach).contains(at))
        return std::nullopt;
    // The intervals within a few pixels, and the nearest one however far apart the points are.
    const std::int64_t nearest = std::llround(IntervalAt(at.x()));
    std::int64_t first = std::min(nearest, static_cast<std::int64_t>(std::floor(IntervalAt(at.x() - 3))));
    std::int64_t last = std::max(nearest, static_cast<std::int64_t>(std::ceil(IntervalAt(at.x() + 3))));
    first = std::max(first, m_first);
    last = std::min(last, m_last - 1);
    std::optional<int> best;
    // Starts at the reach, so points farther away never count and each hit narrows the search. On
    // equal distance the later one wins, with later lines after earlier ones.
    double bestDistance = kClickReach;
    for (int line = 0; line < kIoGraphLines; ++line) {
        if (!m_pass->IsLineOn(line))
            continue;
        const auto& frames = m_pass->GetFirstFrames(line);
        for (std::int64_t i = first; i <= last; ++i) {
            const int frame = frames[static_cast<std::size_t>(i)];
            // Negative means the interval has no frame to go to on this line.
            if (frame < 0)
                continue;
            const QPointF point = chart()->mapFromScene(mapToScene(PointPosition(line, i)));
            const double distance = std::hypot(point.x() - at.x(), point.y() - at.y());
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = frame;
            }
        }
    }
    return best;
}

void CIoGraphChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QChartView::mousePressEvent(event);
    m_pressed = event->position().toPoint();
    m_pressing = true;
    event->accept();
}

void CIoGraphChart::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressing)
        return QChartView::mouseMoveEvent(event);
    const QPoint now = event->position().toPoint();
    // Only the horizontal distance counts, so a vertical drag remains a click. Moving back near
    // the start hides the band again, matching the test on release.
    if (std::abs(now.x() - m_pressed.x()) < kDragFrom) {
        m_band->hide();
        return;
    }
    // The zoom is by time: the band spans the plot's height.
    const QRectF plot = chart()->plotArea();
    const QPoint top = mapFromScene(chart()->mapToScene(plot.topLeft()));
    const QPoint bottom = mapFromScene(chart()->mapToScene(plot.bottomLeft()));
    // The drag may go either way, so the corners are put in order.
    m_band->setGeometry(QRect(QPoint(std::min(now.x(), m_pressed.x()), top.y()),
                              QPoint(std::max(now.x(), m_pressed.x()), bottom.y())));
    m_band->show();
}

void CIoGraphChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressing || event->button() != Qt::LeftButton)
        return QChartView::mouseReleaseEvent(event);
    m_pressing = false;
    m_band->hide();
    const QPoint now = event->position().toPoint();
    if (std::abs(now.x() - m_pressed.x()) >= kDragFrom) {
        // A drag from 2.3 to 5.6 zooms to 2 up to 7, that is intervals 2 to 6: ZoomTo's end is
        // exclusive, hence the one added.
        const double a = IntervalAt(chart()->mapFromScene(mapToScene(m_pressed)).x());
        const double b = IntervalAt(chart()->mapFromScene(mapToScene(now)).x());
        // The points from the drag's start to its end: a point is drawn at its interval's start.
        ZoomTo(std::llround(std::min(a, b)), std::llround(std::max(a, b)) + 1);
    } else if (const auto frame = FrameAt(now)) {
        emit frameClicked(*frame);
    }
    event->accept();
}

