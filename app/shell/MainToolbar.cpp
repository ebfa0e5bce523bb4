/*
 * Builds the main window's toolbar once, with an entry for each item of each page, and afterwards
 * only shows, hides and relabels. `addItem` files the actions under their `ToolbarItem`; `refresh`
 * asks `toolbarItems` which of them belong to the current section and sets the rest invisible.
 * Clicks change the model, call `ModelCommands` or run a window hook, and the model's signals lead
 * back to `refresh`, which reads every label and check mark anew. The Color By and Tools buttons
 * have menus filled from there as well.
 */
#include "app/shell/MainToolbar.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppAppearance.h"
#include "app/core/FormKit.h"
#include "app/core/OfferedPages.h"
#include "app/core/SmallControls.h"
#include "app/core/Symbols.h"
#include "app/core/ViewFactories.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/Commands.h"
#include "app/shell/ModelCommands.h"
#include "app/shell/ShortcutsWindow.h"

namespace app {

namespace {

// The names serve as object names on the bar. There is no `default` case, so a compiler can warn
// when a new `ToolbarItem` is not handled; the final return covers values outside the enumeration.
const char* itemName(ToolbarItem item) {
    switch (item) {
        case ToolbarItem::backToMap:
            return "backToMap";
        case ToolbarItem::scanOrStop:
            return "scanOrStop";
        case ToolbarItem::historyRange:
            return "historyRange";
        case ToolbarItem::applicationsTab:
            return "applicationsTab";
        case ToolbarItem::processMonitor:
            return "processMonitor";
        case ToolbarItem::viewPicker:
            return "viewPicker";
        case ToolbarItem::colorBy:
            return "colorBy";
        case ToolbarItem::tools:
            return "tools";
        case ToolbarItem::systemMonitor:
            return "systemMonitor";
        case ToolbarItem::appearanceToggle:
            return "appearanceToggle";
        case ToolbarItem::inspector:
            return "inspector";
    }
    return "";
}

// `title` is used as it is, so callers prepare it with `menuText` first. The model is the context
// of the connection, which ends with either the model or the action.
QAction* pageAction(AppModel& model, SidebarItem page, const QString& title, QObject* parent) {
    auto* action = new QAction(symbolIcon(symbol(page)), title, parent);
    QObject::connect(action, &QAction::triggered, &model, [&model, page] { openPage(model, page); });
    return action;
}

}  // namespace

// The process monitor is looked up once, at construction; `setProcessMonitor` can replace it
// later. The order of the `addItem` calls below is the order on the bar, since each one appends.
MainToolbar::MainToolbar(AppModel& model, WindowActions& actions, QWidget* parent)
    : QToolBar(QCoreApplication::translate("Shell", "Toolbar"), parent),
      model_(model),
      actions_(actions),
      processMonitor_(platform::findProcessMonitor(platform::xdgDataFolders())) {
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    // 1 Back to Map
    auto* back =
        addItem(ToolbarItem::backToMap,
                new QAction(symbolIcon("chevron.backward"), QCoreApplication::translate("Shell", "Back to Map"), this));
    // Quotes `pageShortcut(1)`, the key the Go menu gives to the first primary page. The hint is
    // right only while the overview holds that place.
    back->setToolTip(
        QCoreApplication::translate("Shell", "Back to the map (%1)").arg(qtext(nativeKeyText(pageShortcut(1)))));
    connect(back, &QAction::triggered, this, [this] { model_.setSection(SidebarItem::overview); });

    // 2 Scan / Stop
    scan_ = addItem(ToolbarItem::scanOrStop, new QAction(this));
    connect(scan_, &QAction::triggered, this, [this] {
        // Decided at the click from the model's present activity, not from the label, so a scan
        // that has just ended is not answered with a stop. Updating an existing scan counts as
        // running too.
        const bool isStop = model_.scan().activity() == Activity::scanning || model_.scan().isUpdatingScan();
        if (isStop) {
            ModelCommands::stopScan(model_);
        } else if (ModelCommands::canScan(model_)) {
            ModelCommands::scan(model_, ModelCommands::scanRoot(model_));
        }
    });

    // 3 Range of What Changed
    range_ = new QActionGroup(this);
    const std::pair<HistoryPage::Range, QString> ranges[] = {
        {HistoryPage::Range::week, QCoreApplication::translate("Shell", "Last 7 Days")},
        {HistoryPage::Range::month, QCoreApplication::translate("Shell", "Last 30 Days")},
        {HistoryPage::Range::sinceLastScan, QCoreApplication::translate("Shell", "Since Last Scan")}};
    for (const auto& [range, title] : ranges) {
        // All three choices are filed under one `ToolbarItem`, so they appear and disappear
        // together, and `action(ToolbarItem::historyRange)` gives the first, Last 7 Days.
        auto* choice = addItem(ToolbarItem::historyRange, new QAction(title, range_));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(range));
        choice->setToolTip(QCoreApplication::translate(
            "Shell", "Compare the daily measurements of a week or a month, or the two newest scans"));
        // The range is copied into the lambda, because the loop's binding refers to a local array
        // that ends with the constructor. `triggered` does not fire on `setChecked`, so the marks
        // set by `refresh` do not come back here.
        connect(choice, &QAction::triggered, this, [this, range = range] { model_.spaceHistory().setRange(range); });
    }

