#pragma once
// The agent's item in the panel (a StatusNotifierItem through QSystemTrayIcon): the label row of
// the model drawn as a mask image, and its spoken text as the tooltip, redrawn whenever the model
// changes. Activating it opens (or closes) the panel.

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "agent/core/AgentModel.h"
#include "agent/core/MenuBarLabel.h"
#include "agent/tray/AgentPanel.h"

namespace agent {

class TrayItem : public QObject {
    Q_OBJECT
public:
    explicit TrayItem(AgentModel& model, QObject* parent = nullptr);
    ~TrayItem() override;

    const MenuBarLabel& label() const noexcept { return label_; }
    QSystemTrayIcon& icon() noexcept { return icon_; }
    AgentPanel* panel() noexcept { return panel_.get(); }

    /// Draws the item again from the model.
    void update();

private:
    AgentModel& model_;
    QSystemTrayIcon icon_;
    MenuBarLabel label_;
    std::unique_ptr<AgentPanel> panel_;
};

}  // namespace agent
