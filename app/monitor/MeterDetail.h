#pragma once
// The selected meter's detail on the System Monitor page: its status as a header, a three-minute
// chart (one chart view per meter, series replaced in place on every sample) with the per-core
// bars under the processor chart and the memory bar under the memory chart, and the meter's facts
// in a grid of three columns beside it.

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "app/monitor/SystemMonitorPresenter.h"

class QChartView;
class QChart;
class QGridLayout;
class QLabel;
class QStackedWidget;
class QCategoryAxis;
class QDateTimeAxis;
class QValueAxis;
class QXYSeries;
class QAreaSeries;
class QLineSeries;

namespace app {

/// One bar per logical core, its height and opacity from the core's load.
class CoreBarsView final : public QWidget {
    Q_OBJECT

public:
    explicit CoreBarsView(QWidget* parent = nullptr);
    void setBars(MonitorPresenter::CoreBars bars);
    const MonitorPresenter::CoreBars& bars() const { return bars_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MonitorPresenter::CoreBars bars_;
};

/// The memory split as one bar of segments, with a legend under it; hidden without a reading.
class MemoryBarView final : public QWidget {
    Q_OBJECT

public:
    explicit MemoryBarView(QWidget* parent = nullptr);
    void setBar(std::optional<MonitorPresenter::MemoryBar> bar);
    const std::optional<MonitorPresenter::MemoryBar>& bar() const { return bar_; }
    /// The segment under a point of the bar, or -1.
    int segmentAt(QPoint point) const;
    static QColor partColor(MemoryPart::Style style, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<QRectF> segments() const;
    std::optional<MonitorPresenter::MemoryBar> bar_;
    QWidget* legend_ = nullptr;
    qint64 legendPalette_ = 0;
};

/// A meter's facts: caption over value, three columns.
class FactsGrid final : public QWidget {
    Q_OBJECT

public:
    explicit FactsGrid(QWidget* parent = nullptr);
    void setFacts(const std::vector<MeterFacts::Fact>& facts);

protected:
    /// At least as tall as its values need at its width, wrapped (a longer language wraps more).
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    QGridLayout* grid_ = nullptr;
    std::vector<MeterFacts::Fact> shown_;
    std::vector<QWidget*> cells_;
};

class MeterDetailView final : public QWidget {
    Q_OBJECT

public:
    explicit MeterDetailView(SystemMonitorModel& monitor, QWidget* parent = nullptr);
    /// Draws the model's current values for its selected meter.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct ChartParts {
        QChartView* view = nullptr;
        QLabel* caption = nullptr;
        QLabel* legend = nullptr;
        QWidget* labels = nullptr;
        std::vector<QString> labelTexts;
        double top = 1;
        QWidget* box = nullptr;
        QDateTimeAxis* time = nullptr;
        QCategoryAxis* values = nullptr;
        std::vector<QAreaSeries*> areas;
        std::vector<QLineSeries*> uppers;
        std::vector<QLineSeries*> lowers;
        std::vector<QLineSeries*> lines;
    };
    ChartParts& chartFor(SystemMonitorModel::Meter meter);
    /// Makes the chart of the next meter that has none yet, and schedules the one after.
    void makeNextChart();
    void colour(ChartParts& parts, const MonitorPresenter::Chart& chart);

    SystemMonitorModel& monitor_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QStackedWidget* charts_ = nullptr;
    std::array<std::optional<ChartParts>, 4> parts_;
    CoreBarsView* cores_ = nullptr;
    MemoryBarView* memory_ = nullptr;
    FactsGrid* facts_ = nullptr;
};

}  // namespace app