    // 4 Tab of Applications
    tab_ = new QActionGroup(this);
    const std::pair<ApplicationsPage::Tab, QString> tabs[] = {
        {ApplicationsPage::Tab::installed, QCoreApplication::translate("Shell", "Installed")},
        {ApplicationsPage::Tab::removed, QCoreApplication::translate("Shell", "Left Behind")}};
    for (const auto& [tab, title] : tabs) {
        auto* choice = addItem(ToolbarItem::applicationsTab, new QAction(title, tab_));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(tab));
        choice->setToolTip(
            QCoreApplication::translate("Shell", "Show installed apps, or what apps that are gone left behind"));
        connect(choice, &QAction::triggered, this, [this, tab = tab] {
            model_.applications().mutateApplicationsPage([tab](ApplicationsPage& page) { page.tab = tab; });
        });
    }

    // 5 the desktop's process monitor
    processMonitorAction_ =
        addItem(ToolbarItem::processMonitor, new QAction(symbolIcon("arrow.up.forward.app"), QString(), this));
    connect(processMonitorAction_, &QAction::triggered, this, [this] {
        if (processMonitor_) platform::launchDetached(*processMonitor_);  // a failure is silent
    });

    // 6 View picker
    display_ = new QActionGroup(this);
    const std::tuple<OverviewDisplay, const char*, QString> displays[] = {
        {OverviewDisplay::treemap, "rectangle.split.2x2", QCoreApplication::translate("Shell", "Treemap")},
        {OverviewDisplay::sunburst, "circle.circle", QCoreApplication::translate("Shell", "Sunburst")},
        {OverviewDisplay::list, "list.bullet.indent", QCoreApplication::translate("Shell", "List")}};
    for (const auto& [display, icon, title] : displays) {
        auto* choice = addItem(ToolbarItem::viewPicker, new QAction(symbolIcon(icon), title, display_));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(display));
        choice->setToolTip(QCoreApplication::translate("Shell", "Show the disk as a treemap, a sunburst or a list"));
        connect(choice, &QAction::triggered, this, [this, display = display] { setOverviewDisplay(model_, display); });
    }

    // 7 Color By
    colorBy_ = new QToolButton(this);
    colorBy_->setIcon(symbolIcon("paintpalette"));
    colorBy_->setPopupMode(QToolButton::InstantPopup);
    colorBy_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    colorBy_->setToolTip(QCoreApplication::translate("Shell", "Choose what the map's colors show"));
    colorBy_->setMenu(new QMenu(colorBy_));
    // For a widget the bar shows or hides the action returned by `addWidget`, not the widget
    // itself, so that action is what gets filed.
    addItem(ToolbarItem::colorBy, addWidget(colorBy_));

    // 8 Tools
    tools_ = new QToolButton(this);
    tools_->setObjectName(QStringLiteral("toolsButton"));
    tools_->setIcon(symbolIcon("wrench.and.screwdriver"));
    tools_->setText(QCoreApplication::translate("Shell", "Tools"));
    tools_->setPopupMode(QToolButton::InstantPopup);
    tools_->setMenu(new QMenu(tools_));
    addItem(ToolbarItem::tools, addWidget(tools_));

    // 9 System Monitor, its title beside its symbol
    auto* monitor = new QToolButton(this);
    auto* monitorAction =
        new QAction(symbolIcon("waveform.path.ecg"), QCoreApplication::translate("Shell", "System Monitor"), monitor);
    // The number 7 must match the place of the System Monitor among the primary pages, as the Go
    // menu numbers its shortcuts by position.
    monitorAction->setToolTip(
        QCoreApplication::translate("Shell",
                                    "Open the System Monitor (%1): CPU, memory, network, power and what each app uses")
            .arg(qtext(nativeKeyText(pageShortcut(7)))));
    connect(monitorAction, &QAction::triggered, this, [this] { openPage(model_, SidebarItem::systemMonitor); });
    monitor->setDefaultAction(monitorAction);
    monitor->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addItem(ToolbarItem::systemMonitor, addWidget(monitor));

    // the page's own widget (the Map page's search field)
    for (auto& [page, make] : viewFactories().pageToolbars) {
        // A page may have an empty factory, or one that returns no widget; either way it gets no
        // entry in `pageWidgets_`, and nothing is shown for it.
        if (!make) continue;
        if (QWidget* widget = make(model_, this)) pageWidgets_[page] = addWidget(widget);
    }

    // 10 the appearance toggle and the inspector button
    appearance_ = addItem(ToolbarItem::appearanceToggle, new QAction(this));
    connect(appearance_, &QAction::triggered, this, [this] {
        // The dark or light state is read again at the click and passed to the same
        // `appearanceToggle` that labels the button, so label and effect agree.
        if (actions_.setAppearance) actions_.setAppearance(appearanceToggle(isDarkAppearance()).stores);
    });
    inspector_ = addItem(ToolbarItem::inspector, new QAction(symbolIcon("sidebar.trailing"),
                                                             QCoreApplication::translate("Shell", "Inspector"), this));
    connect(inspector_, &QAction::triggered, this, [this] {
        if (actions_.toggleInspector) {
            actions_.toggleInspector();
        } else {
            model_.mapTools().setShowsInspector(!model_.mapTools().showsInspector());
        }
    });

    // These connections cover the model values that `refresh` reads. A new value read there needs
    // its signal added here, or the bar shows an old one until something else changes.
    connect(&model_, &AppCore::sectionChanged, this, &MainToolbar::refresh);
    connectEach(&model_.scan(), this, &MainToolbar::refresh, &ScanFeature::activityChanged,
                &ScanFeature::isUpdatingScanChanged, &ScanFeature::documentChanged, &ScanFeature::spaceReportChanged);
    connect(&model_.cleanup(), &CleanupFeature::reviewChanged, this, &MainToolbar::refresh);
    connectEach(&model_.mapTools(), this, &MainToolbar::refresh, &MapToolsFeature::showsListChanged,
                &MapToolsFeature::mapStyleChanged, &MapToolsFeature::mapColoringChanged,
                &MapToolsFeature::showsInspectorChanged, &MapToolsFeature::stateChanged);
    connect(&model_.spaceHistory(), &SpaceHistoryFeature::historyPageChanged, this, &MainToolbar::refresh);
    connect(&model_.applications(), &ApplicationsFeature::uninstallReviewChanged, this, &MainToolbar::refresh);
    connect(&model_.applications(), &ApplicationsFeature::applicationsPageChanged, this, &MainToolbar::refresh);
    // Needed before the first display: until now every item of every page is visible, several are
    // without text, and both menus are empty.
    refresh();
}

