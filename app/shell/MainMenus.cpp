/*
 * Fills the main window's menu bar and keeps it in step with the model. The constructor makes the
 * items through `add` and `choiceMenu` and files them by name in `byName_`; `refresh` then derives
 * a new `CommandState` from the model, the window hooks and the bundle and writes it to the named
 * items. Color By alone among the choice menus has its options remade when the state offers
 * different ones. A chosen item acts on the model, `ModelCommands` or a window hook, and its
 * visible effect comes back through a refresh.
 */
#include "app/shell/MainMenus.h"

#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/Feedback.h"
#include "app/core/FormKit.h"
#include "app/core/OfferedPages.h"
#include "app/core/SmallControls.h"
#include "app/core/Symbols.h"
#include "app/map/MapToolsFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/settings/UpdateFeed.h"
#include "app/shell/AppModel.h"
#include "app/shell/ModelCommands.h"

namespace app {

namespace {

// Visibility and check marks are not part of an item's state; `refresh` sets them separately. The
// title must arrive raw, since `menuText` prepares it for a menu here.
void applyItem(QAction* action, const CommandState::Item& item) {
    action->setText(menuText(item.title));
    action->setEnabled(item.enabled);
}

// Makes a submenu of mutually exclusive options for an enumeration. The enumerator's integer
// becomes the option's data, which `checkChoice` compares later, and is joined to `prefix` for the
// name: a value of 2 under "sizeMode-" is filed as "sizeMode-2". Renumbering the enumeration
// therefore changes the names `action` answers to. The titles are written once, here; no refresh
// rewrites them.
template <class T>
QMenu* choiceMenu(QMenu* parent, const QString& title, const QString& prefix,
                  const std::vector<CommandState::Choice<T>>& choices, std::map<QString, QAction*>& byName,
                  std::function<void(T)> choose) {
    QMenu* menu = parent->addMenu(menuText(title));
    auto* group = new QActionGroup(menu);
    for (const auto& choice : choices) {
        QAction* option = menu->addAction(menuText(choice.title));
        option->setCheckable(true);
        option->setActionGroup(group);
        option->setData(static_cast<int>(choice.value));
        option->setObjectName(prefix + QString::number(static_cast<int>(choice.value)));
        byName[option->objectName()] = option;
        // Both captures are copies, because the option outlives this call and also the `choices`,
        // which belong to a `state_` that each refresh replaces.
        QObject::connect(option, &QAction::triggered, menu, [choose, value = choice.value] { choose(value); });
    }
    return menu;
}

// Goes through all the options, so an empty `checked` leaves the menu without a mark. `setChecked`
// emits `toggled` but not `triggered`, so marking an option from the state does not run its
// command and write back to the model.
template <class T>
void checkChoice(QMenu* menu, std::optional<T> checked) {
    for (QAction* option : menu->actions()) {
        option->setChecked(checked && option->data().toInt() == static_cast<int>(*checked));
    }
}

}  // namespace

// `model` and `actions` are held by reference and must outlive this object. The hooks in `actions`
// are tested at the moment of use, so they may be filled in after the menus are built.
MainMenus::MainMenus(QMainWindow& window, AppModel& model, WindowActions& actions, platform::BundleInfo bundle)
    : QObject(&window), window_(window), model_(model), actions_(actions), bundle_(std::move(bundle)) {
    setObjectName(QStringLiteral("mainMenus"));
    // `openUrl` and `isMainWindow` get their defaults first, because the `refresh` at the end of
    // the constructor already asks `isMainWindow`.
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    isMainWindow = [this] {
        return actions_.isMainWindow ? actions_.isMainWindow() : QApplication::activeWindow() == &window_;
    };
    QMenuBar* bar = window_.menuBar();

    // File
    QMenu* file = bar->addMenu(QCoreApplication::translate("Shell", "&File"));
    add(
        file, "scanStartupDisk", QCoreApplication::translate("Shell", "Scan System Disk"),
        [this] {
            // The condition is asked again on triggering: the item's enabling dates from the last
            // refresh, and the model may have moved on since.
            if (ModelCommands::canScan(model_)) ModelCommands::scan(model_, ModelCommands::scanRoot(model_));
        },
        portableShortcut(Command::scanStartupDisk));
    add(
        file, "scanFolder", QCoreApplication::translate("Shell", "Scan Folder…"),
        [this] {
            if (ModelCommands::canScan(model_)) model_.settings().setShowsFolderPicker(true);
        },
        portableShortcut(Command::scanFolder));
    add(
        file, "rescanSelectedFolder", QCoreApplication::translate("Shell", "Rescan Selected Folder"),
        [this] {
            // The selection is read when the command runs, and may be empty. It is tested before
            // `canRescanFolder` receives the node.
            const auto node = ModelCommands::selectedNode(model_);
            if (node && ModelCommands::canRescanFolder(model_, *node)) ModelCommands::rescanFolder(model_, *node);
        },
        portableShortcut(Command::rescanSelectedFolder));
    file->addSeparator();
    add(
        file, "stopScan", QCoreApplication::translate("Shell", "Stop Scan"),
        [this] { ModelCommands::stopScan(model_); }, portableShortcut(Command::stopScan));
    file->addSeparator();
    add(
        file, "cleanup", QCoreApplication::translate("Shell", "Move to Trash…"),
        [this] {
            // A shortcut runs the command without opening the menu, so no `aboutToShow` has
            // refreshed the state. Refreshing here makes the test of `state_.cleanup` speak of the
            // present selection and page.
            refresh();
            if (state_.cleanup.enabled) ModelCommands::performCleanupCommand(model_);
        },
        portableShortcut(Command::cleanup));
    add(file, "emptyTrash", QCoreApplication::translate("Shell", "Empty Trash…"), [this] {
        // Only raises the confirmation flag in the model; nothing is emptied by this item itself.
        if (ModelCommands::canEmptyTrash(model_)) model_.cleanup().setShowsEmptyTrashConfirmation(true);
    });
    file->addSeparator();
    QAction* settings = add(file, "settings", QCoreApplication::translate("Shell", "Settings…"), [this] {
        if (actions_.openSettings) actions_.openSettings();
    });
    // Ctrl+, as on other desktops (this desktop's standard key for preferences may be none).
    settings->setShortcuts(uniqueShortcuts({QKeySequence(QStringLiteral("Ctrl+,")), QKeySequence::Preferences}));
    settings->setShortcutContext(Qt::ApplicationShortcut);
    settings->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    QAction* quit = add(file, "quit", QCoreApplication::translate("Shell", "Quit"), [this] {
        if (actions_.quit) actions_.quit();
    });
    // Ctrl+Q whatever the desktop's own binding for quitting (some have none).
    quit->setShortcuts(uniqueShortcuts({QKeySequence(QStringLiteral("Ctrl+Q")), QKeySequence::Quit}));
    // From every window of the application, not only the main one.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);

    // Edit
    QMenu* edit = bar->addMenu(QCoreApplication::translate("Shell", "&Edit"));
    // A missing `canUndo` hook counts as "can undo", while a missing `undo` hook means there is
    // nothing to run. `refresh` enables the item by the same rule, and the two should change
    // together.
    QAction* undo = add(edit, "undo", QCoreApplication::translate("Shell", "Undo"), [this] {
        if (actions_.undo && (!actions_.canUndo || actions_.canUndo())) actions_.undo();
    });
    // Set directly, so it keeps Qt's default window context, unlike the shortcuts passed to `add`,
    // which work across the whole application.
    undo->setShortcut(QKeySequence::Undo);
    // Undo's name and availability are asked from hooks rather than announced by a signal of their
    // own, so they are read again just before the menu opens.
    connect(edit, &QMenu::aboutToShow, this, &MainMenus::refresh);

    // View
    QMenu* view = bar->addMenu(QCoreApplication::translate("Shell", "&View"));
    add(view, "toggleInspector", QCoreApplication::translate("Shell", "Show Inspector"), [this] {
        // The window's own toggle takes precedence; without one the model's flag is flipped
        // directly. The title given here is provisional, as `refresh` switches it between Show and
        // Hide.
        if (actions_.toggleInspector) {
            actions_.toggleInspector();
        } else {
            model_.mapTools().setShowsInspector(!model_.mapTools().showsInspector());
        }
    });
    view->addSeparator();
    // Must precede the choice menus below, which take their options from `state_`. The window's
    // and bundle's share of the inputs is still missing at this point; the closing `refresh`
    // computes the state again with it.
    state_ = CommandState::make(CommandInputs::of(model_));
    mapStyles_ = choiceMenu<visualizer::MapStyle>(
        view, QCoreApplication::translate("Shell", "Map Style"), "mapStyle-", state_.mapStyles, byName_,
        [this](visualizer::MapStyle style) { model_.mapTools().setMapStyle(style); });
    mapStyles_->setObjectName("mapStyleMenu");
    // Left empty on purpose: the first `refresh` finds it empty and calls `rebuildColorings`.
    colorBy_ = view->addMenu(QCoreApplication::translate("Shell", "Color By"));
    colorBy_->setObjectName("colorByMenu");
    QAction* list = add(
        view, "showAsList", QCoreApplication::translate("Shell", "Show as List"),
        [this] { model_.mapTools().setShowsList(!model_.mapTools().showsList()); },
        portableShortcut(Command::showAsList));
    // Qt flips the check mark itself on a click; `refresh` then sets it from the model's
    // `showsList`, which has the last word.
    list->setCheckable(true);
    sizeModes_ = choiceMenu<node_model::SizeMode>(
        view, QCoreApplication::translate("Shell", "Show Sizes As"), "sizeMode-", state_.sizeModes, byName_,
        [this](node_model::SizeMode mode) { model_.mapTools().setSizeMode(mode); });
    sizeModes_->setObjectName("sizeModeMenu");
    appearances_ = choiceMenu<AppAppearance>(view, QCoreApplication::translate("Shell", "Appearance"), "appearance-",
                                             state_.appearances, byName_, [this](AppAppearance appearance) {
                                                 if (actions_.setAppearance) actions_.setAppearance(appearance);
                                             });
    appearances_->setObjectName("appearanceMenu");
    view->addSeparator();

    // Go
    QMenu* go = bar->addMenu(QCoreApplication::translate("Shell", "&Go"));
    add(
        go, "enclosingFolder", QCoreApplication::translate("Shell", "Enclosing Folder"),
        [this] {
            if (ModelCommands::canFocusParent(model_)) ModelCommands::focusParent(model_);
        },
        portableShortcut(Command::enclosingFolder));
    add(
        go, "showInMap", QCoreApplication::translate("Shell", "Show in Map"),
        [this] {
            if (model_.mapTools().selection() && ModelCommands::canFocusSelection(model_)) {
                ModelCommands::focusFolder(model_, *model_.mapTools().selection());
            }
        },
        portableShortcut(Command::showInMap));
    go->addSeparator();
    // Counts every primary page, offered or not, so that hiding one does not renumber the rest:
    // the third page keeps `pageShortcut(3)` even when the second is hidden.
    std::size_t position = 0;
    // Every page has its item; only the offered ones show (see `refresh`), and only they open.
    for (auto page : primarySidebarItems()) {
        add(
            go, "page-" + qtext(rawValue(page)), qtext(title(page)), [this, page] { openPage(model_, page); },
            pageShortcut(++position));
    }
    // These pages carry the same "page-" prefix as the primary ones, which lets `refresh` find
    // either kind by one lookup. The submenus themselves are kept in `pageMenus_` so that they can
    // be hidden when empty of offered pages.
    for (auto parent : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData}) {
        QMenu* pages = go->addMenu(menuText(pagesMenuTitle(parent)));
        pages->setObjectName("pages-" + qtext(rawValue(parent)));
        pageMenus_.push_back(pages);
        for (auto page : subpages(parent)) {
            add(pages, "page-" + qtext(rawValue(page)), qtext(title(page)), [this, page] { openPage(model_, page); });
        }
    }
    go->addSeparator();
    // Builds the handler for commands on the selected node. `details` picks the flag that must be
    // enabled: `showDetails` when true, `revealInFiles` when false. The inner lambda copies `run`
    // and `details`, since `onSelected` itself is gone once the constructor returns, and it
    // refreshes first because a shortcut may arrive with an old state.
    const auto onSelected = [this](void (*run)(AppCore&, NodeID), bool details) {
        return [this, run, details] {
            refresh();
            const auto node = ModelCommands::selectedNode(model_);
            const bool enabled = details ? state_.showDetails.enabled : state_.revealInFiles.enabled;
            if (node && enabled) run(model_, *node);
        };
    };
    add(go, "revealInFiles", QCoreApplication::translate("Shell", "Show in Files"),
        onSelected(&ModelCommands::revealInFiles, false), portableShortcut(Command::revealInFiles));
    add(go, "preview", QCoreApplication::translate("Shell", "Preview"), onSelected(&ModelCommands::quickLook, false),
        portableShortcut(Command::preview));
    add(go, "showDetails", QCoreApplication::translate("Shell", "Show Details…"),
        onSelected(&ModelCommands::openItemSheet, true), portableShortcut(Command::showDetails));

