#pragma once
// The System Monitor page: the four meter cards with the selected meter's detail above a line, the
// table of apps and processes below it. The page samples only while it is shown: showing it starts
// the monitor's loop, hiding it (another page takes its place, the window closes) stops it.

#include <QWidget>
#include <array>

#include "app/monitor/ProcessTable.h"

namespace app {

class AppCore;
class MeterCard;
class MeterDetailView;

class SystemMonitorView final : public QWidget {
    Q_OBJECT

public:
    SystemMonitorView(SystemMonitorModel& monitor, ProcessTableActions actions, QWidget* parent = nullptr);
    ~SystemMonitorView() override;

    MeterCard* card(SystemMonitorModel::Meter meter) const { return cards_[static_cast<std::size_t>(meter)]; }
    MeterDetailView* detail() const { return detail_; }
    ProcessTable* processTable() const { return table_; }
    /// Draws the cards and the detail from the monitor's current values.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SystemMonitorModel& monitor_;
    std::array<MeterCard*, 4> cards_{};
    MeterDetailView* detail_ = nullptr;
    ProcessTable* table_ = nullptr;
};

/// Registers the page for the System Monitor section.
void registerSystemMonitorPage();

}  // namespace app
