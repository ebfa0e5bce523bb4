#include "agent/tray/TrayItem.h"

#include <QIcon>
#include <QPixmap>

#include "agent/tray/LabelRenderer.h"

namespace agent {

TrayItem::~TrayItem() = default;

TrayItem::TrayItem(AgentModel& model, QObject* parent) : QObject(parent), model_(model) {
    connect(&model_, &AgentModel::changed, this, &TrayItem::update);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        if (!panel_) panel_ = std::make_unique<AgentPanel>(model_);
        if (panel_->isVisible())
            panel_->hide();
        else
            panel_->popUp(icon_.geometry());
    });
    update();
    icon_.show();
}

void TrayItem::update() {
    auto label = MenuBarLabel::make(model_.settings(), model_.space(), model_.load());
    if (label == label_ && !icon_.icon().isNull()) return;
    label_ = std::move(label);
    QIcon icon(QPixmap::fromImage(renderLabel(label_, screenPixelRatio())));
    icon.setIsMask(true);
    icon_.setIcon(icon);
    icon_.setToolTip(QString::fromStdString(label_.accessibilityText));
}

}  // namespace agent
