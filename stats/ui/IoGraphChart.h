#pragma once
// CIoGraphChart: the I/O graph's plot. Each line that is on is a series over the intervals shown, reduced to
// the minimum and maximum per pixel column when there are more intervals than columns, so that drawing takes
// as long for a day's capture as for a second's. A drag across the plot zooms to the intervals it covers;
// a click on a point reports the first frame of that point's interval and line.
#include "stats/IoGraph.h"

#include <QChartView>

#include <memory>
#include <optional>

class QLineSeries;
class QLogValueAxis;
class QValueAxis;
class QRubberBand;

class CIoGraphChart : public QChartView {
    Q_OBJECT
public:
    explicit CIoGraphChart(QWidget* parent = nullptr);

    // Shows the pass's lines that are on. The zoom stays when the interval is the same, within the new count.
    void SetPass(std::shared_ptr<const CIoGraphPass> pass);
    void SetUnit(IoGraphUnit unit);
    void SetLogarithmic(bool logarithmic);
    void SetLine(int line, const QString& name, const QColor& color);

    // The intervals shown, [first, last).
    std::pair<std::int64_t, std::int64_t> GetRange() const { return {m_first, m_last}; }
    void ZoomTo(std::int64_t first, std::int64_t last);
    void ResetZoom();
    QLineSeries* GetSeries(int line) const { return m_series[static_cast<std::size_t>(line)]; }
    // Where the point of `line` at `interval` is drawn, in the view's coordinates.
    QPoint PointPosition(int line, std::int64_t interval) const;
    // The first frame of the point nearest to `pos` (view coordinates), if one is near.
    std::optional<int> FrameAt(const QPoint& pos) const;

signals:
    void frameClicked(int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Redraw();
    void UpdateValues();
    // The interval under x (chart coordinates), unrounded.
    double IntervalAt(double x) const;
    double Shown(double value) const { return m_logarithmic && value < m_floor ? m_floor : value; }
    double IntervalSeconds() const;

    std::shared_ptr<const CIoGraphPass> m_pass;
    IoGraphUnit m_unit = IoGraphUnit::Frames;
    bool m_logarithmic = false;
    double m_floor = 1; // the log axis's lowest value: zeros are drawn on it
    std::array<std::vector<double>, kIoGraphLines> m_values;
    std::array<QLineSeries*, kIoGraphLines> m_series{};
    // The Y axes, both in the chart, the one not in use hidden.
    QValueAxis* m_linearAxis = nullptr;
    QLogValueAxis* m_logAxis = nullptr;
    std::int64_t m_first = 0;
    std::int64_t m_last = 0;
    std::int64_t m_intervalUs = 0;
    int m_columns = 0; // the plot's width the lines were last reduced to
    QRubberBand* m_band = nullptr;
    QPoint m_pressed;
    bool m_pressing = false;
};