// Files an action and puts it on the bar if it is not there yet. An action from `addWidget`
// already is, and adding it again would make Qt remove and reinsert it. A name the action already
// has is kept.
QAction* MainToolbar::addItem(ToolbarItem item, QAction* action) {
    if (action->objectName().isEmpty()) action->setObjectName(QString::fromLatin1(itemName(item)));
    if (!action->associatedObjects().contains(this)) addAction(action);
    items_[item].push_back(action);
    return action;
}

// Where an item has several actions, such as the view picker, this is the first one added. Null
// means that nothing was filed under the item.
QAction* MainToolbar::action(ToolbarItem item) const {
    const auto found = items_.find(item);
    return found == items_.end() || found->second.empty() ? nullptr : found->second.front();
}

// Passing an empty optional withdraws the button, because `refresh` hands `has_value()` to
// `toolbarItems`.
void MainToolbar::setProcessMonitor(std::optional<platform::DesktopApp> app) {
    processMonitor_ = std::move(app);
    refresh();
}

// Lightness runs from 0 to 255 and the middle divides the two: a window color of #303030 has
// lightness 48 and counts as dark, white has 255 and does not. Judging by the palette in use gives
// an answer even when the stored appearance names neither dark nor light.
bool MainToolbar::isDarkAppearance() {
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// A new palette can turn the answer of `isDarkAppearance`, on which the toggle's title, symbol and
// help depend. No model signal is needed for that, so the event refreshes the bar.
void MainToolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

// Runs at every refresh, as the choices depend on whether growth is known and on its baseline
// date, and the mark on the current coloring.
void MainToolbar::rebuildColorByMenu() {
    QMenu* menu = colorBy_->menu();
    clearMenuLater(menu);
    auto* group = new QActionGroup(menu);
    for (const auto& choice :
         colorByChoices(ModelCommands::hasCurrentGrowth(model_), ModelCommands::growthBaselineDate(model_))) {
        auto* option = menu->addAction(QString::fromStdString(choice.title));
        option->setToolTip(QString::fromStdString(choice.help));
        option->setCheckable(true);
        option->setChecked(choice.coloring == model_.mapTools().mapColoring());
        option->setActionGroup(group);
        connect(option, &QAction::triggered, this,
                [this, coloring = choice.coloring] { model_.mapTools().setMapColoring(coloring); });
    }
    // Qt menus hide the tooltips of their actions by default; without this the help of each choice
    // would not appear.
    menu->setToolTipsVisible(true);
}

// `refresh` calls this for every signal, so an unchanged list returns early and leaves the menu
// alone. The test for an empty menu lets the first call through even if the entries equal the
// initial, empty `toolsEntries_`.
void MainToolbar::rebuildToolsMenu(const PageFilter& offered) {
    auto entries = toolsMenu(offered);
    if (entries == toolsEntries_ && !tools_->menu()->isEmpty()) return;
    toolsEntries_ = std::move(entries);
    QMenu* menu = tools_->menu();
    clearMenuLater(menu);
    // Submenus are child widgets of the menu and do not go away just because their entries are
    // removed. They are deleted later, not at once, because a refresh may run while an action in
    // one of them is still being handled. Direct children suffice: anything deeper goes with its
    // parent.
    for (QMenu* submenu : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) submenu->deleteLater();
    for (const auto& entry : toolsEntries_) {
        // Kept raw, since it is also inserted into "All of %1" below; `menuText` must be applied
        // once, to the finished text.
        const QString title = qtext(app::title(entry.page));
        // An "&" in a title is a character of the menu, not a mnemonic.
        if (entry.subpages.empty()) {
            menu->addAction(pageAction(model_, entry.page, menuText(title), menu));
            continue;
        }
        QMenu* submenu = menu->addMenu(symbolIcon(symbol(entry.page)), menuText(title));
        // The title of a submenu opens the submenu, not a page, so the parent page needs an entry
        // of its own. With two subpages and `offersPage` set, the submenu holds "All of …", a
        // separator and the two pages.
        if (entry.offersPage) {
            submenu->addAction(pageAction(
                model_, entry.page, menuText(QCoreApplication::translate("Shell", "All of %1").arg(title)), submenu));
            submenu->addSeparator();
        }
        for (auto page : entry.subpages)
            submenu->addAction(pageAction(model_, page, menuText(qtext(app::title(page))), submenu));
    }
    tools_->setToolTip(qtext(toolsHelp(toolsEntries_)));
}

// Brings the bar in line with the model, without changing the model. Visibility comes first, then
// the labels and marks, which are set for hidden items as well so that they are right when shown.
void MainToolbar::refresh() {
    const auto section = model_.section();
    std::set<ToolbarItem> present;
    // Computed once for both uses, so the Tools menu and the set of items rest on the same offered
    // pages.
    const PageFilter offered = offeredPages(model_);
    rebuildToolsMenu(offered);
    for (auto item : toolbarItems(section, {processMonitor_.has_value(), offered})) present.insert(item);
    for (const auto& [item, actions] : items_) {
        for (QAction* action : actions) action->setVisible(present.contains(item));
    }

    // Without a section the overview's widget is shown. `toolbarItems` above receives the optional
    // itself and decides that case on its own.
    const auto shown = section.value_or(SidebarItem::overview);
    for (const auto& [page, action] : pageWidgets_) action->setVisible(page == shown);

    const auto button =
        scanButton(model_.scan().activity(), model_.scan().isUpdatingScan(), ModelCommands::canScan(model_));
    scan_->setText(QString::fromStdString(button.title));
    scan_->setIcon(symbolIcon(button.symbol));
    scan_->setToolTip(QString::fromStdString(button.help));
    scan_->setEnabled(button.enabled);

    for (QAction* choice : range_->actions()) {
        choice->setChecked(choice->data().toInt() == static_cast<int>(model_.spaceHistory().historyPage().range));
    }
    for (QAction* choice : tab_->actions()) {
        choice->setChecked(choice->data().toInt() == static_cast<int>(model_.applications().applicationsPage().tab));
    }
    // The two model values become one display, so exactly the choice whose data equals it is
    // checked.
    const auto display = overviewDisplay(model_.mapTools().showsList(), model_.mapTools().mapStyle());
    for (QAction* choice : display_->actions()) choice->setChecked(choice->data().toInt() == static_cast<int>(display));

    colorBy_->setText(QString::fromStdString(colorByTitle(model_.mapTools().mapColoring())));
    // Disabled rather than hidden while the list is shown; whether the button is present at all
    // was settled above by `toolbarItems`.
    colorBy_->setEnabled(!model_.mapTools().showsList());
    rebuildColorByMenu();

    // Without a monitor the old text may stay, as the action has been hidden above.
    if (processMonitor_) {
        processMonitorAction_->setText(QString::fromStdString(processMonitor_->name));
        processMonitorAction_->setToolTip(
            QCoreApplication::translate("Shell", "Open %1, to quit a process or see its threads and open files")
                .arg(QString::fromStdString(processMonitor_->name)));
    }

    const auto toggle = appearanceToggle(isDarkAppearance());
    appearance_->setText(QString::fromStdString(toggle.title));
    appearance_->setIcon(symbolIcon(toggle.symbol));
    appearance_->setToolTip(QString::fromStdString(toggle.help));
    // Only the help follows the inspector's state; the button's title and symbol stay as the
    // constructor set them.
    inspector_->setToolTip(QString::fromStdString(inspectorHelp(model_.mapTools().showsInspector())));
}

}  // namespace app

#include "moc_MainToolbar.cpp"
