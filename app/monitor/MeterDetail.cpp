/*
 * Shows the selected meter at length: its status, a chart with a caption and legend, the cores' or
 * the memory's bars, and a grid of facts. Data takes one path, refresh(), which reads the model,
 * has MonitorPresenter describe the chart and pushes the result into widgets that chartFor()
 * builds once a meter. A timer chain builds the charts not yet shown. Series are matched to their
 * widgets by order alone, so a meter's description must list the same kinds of series in the same
 * order each time. The core and memory bars exist once and move into their own meter's chart.
 */
#include "app/monitor/MeterDetail.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>

#include "app/core/FormKit.h"
#include "app/monitor/MeterCard.h"

namespace app {

namespace {

using Meter = SystemMonitorModel::Meter;

QList<QPointF> pointsOf(const std::vector<MonitorPresenter::ChartPoint>& points) {
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(points.size()));
    // The time axis counts milliseconds since the Unix epoch, so a point 1.5 seconds after it gets
    // x = 1500.
    for (const auto& p : points) out.append(QPointF(support::Date{p.time}.unixTime() * 1000.0, p.value));
    return out;
}

QDateTime dateTimeOf(support::Date date) {
    // Uses the same scale as pointsOf(), so that the axis' range and the points agree; fractions
    // of a millisecond are dropped.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixTime() * 1000.0));
}

// The chart's left margin, in which AxisLabels writes; a wider label than this leaves is elided.
constexpr int labelColumn = 56;

/// The milliseconds between the charts made after the page is up.
constexpr int chartsApart = 60;

/// The value axis' labels, drawn at their values beside the plot area.
class AxisLabels final : public QWidget {
public:
    explicit AxisLabels(QChartView* view) : QWidget(view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLabels(std::vector<QString> texts, double top) {
        texts_ = std::move(texts);
        top_ = top;
        update();
    }
    const std::vector<QString>& texts() const { return texts_; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The overlay is in no layout, so it takes the view's size here. Sharing the view's origin
        // is what lets the plot area's coordinates be used below as they are.
        setGeometry(view_->rect());
        if (texts_.empty() || top_ <= 0) return;
        const QRectF plot = view_->chart()->plotArea();
        QPainter painter(this);
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter.setFont(small);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QFontMetrics metrics(small);
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            // Labels are spread evenly from zero to the top: three of them on a scale of 100 stand
            // at 0, 50 and 100, beside the grid lines refresh() sets.
            const double value = top_ * double(i) / double(texts_.size() - 1);
            const double y = plot.bottom() - value / top_ * plot.height();
            // One text line high and centred on the value's height, with its right edge 6 pixels
            // short of the plot.
            const QRectF box(0, y - metrics.height() / 2.0, plot.left() - 6, metrics.height());
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(texts_[i], Qt::ElideRight, int(box.width())));
        }
    }

private:
    QChartView* view_;
    std::vector<QString> texts_;
    double top_ = 1;
};

// The enum's number picks the meter's slot in parts_ and the position asked for in the stack, so
// the meters have to be numbered from zero without gaps.
int index(Meter meter) {
    return static_cast<int>(meter);
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace

// ---- CoreBarsView ----

CoreBarsView::CoreBarsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coreBars"));
    setFixedHeight(34);
    setAccessibleName(QCoreApplication::translate("Monitor", "Each core's load"));
}

void CoreBarsView::setBars(MonitorPresenter::CoreBars bars) {
    bars_ = std::move(bars);
    setToolTip(qtext(bars_.tooltip));
    setAccessibleDescription(qtext(bars_.accessibleValue));
    update();
}