    // Help
    QMenu* help = bar->addMenu(QCoreApplication::translate("Shell", "&Help"));
    QAction* helpPage = add(help, "help", QCoreApplication::translate("Shell", "Help"), [this] { openHelpPage(); });
    helpPage->setShortcut(QKeySequence::HelpContents);
    add(
        help, "keyboardShortcuts", QCoreApplication::translate("Shell", "Keyboard Shortcuts"),
        [this] {
            if (actions_.openWindow) actions_.openWindow("keyboard-shortcuts");
        },
        portableShortcut(Command::keyboardShortcuts));
    help->addSeparator();
    add(help, "sendFeedback", QCoreApplication::translate("Shell", "Send Feedback…"), [this] { sendFeedback(); });
    add(help, "checkForUpdates", QCoreApplication::translate("Shell", "Check for Updates…"), [] {
        // The updater may be absent, in which case the command does nothing.
        if (AppUpdater* updater = appUpdater()) updater->checkForUpdates();
    });

    // The model's signal refreshes directly, without the queue used for focus changes below.
    connect(&model_, &AppModel::didChange, this, &MainMenus::refresh);
    // Focus moves while widgets are being replaced or destroyed: the menus follow once it has settled.
    connect(qApp, &QApplication::focusChanged, this, &MainMenus::scheduleRefresh);
    for (QMenu* menu : {file, view, go, help}) connect(menu, &QMenu::aboutToShow, this, &MainMenus::refresh);
    // Comes last because `refresh` dereferences the named actions without a null check: each name
    // it uses must have been added by now. Removing or renaming an item above means changing
    // `refresh` too.
    refresh();
}

