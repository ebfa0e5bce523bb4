/*
 * Builds the System Monitor page and keeps it in step with the monitor it is given. Model signals
 * and card clicks both end in refresh(), which reads the model anew and redraws the cards and the
 * detail; a click first stores the chosen meter in the model, so the selection lives there and not
 * in the widgets. Show and hide events start and stop the sampling. The table works from the same
 * model and is not touched by refresh().
 */
#include "app/monitor/SystemMonitorView.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"
#include "app/monitor/MeterCard.h"
#include "app/monitor/MeterDetail.h"

namespace app {

SystemMonitorView::SystemMonitorView(SystemMonitorModel& monitor, ProcessTableActions actions, QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    setObjectName(QStringLiteral("systemMonitor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("meterSection"));
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(20, 20, 20, 20);
    sectionLayout->setSpacing(16);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // The meter's enum value is its index in cards_, which has four slots, so a fifth meter needs
    // a larger array.
    for (SystemMonitorModel::Meter meter : SystemMonitorModel::meters()) {
        auto* card = new MeterCard(meter, section);
        cards_[static_cast<std::size_t>(meter)] = card;
        row->addWidget(card, 1);
        connect(card, &QAbstractButton::clicked, this, [this, meter] {
            monitor_.setMeter(meter);
            refresh();  // the same meter again: the card stays checked
        });
    }
    sectionLayout->addLayout(row);
    detail_ = new MeterDetailView(monitor_, section);
    sectionLayout->addWidget(detail_);
    layout->addWidget(section);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    layout->addWidget(line);

    table_ = new ProcessTable(monitor_, std::move(actions), this);
    layout->addWidget(table_, 1);

    for (auto signal : {&SystemMonitorModel::sampleChanged, &SystemMonitorModel::historyChanged,
                        &SystemMonitorModel::meterChanged, &SystemMonitorModel::transferredChanged})
        connect(&monitor_, signal, this, &SystemMonitorView::refresh);
    refresh();
}

// The page holds the model by reference, so the model must still exist here; stopping it keeps the
// loop from running on without a page.
SystemMonitorView::~SystemMonitorView() {
    monitor_.stop();
}

void SystemMonitorView::refresh() {
    // One time for all cards, so that sparklines without history end at the same moment.
    const auto now = support::Date::fromUnix(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    for (SystemMonitorModel::Meter meter : SystemMonitorModel::meters()) {
        MeterCard* card = cards_[static_cast<std::size_t>(meter)];
        card->setChecked(monitor_.meter() == meter);
        card->show(MonitorPresenter::card(monitor_, meter),
                   MonitorPresenter::sparkline(monitor_.history(), meter, now));
    }
    detail_->refresh();
}

void SystemMonitorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also arrive when a minimised window comes back, so a running loop is not started
    // twice.
    if (!monitor_.isRunning()) monitor_.run();
}

void SystemMonitorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    monitor_.stop();
}

void SystemMonitorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refreshSecondary(this);
        refresh();
    }
}

void registerSystemMonitorPage() {
    // The actions capture the AppCore by reference: it must outlive the pages made here.
    viewFactories().pages[SidebarItem::systemMonitor] = [](AppCore& model, QWidget* parent) -> QWidget* {
        ProcessTableActions actions;
        actions.showPage = [&model](SidebarItem page) { model.setSection(page); };
        actions.copyToClipboard = [&model](const std::string& text) {
            if (model.environment().copyToClipboard) model.environment().copyToClipboard(text);
        };
        return new SystemMonitorView(*model.systemMonitor(), std::move(actions), parent);
    };
}

}  // namespace app

#include "moc_SystemMonitorView.cpp"
