/*
 * Builds three stacked pages (busy bar, placeholder, comparison) once and then redraws them from
 * the space history's current page. Control runs one way: clicks and model signals change a
 * feature or the kind/folder flag, and refresh() asks the presenter functions for a state and
 * fills the page that state names. Loading is a separate step, started by showing the view or by a
 * change of range, and its result comes back through the history's change signal. The view holds
 * references to the features, so they must outlive it.
 */
#include "app/history/WhatChangedView.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/EmptyState.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/history/ChangesTable.h"
#include "app/history/DailyChart.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/monitor/MeterCard.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/GuidanceParts.h"
#include "app/settings/SettingsFeature.h"

namespace app {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// Plain text format keeps Qt from reading markup characters in a line as rich text, and word wrap
// lets a long sentence grow downwards instead of widening the page.
QLabel* secondaryLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    markSecondary(label);
    return label;
}

/// Makes the layout hold one secondary label per line.
void setLines(QVBoxLayout* layout, std::vector<QLabel*>& labels, const std::vector<std::string>& lines,
              QWidget* parent) {
    // Labels are reused and only the difference is deleted or created: with three labels and one
    // line, the last two go and the first gets new text. Deleting a widget also takes it out of
    // its layout, so `labels` and the layout stay in the same order, index for index.
    while (labels.size() > lines.size()) {
        delete labels.back();
        labels.pop_back();
    }
    while (labels.size() < lines.size()) {
        labels.push_back(secondaryLine(parent));
        layout->addWidget(labels.back());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) labels[i]->setText(guidance::qs(lines[i]));
    refreshSecondary(parent);
}

}  // namespace

