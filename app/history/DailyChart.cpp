/*
 * Draws the change of used space per day as bars in a Qt chart, turns clicks into a choice of day,
 * and offers the bars to assistive technology. setDays builds the model and calls redraw, which
 * discards the chart's series and axes and builds them anew; a palette or appearance change calls
 * redraw alone. A left click goes through dayAt and the model's clicked to onChoose, and the chart
 * shows the new choice only once setDays passes it in. The accessible objects read the model
 * through the chart at each call.
 */
#include "app/history/DailyChart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <cmath>

#include "platform/qt/AppearanceSettings.h"

namespace app {

namespace {

QString chartText(const std::string& value) {
    return QString::fromStdString(value);
}

/// One bar for assistive technology.
class BarAccessible final : public QAccessibleInterface {
public:
    // The index counts the model's bars, not its days. The guarded pointer turns null when the
    // chart is destroyed, and isValid also fails once setDays has left fewer bars than this index.
    BarAccessible(DailyChart* chart, std::size_t bar) : chart_(chart), bar_(bar) {}

    bool isValid() const override { return chart_ && bar_ < chart_->model().bars.size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(chart_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        const auto& bar = chart_->model().bars[bar_];
        if (kind == QAccessible::Name) return app::chartText(bar.accessibleLabel);
        if (kind == QAccessible::Value) return app::chartText(bar.accessibleValue);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // dayCentre wants the index of the day, which differs from bar_ when an earlier day has no
        // bar. The square surrounds that point: a centre at (200, 100) on the screen gives a top
        // left corner of (196, 96).
        const auto centre = chart_->dayCentre(chart_->model().bars[bar_].day);
        return QRect(chart_->mapToGlobal(centre) - QPoint(4, 4), QSize(8, 8));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && chart_->model().bars[bar_].isChosen;
        return state;
    }

private:
    QPointer<DailyChart> chart_;
    std::size_t bar_;
};

/// The chart, with one child per bar.
class ChartAccessible final : public QAccessibleWidget {
public:
    explicit ChartAccessible(DailyChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    ~ChartAccessible() override {
        // Qt's cache holds the registered interfaces under their ids, so they are deleted by id.
        for (auto id : children_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(chart()->model().bars.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Children are made on demand and in order, so that the position in children_ is the bar's
        // index: asking first for 2 makes bars 0, 1 and 2. They stay when the model changes.
        while (children_.size() <= static_cast<std::size_t>(index))
            children_.push_back(QAccessible::registerAccessibleInterface(
                new BarAccessible(const_cast<DailyChart*>(chart()), children_.size())));
        return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return QCoreApplication::translate("History", "Change in used space each day");
        return QAccessibleWidget::text(kind);
    }

private:
    const DailyChart* chart() const { return static_cast<const DailyChart*>(widget()); }
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* chartFactory(const QString& className, QObject* object) {
    // Qt passes the meta-object's class name, namespace included, so renaming either needs the
    // same change here, or the chart loses its bar children. Null lets Qt ask other factories.
    if (className == QLatin1String("app::DailyChart") && object && object->isWidgetType())
        return new ChartAccessible(static_cast<DailyChart*>(object));
    return nullptr;
}

}  // namespace

void installDailyChartAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(chartFactory);
        return true;
    }();
    (void)installed;
}

DailyChart::DailyChart(QWidget* parent) : QChartView(parent) {
    installDailyChartAccessibility();
    setFixedHeight(chartHeight);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QCoreApplication::translate("History", "Change in used space each day"));
    // The view's own chart (a chart handed to setChart would leave the view's first one behind).
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 0, 0));
    chart->setBackgroundRoundness(0);
    connect(&platform::AppearanceSettings::shared(), &platform::AppearanceSettings::changed, this, &DailyChart::redraw);
}

DailyChart::~DailyChart() = default;

void DailyChart::setDays(const std::vector<HistoryPage::Day>& days, std::optional<support::Date> chosenDay,
                         const HistoryCalendar& calendar) {
    chosenDay_ = chosenDay;
    model_ =
        DailyChartModel::make(days, chosenDay, platform::AppearanceSettings::shared().increaseContrast(), calendar);
    redraw();
}

void DailyChart::redraw() {
    model_ = [&] {
        // The contrast setting may have changed since the model was made, so the opacities are
        // worked out again by the same rule as in make.
        auto model = std::move(model_);
        const bool contrast = platform::AppearanceSettings::shared().increaseContrast();
        for (auto& bar : model.bars)
            bar.opacity = contrast || !chosenDay_ || bar.isChosen ? 1.0 : DailyChartModel::dimmedOpacity;
        return model;
    }();
    QChart* chart = this->chart();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, who
    // must delete it, or each redraw would leave the old axes behind.
    chart->removeAllSeries();
    for (auto* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const QColor textColor = palette().color(QPalette::WindowText);
    QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor grid = palette().color(QPalette::Mid);

    auto* chosen = new QBarSet(QCoreApplication::translate("History", "Chosen"));
    auto* others = new QBarSet(QCoreApplication::translate("History", "Others"));
    chosen->setColor(textColor);
    chosen->setBorderColor(Qt::transparent);
    // The bars that are not chosen share one bar set and so one colour; one dimmed bar means they
    // all are.
    const bool dimmed =
        std::any_of(model_.bars.begin(), model_.bars.end(), [](const auto& b) { return b.opacity < 1; });
    secondary.setAlphaF(dimmed ? static_cast<float>(DailyChartModel::dimmedOpacity) : 1.0f);
    others->setColor(secondary);
    others->setBorderColor(Qt::transparent);
    for (std::size_t day = 0; day < model_.dayStarts.size(); ++day) {
        const auto* bar = model_.barOfDay(day);
        const double value = bar ? static_cast<double>(bar->change) : 0.0;
        // Values are matched to the day categories by position, so a day without a bar still
        // appends 0 to both sets. At most one of the two differs from 0: a chosen day with a
        // change of 500 gives 500 and 0, stacked to 500.
        chosen->append(bar && bar->isChosen ? value : 0.0);
        others->append(bar && !bar->isChosen ? value : 0.0);
    }
    auto* bars = new QStackedBarSeries();
    bars->setBarWidth(0.6);
    bars->append(chosen);
    bars->append(others);
    chart->addSeries(bars);

    auto* days = new QBarCategoryAxis();
    QStringList categories;
    for (std::size_t day = 0; day < model_.dayLabels.size(); ++day) {
        // Categories must differ: the unlabelled days get runs of spaces of different lengths.
        categories << (model_.dayLabels[day].empty() ? QString(static_cast<qsizetype>(day + 1), QLatin1Char(' '))
                                                     : chartText(model_.dayLabels[day]));
    }
    days->append(categories);
    days->setGridLineVisible(false);
    days->setTruncateLabels(false);
    // rgb() drops the alpha set above, so the labels stay opaque while the bars are dimmed.
    days->setLabelsColor(secondary.rgb());
    days->setLinePenColor(grid);
    chart->addAxis(days, Qt::AlignBottom);
    bars->attachAxis(days);

    auto* changes = new QCategoryAxis();
    changes->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (const auto& tick : model_.ticks) changes->append(chartText(tick.label), static_cast<double>(tick.value));
    const double low = model_.ticks.empty() ? 0.0 : static_cast<double>(model_.ticks.front().value);
    const double high = model_.ticks.empty() ? 1.0 : static_cast<double>(model_.ticks.back().value);
    // The axis needs some height: when no day changed, the only tick is 0 and the range becomes 0
    // to 1.
    changes->setRange(low, high > low ? high : low + 1);
    changes->setGridLineColor(grid);
    changes->setLabelsColor(palette().color(QPalette::PlaceholderText).rgb());
    changes->setLineVisible(false);
    changes->setTruncateLabels(false);
    chart->addAxis(changes, Qt::AlignLeft);
    bars->attachAxis(changes);

    auto* zero = new QLineSeries();
    zero->setName(QCoreApplication::translate("History", "No Change"));
    QColor rule = palette().color(QPalette::PlaceholderText);
    rule.setAlphaF(0.6f);
    zero->setPen(QPen(rule, 1));
    // Category n is centred on n and reaches half a unit to each side, so for 7 days the rule runs
    // from -0.5 to 6.5, the full width.
    zero->append(-0.5, 0);
    zero->append(static_cast<double>(model_.dayStarts.size()) - 0.5, 0);
    chart->addSeries(zero);
    zero->attachAxis(days);
    zero->attachAxis(changes);

    if (auto* accessible = QAccessible::queryAccessibleInterface(this); accessible && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

QPoint DailyChart::dayCentre(std::size_t day) const {
    const auto series = chart()->series();
    if (series.isEmpty()) return {};
    // The first series is the bars, which redraw adds before the zero rule. Only x depends on the
    // day; y is the middle of the plot, so a day without a bar has a point too.
    const QPointF point = chart()->mapToPosition(QPointF(static_cast<double>(day), 0), series.front());
    const QRectF plot = chart()->plotArea();
    return mapFromScene(chart()->mapToScene(QPointF(point.x(), plot.center().y())));
}

std::optional<std::size_t> DailyChart::dayAt(QPoint point) const {
    const auto series = chart()->series();
    if (series.isEmpty()) return std::nullopt;
    const QPointF inChart = chart()->mapFromScene(mapToScene(point));
    if (!chart()->plotArea().contains(inChart)) return std::nullopt;
    const double x = chart()->mapToValue(inChart, series.front()).x();
    // Each day owns half a unit on both sides of its centre: 2.4 is day 2 and 2.6 is day 3. At the
    // outer edges of 7 days, -0.5 rounds to -1 and 6.5 to 7, which the next check rejects.
    const auto day = std::lround(x);
    if (day < 0 || static_cast<std::size_t>(day) >= model_.dayStarts.size()) return std::nullopt;
    return static_cast<std::size_t>(day);
}

void DailyChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    const auto day = dayAt(event->position().toPoint());
    // dayAt accepts any height in the plot, so the whole column of a day takes the click, not just
    // its painted bar.
    if (!day || !model_.barOfDay(*day)) return;
    const auto next = model_.clicked(*day, chosenDay_);
    if (onChoose) onChoose(next);
}

void DailyChart::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    // redraw copies the palette's colours into the series and axes, so a new palette reaches them
    // only through another redraw.
    if (event->type() == QEvent::PaletteChange) redraw();
}

}  // namespace app

#include "moc_DailyChart.cpp"