// Creates an item, owned by its menu, and files it under `name`. Names must be unique: a second
// item of the same name would replace the first in `byName_`, and `refresh` would no longer reach
// the first. With an empty `shortcut` neither key nor context is set, leaving the caller free to
// set its own, as Settings and Quit do.
QAction* MainMenus::add(QMenu* menu, const QString& name, const QString& title, std::function<void()> run,
                        std::string_view shortcut) {
    auto* action = menu->addAction(menuText(title));
    action->setObjectName(name);
    if (!shortcut.empty()) {
        action->setShortcut(QKeySequence::fromString(qtext(shortcut), QKeySequence::PortableText));
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    byName_[name] = action;
    return action;
}

// Returns null for an unknown name. Pointers to "coloring-" items should not be kept, as
// `rebuildColorings` replaces those items.
QAction* MainMenus::action(const QString& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

// With three focus changes in one event, the first sets the flag and queues a call, and the other
// two return at once. `this` is the context of the queued call, so Qt drops it if the menus are
// destroyed first.
void MainMenus::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so a focus change caused by the refresh itself can queue
            // another one.
            refreshPending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

// Replaces the Color By options with those of `state_.colorings`, so `state_` must already be the
// new one.
void MainMenus::rebuildColorings() {
    clearMenuLater(colorBy_);
    // Drops the old options by prefix before the new ones are filed. A coloring that is no longer
    // offered would otherwise keep an entry pointing at a removed item. `erase` returns the next
    // iterator, which keeps the loop valid.
    for (auto it = byName_.begin(); it != byName_.end();) {
        it = it->first.startsWith(QStringLiteral("coloring-")) ? byName_.erase(it) : std::next(it);
    }
    auto* group = new QActionGroup(colorBy_);
    for (const auto& choice : state_.colorings) {
        QAction* option = colorBy_->addAction(QString::fromStdString(choice.title));
        option->setCheckable(true);
        option->setActionGroup(group);
        option->setChecked(state_.checkedColoring == choice.value);
        option->setData(static_cast<int>(choice.value));
        option->setObjectName("coloring-" + qtext(toString(choice.value)));
        byName_[option->objectName()] = option;
        connect(option, &QAction::triggered, this,
                [this, coloring = choice.value] { model_.mapTools().setMapColoring(coloring); });
    }
}

// Works in three steps: gather the inputs, derive `state_`, then write it to the items. It may run
// often, so it only sets properties of existing items, save for the colorings.
void MainMenus::refresh() {
    CommandInputs inputs = CommandInputs::of(model_);
    // The model cannot know what follows, up to the display name, so it is added here from the
    // window hooks and the bundle. Without an `appearance` hook the stored preference is used.
    inputs.isMainWindow = isMainWindow && isMainWindow();
    inputs.appearance = actions_.appearance ? actions_.appearance() : storedAppearance(model_.defaults());
    inputs.siteConfigured = Feedback::siteAddress(bundle_).has_value();
    inputs.hasSupportAddress = !Feedback::supportAddress(bundle_).empty();
    inputs.appDisplayName = appDisplayName(bundle_);
    // Copied before `state_` is overwritten, for the comparison that decides whether Color By is
    // rebuilt.
    const auto previousColorings = state_.colorings;
    state_ = CommandState::make(inputs);

    applyItem(action("scanStartupDisk"), state_.scanStartupDisk);
    applyItem(action("scanFolder"), state_.scanFolder);
    applyItem(action("rescanSelectedFolder"), state_.rescanSelectedFolder);
    applyItem(action("stopScan"), state_.stopScan);
    applyItem(action("cleanup"), state_.cleanup);
    applyItem(action("emptyTrash"), state_.emptyTrash);
    applyItem(action("help"), state_.help);
    applyItem(action("keyboardShortcuts"), state_.keyboardShortcuts);
    applyItem(action("sendFeedback"), state_.sendFeedback);
    // Help and Send Feedback only where the build names a site and a support address.
    action("help")->setVisible(state_.help.enabled);
    action("sendFeedback")->setVisible(state_.sendFeedback.enabled);
    // Check for Updates only where the updater checks a feed.
    action("checkForUpdates")->setVisible(state_.checkForUpdates.has_value());
    if (state_.checkForUpdates) applyItem(action("checkForUpdates"), *state_.checkForUpdates);
    applyItem(action("enclosingFolder"), state_.enclosingFolder);
    applyItem(action("showInMap"), state_.showInMap);
    applyItem(action("revealInFiles"), state_.revealInFiles);
    applyItem(action("preview"), state_.preview);
    applyItem(action("showDetails"), state_.showDetails);
    action("showAsList")->setChecked(state_.showsList);
    action("toggleInspector")
        ->setText(model_.mapTools().showsInspector() ? QCoreApplication::translate("Shell", "Hide Inspector")
                                                     : QCoreApplication::translate("Shell", "Show Inspector"));

    const bool canUndo = actions_.undo && (!actions_.canUndo || actions_.canUndo());
    const std::string undoName = actions_.undoName ? actions_.undoName() : std::string();
    // With an undo name of "Rename" the item reads "Undo Rename"; with an empty name, plain
    // "Undo". The whole text passes through `menuText`, so the name may hold an "&".
    action("undo")->setText(menuText(
        undoName.empty() ? QCoreApplication::translate("Shell", "Undo")
                         : QCoreApplication::translate("Shell", "Undo %1").arg(QString::fromStdString(undoName))));
    action("undo")->setEnabled(canUndo);

    // A page not offered has neither its item nor its shortcut (a hidden item takes no shortcut).
    for (auto page : allSidebarItems)
        if (QAction* item = action("page-" + qtext(rawValue(page)))) item->setVisible(isPageOffered(model_, page));
    // A submenu none of whose pages is offered is hidden through its `menuAction`, the entry that
    // stands for it in Go. This has to follow the loop above, which settles the visibility tested
    // here.
    for (QMenu* pages : pageMenus_) {
        const auto items = pages->actions();
        pages->menuAction()->setVisible(
            std::any_of(items.begin(), items.end(), [](const QAction* item) { return item->isVisible(); }));
    }

    // Rebuilding only on a difference keeps the items in place through ordinary model changes. The
    // check marks are set afterwards, so that they land on the new options.
    if (colorBy_->isEmpty() || !(previousColorings == state_.colorings)) rebuildColorings();
    checkChoice(colorBy_, state_.checkedColoring);
    checkChoice(mapStyles_, state_.checkedMapStyle);
    checkChoice(sizeModes_, state_.checkedSizeMode);
    checkChoice(appearances_, std::optional(state_.checkedAppearance));
}

// Does nothing when no mail address can be formed or `openUrl` has been cleared.
void MainMenus::sendFeedback() {
    const auto url = feedbackMailURL(Feedback::supportAddress(bundle_),
                                     Feedback::Facts::current(model_.settings().access(), bundle_));
    if (!url || !openUrl) return;
    // The text is already percent-encoded, so it is read with `fromEncoded`, which keeps those
    // escapes. Strict mode yields an invalid URL for malformed text instead of repairing it.
    openUrl(QUrl::fromEncoded(QByteArray::fromStdString(*url), QUrl::StrictMode));
}

// Two things may be lacking, the site and the page made from it; either one ends the command
// silently.
void MainMenus::openHelpPage() {
    const auto site = Feedback::siteAddress(bundle_);
    if (!site || !openUrl) return;
    if (const auto page = helpPageURL(*site)) openUrl(QUrl::fromEncoded(QByteArray::fromStdString(*page)));
}

// The result of `new` is not kept because the constructor passes the window as the `QObject`
// parent, which deletes the menus with it.
void installMainMenus(QMainWindow& window, AppModel& model, WindowActions& actions) {
    new MainMenus(window, model, actions, platform::BundleInfo::main());
}

}  // namespace app

#include "moc_MainMenus.cpp"
