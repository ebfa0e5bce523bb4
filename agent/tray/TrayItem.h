#pragma once
// The agent's item in the desktop's panel (a StatusNotifierItem, platform::StatusNotifierItem):
// titled "Pardle"; its pictures are the disk ring or the load gauges of the model's label drawn at
// every size a host may ask for in the palette's text colour with a contrasting outline; the free
// space (or the load's figures) is the text beside it where the host shows one, and the tooltip.
// All of it is drawn again whenever the label changes, the tooltip with each reading. While the
// panel is open the item has neither tooltip nor title (which a host shows in a tooltip's place),
// so that no host's tooltip covers the panel: a host whose tooltip is showing when the panel takes
// the pointer hides it when told it is gone. Both come back, with the latest reading, once the
// panel closes. A click opens (or closes) the
// panel; its menu opens the application, what changed, the settings, or quits the agent.

#include <QObject>
#include <memory>

#include "agent/core/AgentModel.h"
#include "agent/core/MenuBarLabel.h"
#include "agent/tray/AgentPanel.h"
#include "platform/qt/StatusNotifierItem.h"

class QMenu;

namespace agent {

class TrayItem : public QObject {
    Q_OBJECT
public:
    /// The menu's entries.
    enum Entry { openApplication = 1, showWhatChanged, settings, quit };
    static constexpr const char* title = "Pardle";

    explicit TrayItem(AgentModel& model, QObject* parent = nullptr);
    ~TrayItem() override;

    const MenuBarLabel& label() const noexcept { return label_; }
    platform::StatusNotifierItem& item() noexcept { return item_; }
    AgentPanel* panel() noexcept { return panel_.get(); }

    /// Draws the item again from the model.
    void update();
    /// Opens the panel near `at` (a point of the screen; none: near the pointer), or closes it.
    void togglePanel(QPoint at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int entry);
    /// The tooltip of the label now, or none while the panel is open.
    void updateToolTip();
    void showOwnMenu(QPoint at);

    AgentModel& model_;
    platform::StatusNotifierItem item_;
    MenuBarLabel label_;
    bool drawn_ = false;
    bool panelOpen_ = false;
    std::unique_ptr<AgentPanel> panel_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace agent