void CoreBarsView::paintEvent(QPaintEvent*) {
    const std::size_t n = bars_.heights.size();
    if (n == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Slots are fractional, so the bars fill the width for any number of cores. Eight cores in 200
    // pixels get slots of 25, each with a bar 17.5 wide and 3.75 free on either side.
    const double slot = double(width()) / double(n);
    const QColor accent = accentColor(palette());
    for (std::size_t i = 0; i < n; ++i) {
        const double w = slot * 0.7;
        const double h = std::clamp(bars_.heights[i], 0.0, 1.0) * height();
        const QRectF bar(slot * double(i) + (slot - w) / 2, height() - h, w, h);
        // Heights and opacities are parallel lists, so there must be an opacity for each height.
        painter.setBrush(withAlpha(accent, bars_.opacities[i]));
        painter.drawRoundedRect(bar, 2, 2);
    }
}

// ---- MemoryBarView ----

QColor MemoryBarView::partColor(MemoryPart::Style style, const QPalette& palette) {
    // There is no default case, so that a compiler can warn when a style is added and not handled;
    // the return after the switch serves values outside the enum. Indigo and purple are fixed,
    // while the others follow the palette.
    switch (style) {
        case MemoryPart::Style::accent:
            return accentColor(palette);
        case MemoryPart::Style::indigo:
            return QColor(94, 92, 230);
        case MemoryPart::Style::purple:
            return QColor(175, 82, 222);
        case MemoryPart::Style::secondaryHalf:
            return withAlpha(palette.color(QPalette::PlaceholderText), 0.5);
        case MemoryPart::Style::quaternary:
            return withAlpha(palette.color(QPalette::WindowText), 0.12);
    }
    return accentColor(palette);
}

MemoryBarView::MemoryBarView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("memoryBar"));
    setAccessibleName(QCoreApplication::translate("Monitor", "Memory"));
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    // Leaves the top free for the bar, which is painted and not a widget: 14 for its height and 6
    // between it and the legend. The same 14 is used in segments() and in the paint clip, so they
    // change together.
    layout->setContentsMargins(0, 14 + 6, 0, 0);
    legend_ = new QWidget(this);
    legend_->setObjectName(QStringLiteral("memoryLegend"));
    layout->addWidget(legend_);
    auto* row = new QHBoxLayout(legend_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The stretch keeps the legend's items to the left and stays last in the row; setBar() counts
    // on that when it clears the items.
    row->addStretch(1);
    setVisible(false);
}

// Without a bar the view hides and keeps its old legend, which the next bar then replaces because
// bar_ is empty. While a bar is shown, parts are compared by number only, so a given number of
// parts must stand for the same titles and styles in the same order.
void MemoryBarView::setBar(std::optional<MonitorPresenter::MemoryBar> bar) {
    // The legend is made again for other parts or another palette (its swatches are pictures).
    const bool sameParts =
        bar && bar_ && bar->parts.size() == bar_->parts.size() && legendPalette_ == palette().cacheKey();
    // Replaced only after the comparison above, which needs the previous palette key and the
    // previous bar.
    legendPalette_ = palette().cacheKey();
    bar_ = std::move(bar);
    setVisible(bar_.has_value());
    if (!bar_) return;
    setAccessibleDescription(qtext(bar_->accessibleValue));
    if (!sameParts) {
        auto* row = static_cast<QHBoxLayout*>(legend_->layout());
        // Stops at one item so that the trailing stretch survives. A layout owns neither an item
        // taken from it nor the widget inside, so both are deleted here.
        while (row->count() > 1) {
            QLayoutItem* item = row->takeAt(0);
            delete item->widget();
            delete item;
        }
        int at = 0;
        for (const MemoryPart& part : bar_->parts) {
            auto* item = new QWidget(legend_);
            auto* line = new QHBoxLayout(item);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            auto* swatch = new QLabel(item);
            // The swatch is 8 logical pixels wide. At a ratio of 2 the picture has 16 by 16
            // pixels, and since it carries the ratio the painter still works in 8 by 8.
            const int side = static_cast<int>(8 * devicePixelRatio());
            QPixmap picture(side, side);
            picture.setDevicePixelRatio(devicePixelRatio());
            picture.fill(Qt::transparent);
            {
                // The braces end the painter before the picture is handed to the label.
                QPainter p(&picture);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(partColor(part.style, palette()));
                p.drawRoundedRect(QRectF(0, 0, 8, 8), 2, 2);
            }
            swatch->setPixmap(picture);
            auto* title = new QLabel(qtext(part.title), item);
            makeCaption(title);
            markSecondary(title);
            line->addWidget(swatch);
            line->addWidget(title);
            item->setToolTip(qtext(part.explanation));
            row->insertWidget(at++, item);
            item->show();
        }
    }
    update();
}

// Painting and tooltips both take their rectangles from here, so they agree on where a part lies.
// Parts follow each other with one pixel between them: widths of 100 and 50 give 0 to 100 and 101
// to 151.
std::vector<QRectF> MemoryBarView::segments() const {
    std::vector<QRectF> out;
    if (!bar_) return out;
    double x = 0;
    for (const MemoryPart& part : bar_->parts) {
        const double w = MonitorPresenter::segmentWidth(part.bytes, bar_->physical, width());
        out.emplace_back(x, 0, w, 14);
        x += w + 1;
    }
    return out;
}