WhatChangedView::WhatChangedView(SpaceHistoryFeature& history, ScanFeature& scan, const MapToolsFeature& mapTools,
                                 const CleanupFeature& cleanup, const PanelAgentFeature& agent,
                                 SettingsFeature& settings, const FeatureServices& services, NodeActions& actions,
                                 std::function<void()> loadHistory, QWidget* parent)
    : QWidget(parent),
      history_(history),
      scan_(scan),
      mapTools_(mapTools),
      cleanup_(cleanup),
      agent_(agent),
      settings_(settings),
      services_(services),
      loadHistory_(std::move(loadHistory)) {
    setAccessibleName(QCoreApplication::translate("History", "What Changed"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    loading_ = new QWidget(pages_);
    auto* loadingLayout = new QVBoxLayout(loading_);
    auto* busy = new QProgressBar(loading_);
    // An equal minimum and maximum of 0 turns the bar into Qt's busy indicator, which shows
    // activity without a percentage.
    busy->setRange(0, 0);
    busy->setMaximumWidth(160);
    busy->setTextVisible(false);
    busy->setAccessibleName(QCoreApplication::translate("History", "Loading the history"));
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    pages_->addWidget(loading_);

    placeholderPage_ = new QWidget(pages_);
    placeholderLayout_ = new QVBoxLayout(placeholderPage_);
    placeholderLayout_->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(placeholderPage_);

    comparison_ = new QWidget(pages_);
    auto* column = new QVBoxLayout(comparison_);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(6);
    auto* headlineRow = new QHBoxLayout();
    headline_ = new QLabel(comparison_);
    headline_->setTextFormat(Qt::PlainText);
    QFont headlineFont = headline_->font();
    headlineFont.setPointSizeF(headlineFont.pointSizeF() * 1.3);
    headlineFont.setWeight(QFont::DemiBold);
    headline_->setFont(headlineFont);
    headline_->setAccessibleName(QCoreApplication::translate("History", "Headline"));
    headlineRow->addWidget(headline_, 1, Qt::AlignBottom);
    dayPicker_ = new QToolButton(comparison_);
    dayPicker_->setPopupMode(QToolButton::InstantPopup);
    dayPicker_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dayPicker_->setAccessibleName(QCoreApplication::translate("History", "Day"));
    // The button owns this one menu for its whole life; refreshComparison() empties and refills it
    // rather than making another.
    dayPicker_->setMenu(new QMenu(dayPicker_));
    headlineRow->addWidget(dayPicker_, 0, Qt::AlignBottom);
    column->addLayout(headlineRow);
    period_ = secondaryLine(comparison_);
    column->addWidget(period_);
    summaryLayout_ = new QVBoxLayout();
    summaryLayout_->setSpacing(2);
    column->addLayout(summaryLayout_);

    showRow_ = new QWidget(comparison_);
    auto* showLayout = new QHBoxLayout(showRow_);
    showLayout->setContentsMargins(0, 4, 0, 0);
    showLayout->setSpacing(0);
    showGroup_ = new QButtonGroup(showRow_);
    showGroup_->setExclusive(true);
    byKind_ = new QToolButton(showRow_);
    byKind_->setText(QCoreApplication::translate("History", "By Kind"));
    byFolder_ = new QToolButton(showRow_);
    byFolder_->setText(QCoreApplication::translate("History", "By Folder"));
    for (auto* segment : {byKind_, byFolder_}) {
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        showGroup_->addButton(segment);
        showLayout->addWidget(segment);
    }
    byKind_->setChecked(true);
    showLayout->addStretch(1);
    showRow_->setAccessibleName(QCoreApplication::translate("History", "Show"));
    // buttonClicked comes from clicks, not from setChecked(), so refreshComparison() can set both
    // buttons without running this again.
    connect(showGroup_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        showsFolders_ = button == byFolder_;
        refresh();
    });
    column->addWidget(showRow_);

    chart_ = new DailyChart(comparison_);
    // The chosen day is not kept in the view. It goes to the history, and the chart, menu and
    // period line take it from the page's selectedDay at the next refresh.
    chart_->onChoose = [this](std::optional<support::Date> day) { history_.selectDay(services_, day); };
    column->addWidget(chart_);
    caption_ = secondaryLine(comparison_);
    caption_->setText(QCoreApplication::translate("History", "Click a bar to see what changed that day."));
    makeCaption(caption_);
    column->addWidget(caption_);
    column->addWidget(divider(comparison_));

    // A second stack inside the comparison page: when there are no rows, only this region changes,
    // and the headline, totals, chart or switch, and notes stay in place.
    rowsRegion_ = new QStackedWidget(comparison_);
    table_ = new ChangesTable(history_, scan_, actions, rowsRegion_);
    const auto nothing = whatChanged::nothingChanged();
    nothingChanged_ =
        new EmptyState(nothing.symbol, guidance::qs(nothing.title), guidance::qs(nothing.description), {}, rowsRegion_);
    rowsRegion_->addWidget(table_);
    rowsRegion_->addWidget(nothingChanged_);
    column->addWidget(rowsRegion_, 1);
    column->addWidget(divider(comparison_));
    notesLayout_ = new QVBoxLayout();
    notesLayout_->setSpacing(2);
    column->addLayout(notesLayout_);
    pages_->addWidget(comparison_);

    // A range other than the one last asked for means the data must be loaded again. While hidden
    // the load is left to showEvent(), which loads anyway; the redraw happens in both cases.
    connect(&history_, &SpaceHistoryFeature::historyPageChanged, this, [this] {
        if (isVisible() && loadedRange_ && *loadedRange_ != history_.historyPage().range) load();
        refresh();
    });
    connect(&mapTools_, &MapToolsFeature::sizeModeChanged, this, [this] {
        if (!isVisible()) return;
        history_.setMode(services_, mapTools_.sizeMode());
    });
    // The agent, the scan activity and the cleanup review are what facts() reads, so a change in
    // one of them can alter the placeholder or its button even when the history page stays the
    // same.
    connect(&agent_, &PanelAgentFeature::agentChanged, this, &WhatChangedView::refresh);
    connect(&scan_, &ScanFeature::activityChanged, this, &WhatChangedView::refresh);
    connect(&cleanup_, &CleanupFeature::reviewChanged, this, &WhatChangedView::refresh);
    connect(&scan_, &ScanFeature::documentChanged, this, &WhatChangedView::refresh);
    refresh();
}

// The values fill WhatChangedFacts by position, so their order must follow its fields. The third
// is true only when the scan is idle and there is no cleanup review; the fourth tells whether the
// environment supplies a way to turn the agent on or off.
WhatChangedFacts WhatChangedView::facts() const {
    const auto& agent = agent_.agent();
    return {agent.status, agent.problem, scan_.activity() == Activity::idle && !cleanup_.review(),
            static_cast<bool>(agent_.environment().setAgentEnabled)};
}

void WhatChangedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

// The range is noted before the callback runs. If the load reports a page change at once, the
// handler in the constructor then finds the ranges equal and does not start a second load from
// inside the first.
void WhatChangedView::load() {
    loadedRange_ = history_.historyPage().range;
    if (loadHistory_) loadHistory_();
}

void WhatChangedView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshSecondary(this);
}

