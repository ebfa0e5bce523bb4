/*
 * Keeps the panel item in step with the model and turns clicks and menu choices into actions. A
 * change in the model or the palette leads to `update`, which sets the menu, and for a new label
 * also the pictures, tooltip and text. A click goes to `togglePanel`, and entries of the host's
 * menu and of the item's own menu both end in `choose`. `panelOpen_` decides whether title and
 * tooltip are shown.
 */
#include "agent/tray/TrayItem.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>

#include "agent/tray/TrayPictures.h"
#include "support/Translation.h"

namespace agent {

// Defined here, where QMenu is a complete type: the header only declares it, and the unique_ptr
// needs the whole type to delete it.
TrayItem::~TrayItem() = default;

TrayItem::TrayItem(AgentModel& model, QObject* parent)
    : QObject(parent), model_(model), item_(QString::fromStdString(model.places().agentIdentifier)) {
    item_.setTitle(QString::fromLatin1(title));
    connect(&model_, &AgentModel::changed, this, &TrayItem::update);
    connect(&item_, &platform::StatusNotifierItem::activated, this, &TrayItem::togglePanel);
    connect(&item_, &platform::StatusNotifierItem::menuTriggered, this, &TrayItem::choose);
    connect(&item_, &platform::StatusNotifierItem::contextMenuRequested, this, &TrayItem::showOwnMenu);
    // The palette follows the desktop's theme: the pictures follow the palette.
    if (qApp) qApp->installEventFilter(this);
    // Fills in menu, pictures and texts before the item is shown, so a host doesn't meet an empty
    // one.
    update();
    item_.show();
}

void TrayItem::update() {
    auto label = MenuBarLabel::make(model_.settings(), model_.space(), model_.load());
    const bool canOpen = model_.places().appURL.has_value();
    // The menu is set even when the label is the same, as whether the application can be opened
    // isn't read from the label. The separator's id 10 is outside `Entry`.
    item_.setMenu({{openApplication,
                    QCoreApplication::translate("Agent", "Open %1")
                        .arg(QString::fromStdString(support::applicationDisplayName())),
                    canOpen},
                   {showWhatChanged, QCoreApplication::translate("Agent", "Show What Changed"), canOpen},
                   {settings, QCoreApplication::translate("Agent", "Settings\u2026"), canOpen},
                   {10, {}, true, true},
                   {quit, QCoreApplication::translate("Agent", "Quit"), true}});
    // `drawn_` is false before the first drawing and after a palette change, when an equal label
    // must be drawn all the same.
    if (drawn_ && label == label_) return;
    // Stored before updateToolTip, which reads `label_`.
    label_ = std::move(label);
    drawn_ = true;
    const auto [ink, outline] = trayColours(QApplication::palette());
    item_.setIcon(trayPictures(label_, screenPixelRatio(), ink, outline));
    updateToolTip();
    item_.setLabel(QString::fromStdString(label_.text), QString::fromStdString(label_.textGuide));
}

void TrayItem::updateToolTip() {
    // A host without a tooltip shows the title in its place (Xfce's does): while the panel is open
    // the item has neither.
    if (panelOpen_) {
        item_.setToolTip({}, {});
        item_.setTitle({});
        return;
    }
    item_.setTitle(QString::fromLatin1(title));
    item_.setToolTip(QString::fromLatin1(title), QString::fromStdString(label_.accessibilityText));
}

// The filter sits on the application and so sees the events of all its objects; only the change
// sent to the application itself counts. The colours aren't part of the label, so `drawn_` is
// cleared to get past the comparison in `update`. Returning false lets the event go on.
bool TrayItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        drawn_ = false;
        update();
    }
    return false;
}

// The panel is made at the first click and kept. Its openChanged signal is what sets `panelOpen_`
// back to false and restores title and tooltip, also after the hide below.
void TrayItem::togglePanel(QPoint at) {
    if (!panel_) {
        panel_ = std::make_unique<AgentPanel>(model_);
        connect(panel_.get(), &AgentPanel::openChanged, this, [this](bool open) {
            panelOpen_ = open;
            updateToolTip();
        });
    }
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    // The host's tooltip goes before the panel comes.
    panelOpen_ = true;
    updateToolTip();
    // Hosts give the click's place on the screen (or nothing): the panel opens there.
    panel_->popUp(at.isNull() ? QRect() : QRect(at, QSize(1, 1)));
}

// Takes the id as a plain number, since the host's menu reports it so; ids that aren't an `Entry`
// do nothing.
void TrayItem::choose(int entry) {
    switch (entry) {
        case openApplication:
            model_.openMainApplication(std::nullopt);
            break;
        case showWhatChanged:
            model_.openMainApplication("what-changed");
            break;
        case settings:
            model_.openMainApplication("settings");
            break;
        case quit:
            QCoreApplication::quit();
            break;
        default:
            break;
    }
}

// Rebuilt at each request from the entries `update` last set, so enabled states are current.
// `clear` deletes the old actions and their connections with them.
void TrayItem::showOwnMenu(QPoint at) {
    if (!menu_) menu_ = std::make_unique<QMenu>();
    menu_->clear();
    for (const auto& entry : item_.menu()) {
        if (entry.separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(entry.label);
        action->setEnabled(entry.enabled);
        // The id is copied, as `entry` is gone by the time the action is triggered.
        connect(action, &QAction::triggered, this, [this, id = entry.id] { choose(id); });
    }
    // `popup` returns at once, so the menu has to outlive this call as a member.
    menu_->popup(at.isNull() ? QCursor::pos() : at);
}

}  // namespace agent

#include "moc_TrayItem.cpp"
