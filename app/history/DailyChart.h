#pragma once
// The daily chart of the What Changed page: one bar per day for the change of used space (the
// chosen day's bar in the text colour, the others in the secondary colour, dimmed while a day is
// chosen unless the desktop asks for more contrast), our own change ticks, a rule at zero, day
// labels under the bars. A click on a day's bar chooses it, a click on the chosen bar clears the
// choice. Assistive technology reads one child per bar.

#include <QtCharts/QChartView>
#include <functional>
#include <optional>

#include "app/history/DailyChartModel.h"

namespace app {

class DailyChart final : public QChartView {
    Q_OBJECT

public:
    static constexpr int chartHeight = 140;

    explicit DailyChart(QWidget* parent = nullptr);
    ~DailyChart() override;

    /// Draws the chart of the days with the chosen day.
    void setDays(const std::vector<HistoryPage::Day>& days, std::optional<support::Date> chosenDay,
                 const HistoryCalendar& calendar);
    const DailyChartModel& model() const { return model_; }
    /// What a click chose: the new day, or none to show all days.
    std::function<void(std::optional<support::Date>)> onChoose;

    /// The centre of the day's bar (or of its place) in the view's coordinates.
    QPoint dayCentre(std::size_t day) const;
    /// The day under a point of the view, if any.
    std::optional<std::size_t> dayAt(QPoint point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();

    DailyChartModel model_;
    std::optional<support::Date> chosenDay_;
};

/// Installs the accessibility of the chart (once per process).
void installDailyChartAccessibility();

}  // namespace app