void WhatChangedView::rebuildPlaceholder(const WhatChangedPlaceholder& placeholder) {
    // refresh() runs on many signals, so an equal placeholder keeps its widgets. Once it differs,
    // the old EmptyState is deleted, and a pointer taken earlier from placeholder() no longer
    // holds.
    if (placeholderShown_ == placeholder) return;
    placeholderShown_ = placeholder;
    // takeAt() hands over the layout item, and deleting an item does not delete its widget, so
    // both are deleted. For the spacing below a note, widget() is null and that delete does
    // nothing.
    while (auto* item = placeholderLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    std::vector<EmptyState::Button> buttons;
    if (placeholder.action == WhatChangedPlaceholder::Action::scan) {
        // The scan root is read when the button is clicked, not when it is built.
        buttons.push_back(
            {placeholder.buttonTitle, true, [this] { scan_.scan(services_.environment().places.scanRoot); }});
    } else if (placeholder.action == WhatChangedPlaceholder::Action::turnOnAgent) {
        buttons.push_back({placeholder.buttonTitle, true, [this] { settings_.setAgentEnabled(true); }});
    }
    placeholder_ = new EmptyState(placeholder.symbol, guidance::qs(placeholder.title),
                                  guidance::qs(placeholder.description), std::move(buttons), placeholderPage_);
    for (auto* button : placeholder_->buttons()) button->setEnabled(placeholder.buttonEnabled);
    placeholderLayout_->addWidget(placeholder_, 1);
    if (placeholder.note) {
        auto* note = secondaryLine(placeholderPage_);
        note->setObjectName(QStringLiteral("agentProblem"));
        note->setAlignment(Qt::AlignCenter);
        note->setText(guidance::qs(*placeholder.note));
        placeholderLayout_->addWidget(note);
        placeholderLayout_->addSpacing(24);
        refreshSecondary(placeholderPage_);
    }
}

void WhatChangedView::refresh() {
    const auto& page = history_.historyPage();
    const auto state = whatChanged::state(page, facts());
    shown_ = state.kind;
    switch (state.kind) {
        case WhatChangedState::Kind::loading:
            // Returns without touching the table, unlike the placeholder states, which tell it to
            // expand everything.
            pages_->setCurrentWidget(loading_);
            return;
        case WhatChangedState::Kind::unavailable:
        case WhatChangedState::Kind::empty:
            rebuildPlaceholder(state.placeholder);
            pages_->setCurrentWidget(placeholderPage_);
            table_->expandEverything();
            return;
        case WhatChangedState::Kind::comparison:
            // Filled before it is brought to the front, so the earlier comparison is not shown
            // first.
            refreshComparison();
            pages_->setCurrentWidget(comparison_);
            return;
    }
}

// Requires page.comparison to hold a value, as it is dereferenced unchecked; refresh() calls this
// only for the comparison state.
void WhatChangedView::refreshComparison() {
    const auto& page = history_.historyPage();
    const auto& comparison = *page.comparison;
    const auto calendar = history_.calendar();
    // This flag picks between two layouts: between scans the kind/folder switch shows, and for the
    // daily ranges the day menu, chart and caption take its place.
    const bool sinceLastScan = page.range == HistoryPage::Range::sinceLastScan;
    const auto used = usedSpaceChange(comparison);
    headline_->setText(guidance::qs(whatChanged::headline(used)));
    period_->setText(guidance::qs(whatChanged::periodText(page.range, page.selectedDay, comparison, calendar)));
    // The measured totals follow the size mode, logical or allocated, while the used-space change
    // in the headline is worked out without it.
    const auto totals = comparison.totals(mapTools_.sizeMode() == node_model::SizeMode::logical);
    setLines(summaryLayout_, summary_, whatChanged::measuredSummary(totals, whatChanged::otherChange(used, totals)),
             comparison_);

    dayPicker_->setVisible(!sinceLastScan);
    QMenu* menu = dayPicker_->menu();
    menu->clear();
    const QString allDays = QCoreApplication::translate("History", "All Days");
    QString chosenTitle = allDays;
    auto* all = menu->addAction(allDays, this, [this] { history_.selectDay(services_, std::nullopt); });
    all->setCheckable(true);
    all->setChecked(!page.selectedDay);
    menu->addSeparator();
    // `start` is copied into the lambda because the action outlives this loop and its binding.
    for (const auto& [start, title] : whatChanged::listedDays(page.days, calendar)) {
        auto* action =
            menu->addAction(guidance::qs(title), this, [this, start = start] { history_.selectDay(services_, start); });
        action->setCheckable(true);
        action->setChecked(page.selectedDay == start);
        if (page.selectedDay == start) chosenTitle = guidance::qs(title);
    }
    // The title is still "All Days" although a day is selected, so that day was not among the
    // listed ones. Its own date is written on the button, which would otherwise claim that no day
    // is chosen.
    if (page.selectedDay && chosenTitle == allDays)
        chosenTitle = guidance::qs(calendar.format(*page.selectedDay, "EEEEdMMM"));
    dayPicker_->setText(chosenTitle);

    showRow_->setVisible(sinceLastScan);
    // An exclusive group ignores unchecking its checked button, so when going back to kinds the
    // first call has no effect and the second, checking byKind_, is what clears byFolder_.
    byFolder_->setChecked(showsFolders_);
    byKind_->setChecked(!showsFolders_);
    chart_->setVisible(!sinceLastScan);
    caption_->setVisible(!sinceLastScan);
    if (!sinceLastScan) chart_->setDays(page.days, page.selectedDay, calendar);

    const auto& rows = whatChanged::listedRows(page, showsFolders_);
    if (rows.empty()) {
        table_->expandEverything();
        rowsRegion_->setCurrentWidget(nothingChanged_);
    } else {
        // Each of the two measurements has its own folder threshold, passed earlier first and
        // later second.
        table_->setRows(rows, {comparison.earlier().folderThreshold, comparison.later().folderThreshold},
                        page.selection);
        rowsRegion_->setCurrentWidget(table_);
    }
    setLines(notesLayout_, notes_, whatChanged::notes(page.range, notComparedCount(comparison)), comparison_);
}

}  // namespace app

#include "moc_WhatChangedView.cpp"