// Gives the part's position in the bar, or -1 below the bar, beyond the last part, or on a part
// that reaches past the view's right edge.
int MemoryBarView::segmentAt(QPoint point) const {
    const auto rects = segments();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point) && rects[i].right() <= width()) return static_cast<int>(i);
    return -1;
}

void MemoryBarView::paintEvent(QPaintEvent*) {
    if (!bar_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), 14), 4, 4);
    // The parts are plain rectangles; the clip rounds the bar's outer corners and cuts whatever
    // runs past its width.
    painter.setClipPath(clip);
    painter.setPen(Qt::NoPen);
    const auto rects = segments();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        painter.setBrush(partColor(bar_->parts[i].style, palette()));
        painter.drawRect(rects[i]);
    }
}

bool MemoryBarView::event(QEvent* event) {
    // The tooltip depends on the part under the pointer, so it is shown here and the event ends
    // here. The tooltips are looked up by the part's position and must be as many as the parts.
    if (event->type() == QEvent::ToolTip && bar_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int at = segmentAt(help->pos());
        if (at >= 0)
            QToolTip::showText(help->globalPos(), qtext(bar_->tooltips[static_cast<std::size_t>(at)]), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- FactsGrid ----

void FactsGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides where texts wrap, so a new width can ask for another height.
    fitHeight();
}

// At the minimum width of 332 and a spacing of 16, a column is (332 - 32) / 3 = 100 wide.
void FactsGrid::fitHeight() {
    // Each row of cells as tall as its tallest cell needs at a column's width.
    const int column = std::max(1, (width() - 2 * grid_->horizontalSpacing()) / 3);
    int needed = 0;
    // Three cells make a row. Rows whose tallest cells need 34, 50 and 34 come to 118, and two
    // gaps of 12 make it 142.
    for (std::size_t first = 0; first < cells_.size(); first += 3) {
        int tallest = 0;
        for (std::size_t i = first; i < std::min(first + 3, cells_.size()); ++i)
            tallest = std::max(tallest, cells_[i]->heightForWidth(column));
        needed += tallest + (first > 0 ? grid_->verticalSpacing() : 0);
    }
    // A new minimum height can resize the grid and lead back here; setting it only when it differs
    // ends that round.
    if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

FactsGrid::FactsGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("facts"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(12);
    // Packed to the top by an empty row that takes the rest (aligning the grid to the top would give
    // it the height of its values on one line each, and cut those that wrap).
    grid_->setAlignment(Qt::AlignLeft);
    for (int column = 0; column < 3; ++column) {
        grid_->setColumnMinimumWidth(column, 100);
        grid_->setColumnStretch(column, 1);
    }
}

void FactsGrid::setFacts(const std::vector<MeterFacts::Fact>& facts) {
    // Most of the work below is needless when a refresh brings the same facts, so nothing is
    // touched then.
    if (facts == shown_) return;
    // With the same labels in the same order the cells are kept and only get new texts; otherwise
    // they are all made again.
    const bool sameLabels =
        facts.size() == shown_.size() && std::equal(facts.begin(), facts.end(), shown_.begin(),
                                                    [](const auto& a, const auto& b) { return a.label == b.label; });
    if (!sameLabels) {
        // Deleting a widget also takes it out of the grid, so only the list of pointers is left to
        // clear.
        for (QWidget* cell : cells_) delete cell;
        cells_.clear();
        for (std::size_t i = 0; i < facts.size(); ++i) {
            auto* cell = new QWidget(this);
            cell->setObjectName(QStringLiteral("fact"));
            auto* column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            auto* label = new QLabel(cell);
            label->setObjectName(QStringLiteral("factLabel"));
            label->setWordWrap(true);  // a longer word (in another language) takes a second line
            makeCaption(label);
            markSecondary(label);
            auto* value = new QLabel(cell);
            value->setObjectName(QStringLiteral("factValue"));
            value->setWordWrap(true);
            QFont font = value->font();
            value->setFont(font);
            column->addWidget(label);
            column->addWidget(value);
            column->addStretch(1);  // a cell beside one that wraps keeps its value under its label
            // Cells fill the grid row by row: the fifth fact, at position 4, goes to row 1, column
            // 1.
            const int at = static_cast<int>(i);
            // Filling its cell, so that a value that wraps gets the height its lines need.
            grid_->addWidget(cell, at / 3, at % 3);
            cell->show();
            cells_.push_back(cell);
        }
    }
    // A grid never lowers its row count, so the row that took the stretch for an earlier number of
    // facts has to give it up first.
    for (int row = 0; row < grid_->rowCount(); ++row) grid_->setRowStretch(row, 0);
    // Picks the first row after the last fact, rounding up: 7 facts fill rows 0 to 2 and row 3
    // stretches, 6 facts fill two and row 2 stretches.
    grid_->setRowStretch(static_cast<int>((facts.size() + 2) / 3), 1);
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const auto& fact = facts[i];
        // Children come in the order they were made, so the label is first and the value second;
        // making them in another order would swap their texts.
        auto labels = cells_[i]->findChildren<QLabel*>();
        labels[0]->setText(qtext(fact.label));
        labels[1]->setText(qtext(fact.value));
        const QString help = qtext(fact.help.value_or(""));
        cells_[i]->setToolTip(help);
        //: A fact's accessible name: its label, then its value.
        cells_[i]->setAccessibleName(
            QCoreApplication::translate("Monitor", "%1, %2").arg(qtext(fact.label), qtext(fact.value)));
        cells_[i]->setAccessibleDescription(help);
    }
    shown_ = facts;
    // New texts can wrap differently without any resize, so the height is worked out here as well.
    fitHeight();
}

// ---- MeterDetailView ----

MeterDetailView::MeterDetailView(SystemMonitorModel& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    setObjectName(QStringLiteral("meterDetail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("detailHeader"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    title_ = headingLabel(QString(), 1.3, header);
    title_->setObjectName(QStringLiteral("statusTitle"));
    detail_ = new QLabel(header);
    detail_->setObjectName(QStringLiteral("statusDetail"));
    detail_->setWordWrap(true);
    // Always two lines high, so that what lies below doesn't move when the status text changes
    // between one line and two.
    detail_->setFixedHeight(detail_->fontMetrics().lineSpacing() * 2 + 2);
    detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    markSecondary(detail_);
    headerLayout->addWidget(title_);
    headerLayout->addWidget(detail_);
    layout->addWidget(header);

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(28);
    // At least the charts' height; taller where a fact's value takes two lines.
    row->setMinimumHeight(150);
    charts_ = new QStackedWidget(row);
    charts_->setObjectName(QStringLiteral("charts"));
    charts_->setMinimumWidth(200);
    // Placed in their meters' charts when those are made.
    cores_ = new CoreBarsView(this);
    // Hidden until chartFor() gives it a place; as a child outside any layout it would otherwise
    // be drawn over the page's top left corner.
    cores_->setVisible(false);
    memory_ = new MemoryBarView(this);
    memory_->setVisible(false);
    // The chart of the meter shown is made now (by refresh); the other three, which nobody sees
    // yet, one at a time once the page is up, apart, so that neither the page's first build and
    // paint nor any later moment waits for four charts at once and the window keeps answering.
    QTimer::singleShot(chartsApart, this, &MeterDetailView::makeNextChart);
    facts_ = new FactsGrid(row);
    // The grid's three columns of at least 100 and the two gaps of 16 between them, as set in
    // FactsGrid.
    facts_->setMinimumWidth(3 * 100 + 2 * 16);
    facts_->setMaximumWidth(420);
    facts_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rowLayout->addWidget(charts_, 3, Qt::AlignTop);
    // As tall as the row (its grid keeps to the top), so that values that wrap have their lines.
    rowLayout->addWidget(facts_, 2, Qt::AlignLeft);
    layout->addWidget(row);
    // Comes last because it fills the widgets made above, and it also builds the first chart.
    refresh();
}

// Returns the meter's widgets, building them on the first call. The reference leads into parts_,
// so a change made through it, such as the stored scale top in refresh(), lasts.
MeterDetailView::ChartParts& MeterDetailView::chartFor(Meter meter) {
    auto& slot = parts_[static_cast<std::size_t>(index(meter))];
    if (slot) return *slot;
    ChartParts parts;
    // Asked with an empty history, only for the chart's shape: its series, height, legend and
    // name. The series made from it have to match those that refresh() later gets for real data.
    const auto shape = MonitorPresenter::chart({}, meter, support::Date{});
    parts.box = new QWidget(charts_);
    parts.box->setObjectName(QStringLiteral("chart-") +
                             QString::fromLatin1(SystemMonitorModel::rawValue(meter).data()));
    auto* column = new QVBoxLayout(parts.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    parts.caption = new QLabel(parts.box);
    parts.caption->setObjectName(QStringLiteral("chartCaption"));
    makeCaption(parts.caption);
    markSecondary(parts.caption);
    parts.legend = new QLabel(parts.box);
    parts.legend->setObjectName(QStringLiteral("chartLegend"));
    parts.legend->setTextFormat(Qt::RichText);
    parts.legend->setVisible(shape.showsLegend);
    parts.legend->setAccessibleName(QString());
    makeCaption(parts.legend);
    markSecondary(parts.legend);
    // The caption and the legend share a line while they fit; the legend goes under the caption
    // when they don't (in a language with longer words).
    parts.caption->setWordWrap(true);
    parts.legend->setWordWrap(true);
    auto* captionRow = new QBoxLayout(QBoxLayout::LeftToRight);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(parts.caption, 1);
    captionRow->addWidget(parts.legend);
    column->addLayout(captionRow);

    auto* chart = new QChart();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    // Room on the left for the value labels, which the page draws itself so that a chart this
    // small never elides them.
    chart->setMargins(QMargins(labelColumn, 6, 0, 6));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    parts.time = new QDateTimeAxis();
    parts.time->setVisible(false);
    // Chosen because its grid lines can stand at any given values. Its own labels are off, since
    // AxisLabels draws them.
    parts.values = new QCategoryAxis();
    parts.values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    parts.values->setLineVisible(false);
    parts.values->setLabelsVisible(false);
    // The axes join the chart before any series does, as a series can be attached only to an axis
    // of its own chart. The chart then owns them.
    chart->addAxis(parts.time, Qt::AlignBottom);
    chart->addAxis(parts.values, Qt::AlignLeft);
    for (const auto& series : shape.series) {
        if (series.isLine) {
            auto* line = new QLineSeries();
            line->setName(qtext(series.name));
            chart->addSeries(line);
            line->attachAxis(parts.time);
            line->attachAxis(parts.values);
            parts.lines.push_back(line);
        } else {
            // The area does not own its edges: they are its children so that they go with it.
            auto* area = new QAreaSeries();
            auto* upper = new QLineSeries(area);
            auto* lower = new QLineSeries(area);
            area->setUpperSeries(upper);
            area->setLowerSeries(lower);
            area->setName(qtext(series.name));
            chart->addSeries(area);
            area->attachAxis(parts.time);
            area->attachAxis(parts.values);
            parts.areas.push_back(area);
            parts.uppers.push_back(upper);
            parts.lowers.push_back(lower);
        }
    }
    chart->legend()->setVisible(false);
    // The view takes ownership of the chart, so series, axes and view all go when the box is
    // deleted.
    parts.view = new QChartView(chart, parts.box);
    parts.view->setObjectName(QStringLiteral("chartView"));
    parts.view->setRenderHint(QPainter::Antialiasing);
    parts.view->setFixedHeight(shape.height);
    parts.view->setFrameShape(QFrame::NoFrame);
    parts.view->setStyleSheet(QStringLiteral("background: transparent"));
    parts.view->setAccessibleName(qtext(shape.accessibleName));
    column->addWidget(parts.view);
    parts.labels = new AxisLabels(parts.view);
    parts.labels->setObjectName(QStringLiteral("axisLabels"));
    if (meter == Meter::cpu) {
        column->addSpacing(4);
        // Changing a widget's parent hides it, so it has to be made visible again after it is in
        // the layout.
        cores_->setParent(parts.box);
        column->addWidget(cores_);
        cores_->setVisible(true);
    } else if (meter == Meter::memory) {
        column->addSpacing(4);
        memory_->setParent(parts.box);
        column->addWidget(memory_);
        memory_->setVisible(true);
    }
    column->addStretch(1);
    // Charts can be made out of order, so a position in the stack may differ from the meter's
    // number: a chart made first lands at 0 whatever its number. This is why refresh() picks the
    // current one by its widget.
    charts_->insertWidget(index(meter), parts.box);
    slot = parts;
    return *slot;
}

// Builds one chart a call and sets the timer for the next; charts that refresh() has made
// meanwhile are skipped. Once none is left the loop runs out without a new timer and the chain
// ends. A chart made here stays without points until its meter is shown and refreshed.
void MeterDetailView::makeNextChart() {
    for (Meter meter : SystemMonitorModel::meters()) {
        if (parts_[static_cast<std::size_t>(index(meter))]) continue;
        chartFor(meter);
        QTimer::singleShot(chartsApart, this, &MeterDetailView::makeNextChart);
        return;
    }
}

void MeterDetailView::colour(ChartParts& parts, const MonitorPresenter::Chart& chart) {
    const QPalette& pal = palette();
    const QColor accent = accentColor(pal);
    const QColor text = pal.color(QPalette::WindowText);
    const QColor secondary = pal.color(QPalette::PlaceholderText);
    // Lines and areas sit in separate lists, so each has its own counter. For an area, a line and
    // an area, the widgets are areas[0], lines[0] and areas[1].
    std::size_t area = 0;
    std::size_t line = 0;
    for (const auto& series : chart.series) {
        if (series.isLine) {
            QPen pen(series.primary ? text : withAlpha(accent, series.opacity), 1.5);
            parts.lines[line++]->setPen(pen);
        } else {
            QAreaSeries* a = parts.areas[area++];
            a->setBrush(withAlpha(accent, series.opacity));
            a->setPen(Qt::NoPen);
        }
    }
    parts.values->setGridLineColor(withAlpha(text, 0.12));
    // The legend: a dot in each named series' colour before its name.
    QString legend;
    for (const auto& series : chart.series) {
        // A series without a name is drawn but gets no entry in the legend.
        if (series.name.empty()) continue;
        const QColor dot = series.primary ? text : withAlpha(accent, series.opacity);
        // The colour is written with its alpha so that the dot matches a translucent series, and
        // the name is escaped because the label reads rich text.
        legend += QStringLiteral("<span style=\"color:%1\">\u25CF</span>&nbsp;%2&nbsp;&nbsp;")
                      .arg(dot.name(QColor::HexArgb), qtext(series.name).toHtmlEscaped());
    }
    parts.legend->setText(legend.trimmed());
    (void)secondary;
}

void MeterDetailView::refresh() {
    const Meter meter = monitor_.meter();
    const auto status = monitor_.status(meter);
    title_->setText(qtext(status.title));
    detail_->setText(qtext(status.detail));
    const auto now = support::Date::fromUnix(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    const auto chart = MonitorPresenter::chart(monitor_.history(), meter, now);
    // Builds the chart here if the timer has not come to this meter yet.
    ChartParts& parts = chartFor(meter);
    charts_->setCurrentWidget(parts.box);
    parts.caption->setText(qtext(chart.caption));
    colour(parts, chart);
    parts.time->setRange(dateTimeOf(chart.start), dateTimeOf(chart.end));
    // Grid lines at 0, half and the top of the scale, with their labels beside them.
    if (parts.top != chart.yUpperBound || parts.values->count() == 0) {
        // Runs for a new scale or a new chart. The old categories go first because labels must be
        // unique and each new value must lie above the last. The letters are never seen; for a top
        // of 200 they only place grid lines at 0, 100 and 200.
        for (const QString& label : parts.values->categoriesLabels()) parts.values->remove(label);
        parts.values->setRange(0, chart.yUpperBound);
        parts.values->setStartValue(0);
        parts.values->append(QStringLiteral("a"), 0);
        parts.values->append(QStringLiteral("b"), chart.yUpperBound / 2);
        parts.values->append(QStringLiteral("c"), chart.yUpperBound);
        parts.top = chart.yUpperBound;
    }
    std::vector<QString> labels;
    for (const auto& label : chart.axisLabels) labels.push_back(qtext(label));
    // The cast holds because chartFor() puts an AxisLabels, and nothing else, in this field.
    static_cast<AxisLabels*>(parts.labels)->setLabels(labels, chart.yUpperBound);
    std::size_t area = 0;
    std::size_t line = 0;
    for (const auto& series : chart.series) {
        if (series.isLine) {
            // Replacing all points at once makes the chart update once and not for every point. A
            // line has only the upper values.
            parts.lines[line++]->replace(pointsOf(series.upper));
        } else {
            parts.uppers[area]->replace(pointsOf(series.upper));
            parts.lowers[area]->replace(pointsOf(series.lower));
            ++area;
        }
    }
    // The two bar views are filled only while their meter is shown, the one time their chart is in
    // view.
    if (meter == Meter::cpu) cores_->setBars(MonitorPresenter::coreBars(monitor_.sample(), monitor_.info()));
    if (meter == Meter::memory) memory_->setBar(MonitorPresenter::memoryBar(monitor_.sample()));
    facts_->setFacts(MonitorPresenter::facts(monitor_, meter));
}

void MeterDetailView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Pens, brushes, the legend's colours and the memory swatches are fixed when they are set, so
    // a switch between light and dark needs them set again.
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace app

#include "moc_MeterDetail.cpp"
