/*
 * Builds a settings window of two or three tabs and keeps it exactly as tall as the shown one. The
 * panes decide little themselves: they ask a "make" function for a value with the texts and flags
 * that fit the present state and copy it into their widgets. Edits go to the settings, the
 * updater, the agent or the helper, and change signals from there lead back to the widgets, so the
 * shown state follows the real one. Since filling a control can look like an edit, the code blocks
 * signals, uses a flag or listens only to user choices. The Panel and Helper panes also ask for a
 * fresh state when shown.
 */
#include "app/shell/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppCore.h"
#include "app/core/Appearance.h"
#include "app/core/OfferedPages.h"
#include "app/helper/HelperFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/settings/GuidanceParts.h"
#include "app/settings/OnboardingDialog.h"
#include "app/settings/SettingsFeature.h"
#include "app/settings/SettingsPanes.h"
#include "app/settings/UpdateFeed.h"
#include "app/snapshots/SnapshotsFeature.h"

namespace app {

using namespace guidance;

namespace {

// The width is the same for each tab; only the height varies, and fitShownTab() works it out.
constexpr int windowWidth = 520;

// Gives a pane its form layout with common margins and installs it, so it may be called only once
// for a pane. The size constraint ties the pane's minimum and maximum size to what its rows need.
QFormLayout* form(QWidget* pane) {
    auto* layout = new QFormLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setVerticalSpacing(8);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setRowWrapPolicy(QFormLayout::DontWrapRows);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    return layout;
}

// Adds a heading that spans both columns of the form, with 8 pixels above it to set it off from
// the previous section.
void sectionHeader(QFormLayout* layout, const QString& title, QWidget* pane) {
    auto* label = new HeadingLabel(title, pane);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(0, 8, 0, 0);
    layout->addRow(label);
}

QLabel* footer(QFormLayout* layout, const QString& text, QWidget* pane) {
    auto* label = secondary(text, pane);
    QFont font = label->font();
    // A 10 point font becomes 9.2 points.
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    layout->addRow(label);
    return label;
}

/// A toggle with its description line under it.
QWidget* toggleWithDescription(QCheckBox* toggle, const QString& description, QWidget* parent) {
    // The toggle may be created with another parent: adding it to this box's layout makes the box
    // its parent, so hiding or disabling the box takes the toggle along.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(toggle);
    auto* line = secondary(description, box);
    // Sets the description in from the left edge, where the toggle's own box is.
    line->setContentsMargins(22, 0, 0, 0);
    column->addWidget(line);
    return box;
}

}  // namespace

// The pane value is read once, at construction. The controls for appearance, palette and updates
// then follow their signals, while the report rows and the plain update text keep what was read
// here.
GeneralSettingsView::GeneralSettingsView(const AppCore& model, SettingsFeature& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("generalSettings"));
    // May be null; the Updates section then shows a text instead of controls.
    AppUpdater* updater = appUpdater();
    const auto pane =
        GeneralSettingsPane::make(model.defaults(), ReportChannels::of(model), shownAppName().toStdString(), updater);
    auto* layout = form(this);

    auto* appearance = new QComboBox(this);
    appearance->setObjectName(QStringLiteral("appearancePicker"));
    // Each entry carries its enum value as data. Selection goes through findData() and
    // currentData(), so the order of the entries can change without touching the handlers.
    for (const auto choice : allAppAppearances) appearance->addItem(qs(title(choice)), static_cast<int>(choice));
    appearance->setCurrentIndex(appearance->findData(static_cast<int>(pane.appearance)));
    layout->addRow(QCoreApplication::translate("Settings", "Appearance"), appearance);
    footer(layout,
           QCoreApplication::translate(
               "Settings",
               "The toolbar's sun and moon switch between light and dark. Match System follows the "
               "desktop."),
           this);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex(), so
    // the follower below can move the picker without writing the setting again.
    connect(appearance, &QComboBox::activated, this, [this, appearance] {
        const auto chosen = static_cast<AppAppearance>(appearance->currentData().toInt());
        // Read before the write, or the comparison would see the new value on both sides.
        const AppAppearance previous = settings_.appearance();
        settings_.setAppearance(chosen);
        // The second test covers a stored choice that is not the one in force: with dark stored
        // but light applied, picking dark changes no setting yet still applies it.
        if (chosen != previous || chosen != appliedAppearance()) applyAppearance(chosen);
    });
    // A choice made elsewhere (the toolbar's button, the View menu) shows here at once.
    connect(&settings_, &SettingsFeature::appearanceChanged, appearance, [this, appearance] {
        appearance->setCurrentIndex(appearance->findData(static_cast<int>(settings_.appearance())));
    });

    sectionHeader(layout, QCoreApplication::translate("Settings", "Map"), this);
    auto* palette = new QComboBox(this);
    palette->setObjectName(QStringLiteral("palettePicker"));
    for (const auto style : allMapPaletteStyles) palette->addItem(qs(title(style)), static_cast<int>(style));
    palette->setCurrentIndex(palette->findData(static_cast<int>(pane.palette)));
    layout->addRow(QCoreApplication::translate("Settings", "Map colors"), palette);
    footer(layout,
           QCoreApplication::translate("Settings",
                                       "High Contrast fills the map's shapes with fuller colors. Color-Blind Safe uses "
                                       "colors that stay apart for the common kinds of color blindness."),
           this);
    // Choosing colors only writes the setting; unlike the appearance, nothing is applied from
    // here.
    connect(palette, &QComboBox::activated, this, [this, palette] {
        settings_.setPaletteStyle(static_cast<MapPaletteStyle>(palette->currentData().toInt()));
    });
    connect(&settings_, &SettingsFeature::paletteStyleChanged, palette, [this, palette] {
        palette->setCurrentIndex(palette->findData(static_cast<int>(settings_.paletteStyle())));
    });

    sectionHeader(layout, QCoreApplication::translate("Settings", "Updates"), this);
    // Both conditions matter: the pane may say that there are no checks, and the controls in the
    // other branch use the updater pointer without testing it again.
    if (!pane.updates.checks || !updater) {
        auto* text = secondary(qs(pane.updates.text), this);
        text->setObjectName(QStringLiteral("updatesText"));
        layout->addRow(text);
    } else {
        auto* automatic =
            new QCheckBox(QCoreApplication::translate("Settings", "Check for updates automatically"), this);
        automatic->setObjectName(QStringLiteral("automaticUpdates"));
        layout->addRow(automatic);
        auto* betas = new QCheckBox(QCoreApplication::translate("Settings", "Get beta versions"), this);
        betas->setObjectName(QStringLiteral("betaUpdates"));
        // The checkbox is made with this view as its parent and moves into the box that holds its
        // description.
        layout->addRow(toggleWithDescription(
            betas,
            QCoreApplication::translate(
                "Settings",
                "Betas come before each release, to find problems early. Cleanups still go to the Trash "
                "first."),
            this));
        auto* last = new QLabel(this);
        last->setObjectName(QStringLiteral("lastChecked"));
        layout->addRow(QCoreApplication::translate("Settings", "Last checked"), last);
        auto* checkRow = new QWidget(this);
        auto* checkLayout = new QHBoxLayout(checkRow);
        checkLayout->setContentsMargins(0, 0, 0, 0);
        auto* checkNow = new QPushButton(QCoreApplication::translate("Settings", "Check Now"), checkRow);
        checkNow->setObjectName(QStringLiteral("checkNow"));
        checkLayout->addWidget(checkNow);
        checkLayout->addStretch();
        layout->addRow(QString(), checkRow);
        if (pane.updates.footer) footer(layout, qs(*pane.updates.footer), this);
        // Everything shown follows the updater as it changes.
        auto show = [automatic, betas, last, checkNow, updater] {
            const auto section = UpdatesSection::make(updater, shownAppName().toStdString(), {});
            // setChecked() emits toggled when the value changes, and those handlers write to the
            // updater. Blocking the two checkboxes until the lambda ends keeps a value just read
            // from being written back.
            const QSignalBlocker blockAutomatic(automatic), blockBetas(betas);
            automatic->setChecked(section.automatic);
            betas->setChecked(section.betas);
            last->setText(qs(section.lastChecked));
            checkNow->setEnabled(section.canCheck);
        };
        // Fills the controls once by hand, as the signals report later changes only.
        show();
        connect(automatic, &QCheckBox::toggled, this,
                [updater](bool on) { updater->setAutomaticallyChecksForUpdates(on); });
        connect(betas, &QCheckBox::toggled, this, [updater](bool on) { updater->setReceivesBetas(on); });
        connect(checkNow, &QPushButton::clicked, this, [updater] { updater->checkForUpdates(); });
        // The braced list needs one common type, so the three signals must have the same
        // signature; a signal with other parameters needs a connection of its own.
        for (auto signal :
             {&AppUpdater::canCheckForUpdatesChanged, &AppUpdater::lastCheckChanged, &AppUpdater::receivesBetasChanged})
            connect(updater, signal, this, show);
    }

    sectionHeader(layout, QCoreApplication::translate("Settings", "Reports"), this);
    // The value labels share one object name, so a search for a particular row has to look at more
    // than the name.
    for (const auto& row : pane.reports) {
        auto* value = new QLabel(qs(row.value), this);
        value->setObjectName(QStringLiteral("reportValue"));
        layout->addRow(qs(row.title), value);
    }
    // The explanation is optional, and without it no footer row is added.
    if (pane.reportsExplanation) footer(layout, qs(*pane.reportsExplanation), this);
}

// Makes the rows once; refresh() later decides which are visible and enabled. Edits of single
// options go through change() to the model, the history toggle goes to the settings instead, and
// agentChanged brings the outcome back to refresh().
MenuBarSettingsView::MenuBarSettingsView(AppCore& model, SettingsFeature& settings, const PanelAgentFeature& panelAgent,
                                         QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), panelAgent_(panelAgent) {
    setObjectName(QStringLiteral("menuBarSettings"));
    auto* layout = form(this);
    history_ = new QCheckBox(QCoreApplication::translate("Settings", "Keep a daily history"), this);
    history_->setObjectName(QStringLiteral("historyToggle"));
    layout->addRow(toggleWithDescription(
        history_, QCoreApplication::translate("Settings", "Adds an item to the panel and starts with your session."),
        this));
    // This row, the problem line and the note at the end are made in advance and shown by
    // refresh() only when the agent's state calls for them.
    approval_ = secondary(
        QCoreApplication::translate("Settings", "It's turned off in your session's startup applications."), this);
    layout->addRow(approval_);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setObjectName(QStringLiteral("agentProblem"));
    layout->addRow(problem_);
    item_ = new QComboBox(this);
    item_->setObjectName(QStringLiteral("itemPicker"));
    // The order counts: refresh() selects entry 0 for true and entry 1 for false, while an edit
    // reads the bool stored with the entry.
    item_->addItem(QCoreApplication::translate("Settings", "Available space"), true);
    item_->addItem(QCoreApplication::translate("Settings", "Symbol only"), false);
    layout->addRow(QCoreApplication::translate("Settings", "Panel item shows"), item_);
    load_ = new QCheckBox(QCoreApplication::translate("Settings", "Also show CPU and memory"), this);
    layout->addRow(toggleWithDescription(
        load_, QCoreApplication::translate("Settings", "Updated every few seconds. Its window shows them either way."),
        this));
    footer(layout, qs(menuBarFooter(shownAppName().toStdString())), this);

    // The alert rows sit in a container of their own, so that refresh() can enable or disable the
    // whole group through one widget.
    alerts_ = new QWidget(this);
    auto* alerts = new QFormLayout(alerts_);
    alerts->setContentsMargins(0, 0, 0, 0);
    sectionHeader(alerts, QCoreApplication::translate("Settings", "Alerts"), alerts_);
    lowSpace_ = new QCheckBox(QCoreApplication::translate("Settings", "When space is low"), alerts_);
    growth_ = new QCheckBox(QCoreApplication::translate("Settings", "When something grows by 10 GB or more in a day"),
                            alerts_);
    alerts->addRow(lowSpace_);
    alerts->addRow(growth_);
    footer(alerts,
           QCoreApplication::translate(
               "Settings",
               "Space counts as low when less than 20 GB or 10% of the disk is available, whichever is "
               "more. Snooze keeps an alert quiet for a day."),
           alerts_);
    layout->addRow(alerts_);

    appAlerts_ = new QWidget(this);
    auto* appAlerts = new QFormLayout(appAlerts_);
    appAlerts->setContentsMargins(0, 0, 0, 0);
    // Only a Mac keeps a record of a waiting system update that the alert reads; elsewhere updates
    // come from the package manager and the alert never fires, so it has no switch.
#if defined(__APPLE__)
    constexpr bool systemUpdateAlert = true;
#else
    // Decides the heading's wording and whether the update row joins the form.
    constexpr bool systemUpdateAlert = false;
#endif
    sectionHeader(appAlerts,
                  systemUpdateAlert ? QCoreApplication::translate("Settings", "App and Update Alerts")
                                    : QCoreApplication::translate("Settings", "App Alerts"),
                  appAlerts_);
    trash_ = new QCheckBox(QCoreApplication::translate("Settings", "When an app is uninstalled"), appAlerts_);
    appAlerts->addRow(
        toggleWithDescription(trash_,
                              QCoreApplication::translate(
                                  "Settings", "Offers to review what it left behind. Nothing moves until you confirm."),
                              appAlerts_));
    // Made on each platform, even where its row stays hidden, because refresh() sets this checkbox
    // without asking.
    update_ =
        new QCheckBox(QCoreApplication::translate("Settings", "When there isn't room for a system update"), appAlerts_);
    QWidget* updateRow = toggleWithDescription(
        update_, QCoreApplication::translate("Settings", "Asks how big a waiting update is, once per update."),
        appAlerts_);
    // Left out of the form, the row would still be a child widget of the group, so it is hidden
    // explicitly.
    if (systemUpdateAlert)
        appAlerts->addRow(updateRow);
    else
        updateRow->hide();
    layout->addRow(appAlerts_);

    hidden_ = labelRow(
        "eye.slash",
        QCoreApplication::translate("Settings",
                                    "The panel item isn't showing. The desktop may be hiding it, or the panel may "
                                    "be full."),
        true, this);
    layout->addRow(hidden_);

    // The refresh after the write puts the toggle back on the agent's real state if switching did
    // not take effect. When refresh() itself changes the toggle, this handler writes nothing but
    // runs a nested refresh; that one sets the other controls and clears the flag, and the outer
    // pass then finds the checkboxes at their values, so they emit nothing.
    connect(history_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) settings_.setAgentEnabled(on);
        refresh();
    });
    // The entry's data is read when the edit runs, which is after the picker has moved to the
    // chosen entry.
    connect(item_, &QComboBox::activated, this,
            [this] { change([this](auto& s) { s.showsFreeSpace = item_->currentData().toBool(); }); });
    // Each of these handlers edits a single field; change() supplies the others from the agent's
    // current settings.
    connect(load_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& s) { s.showsLoad = on; }); });
    connect(lowSpace_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](auto& s) { s.lowSpaceAlerts = on; }); });
    connect(growth_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& s) { s.growthAlerts = on; }); });
    connect(trash_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& s) { s.trashWatcher = on; }); });
    connect(update_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& s) { s.updateCheck = on; }); });
    // Brings in changes from outside this pane as well as the outcome of its own edits.
    connect(&panelAgent_, &PanelAgentFeature::agentChanged, this, &MenuBarSettingsView::refresh);
    refresh();
}

// Copies the agent's settings, lets the caller edit the copy and hands it to the model only if
// something differs. Setting lowSpaceAlerts to true when it is true already therefore sends
// nothing. During refresh() it returns at once, as the controls are then being filled and not
// edited.
void MenuBarSettingsView::change(const std::function<void(history::HistorySettings&)>& edit) {
    if (refreshing_) return;
    auto settings = panelAgent_.agent().settings;
    edit(settings);
    if (settings != panelAgent_.agent().settings) model_.updateHistorySettings(settings);
}

// Copies the agent's state into the controls. The flag is raised first because setChecked() emits
// toggled on a change, and change() would otherwise send half-filled settings back to the model.
void MenuBarSettingsView::refresh() {
    refreshing_ = true;
    const auto pane = MenuBarSettingsPane::make(panelAgent_.agent());
    history_->setChecked(pane.historyOn);
    approval_->setVisible(pane.showsApprovalRow);
    problem_->setVisible(pane.problem.has_value());
    // Without a problem the old text may stay in the label, since the line above has hidden it.
    if (pane.problem) problem_->setText(QStringLiteral("\u26A0 ") + qs(*pane.problem));
    item_->setCurrentIndex(pane.settings.showsFreeSpace ? 0 : 1);
    load_->setChecked(pane.settings.showsLoad);
    lowSpace_->setChecked(pane.settings.lowSpaceAlerts);
    growth_->setChecked(pane.settings.growthAlerts);
    trash_->setChecked(pane.settings.trashWatcher);
    update_->setChecked(pane.settings.updateCheck);
    // The history toggle is missing from this list on purpose of use: it must stay available when
    // the other controls are disabled, as it is what turns the agent on. The casts give the braced
    // list a single element type.
    for (QWidget* control : {static_cast<QWidget*>(item_), static_cast<QWidget*>(load_), alerts_, appAlerts_})
        control->setEnabled(pane.controlsEnabled);
    hidden_->setVisible(pane.showsHiddenItemNote);
    refreshing_ = false;
}

// The agent can be changed outside this window, for example in the session's startup applications,
// so its state is asked for anew at each showing. The call goes through the model because the
// reference kept here is const.
void MenuBarSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.panelAgent().refreshAgentState();
}

// The item sheet is used only for its change signal and is not kept. The other features are held
// by reference and read again at each refresh and click, so they must outlive the view.
HelperSettingsView::HelperSettingsView(const AppCore& model, HelperFeature& helper, const CleanupFeature& cleanup,
                                       const ApplicationsFeature& applications, const SnapshotsFeature& snapshots,
                                       const ItemSheetFeature& itemSheet, QWidget* parent)
    : QWidget(parent),
      model_(model),
      helper_(helper),
      cleanup_(cleanup),
      applications_(applications),
      snapshots_(snapshots) {
    setObjectName(QStringLiteral("helperSettings"));
    auto* layout = form(this);
    auto* statusRow = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusIcon_ = new QLabel(statusRow);
    statusIcon_->setAccessibleName(QString());
    status_ = new QLabel(statusRow);
    status_->setObjectName(QStringLiteral("helperStatus"));
    statusLayout->addWidget(statusIcon_);
    statusLayout->addWidget(status_, 1);
    layout->addRow(QCoreApplication::translate("Settings", "Status"), statusRow);

    // One row holds the note and the button; refresh() fills in both and hides whichever does not
    // apply.
    auto* actionRow = new QWidget(this);
    auto* actionLayout = new QHBoxLayout(actionRow);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    noteIcon_ = new QLabel(actionRow);
    noteIcon_->setAccessibleName(QString());
    note_ = secondary(QString(), actionRow);
    note_->setObjectName(QStringLiteral("helperNote"));
    action_ = new QPushButton(actionRow);
    action_->setObjectName(QStringLiteral("helperAction"));
    actionLayout->addWidget(noteIcon_, 0, Qt::AlignTop);
    actionLayout->addWidget(note_, 1);
    // Right-aligned at its own width, also when no note shares the row.
    actionLayout->addWidget(action_, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addRow(actionRow);
    footer(layout, qs(helperFooter(shownAppName().toStdString(), isPageOffered(model_, SidebarItem::snapshots))), this);

    // The pane is worked out again at the click instead of trusting what the button last showed,
    // so the action taken fits the state of this moment. The inputs must match those in refresh(),
    // or the button could do something other than it says.
    connect(action_, &QPushButton::clicked, this, [this] {
        const auto pane = HelperSettingsPane::make(helper_.helperState(), isTurningOff_,
                                                   helperWork(cleanup_, applications_, snapshots_),
                                                   HelperSettingsPane::lacksSignature(model_));
        switch (pane.action) {
            case HelperSettingsPane::Action::none:
                return;
            case HelperSettingsPane::Action::setUp:
                helper_.setUpHelper();
                return;
            // The privileged helper may be absent, and then the click has no effect.
            case HelperSettingsPane::Action::openStartupSettings:
                if (const auto& privileged = model_.privilegedHelper())
                    privileged->daemon.openSystemSettingsLoginItems();
                return;
            case HelperSettingsPane::Action::turnOff: {
                // Checked once more because work that needs the helper may have begun since the
                // button was last drawn.
                if (!pane.actionEnabled) return;
                // Set and shown before the call, so that the pane reflects the turning off while
                // it runs, and so that a completion arriving at once still clears the flag last.
                isTurningOff_ = true;
                refresh();
                // The completion may arrive after this view is gone. The guarded pointer is null
                // by then, and the callback returns without touching anything.
                QPointer<HelperSettingsView> self(this);
                helper_.turnOffHelper([self] {
                    if (!self) return;
                    self->isTurningOff_ = false;
                    self->refresh();
                });
                return;
            }
        }
    });
    // The pane depends on reviews and snapshot work in other features as well as on the helper's
    // own state, so their signals lead to a refresh too. Without them the button could keep an
    // outdated enabled state.
    connect(&cleanup_, &CleanupFeature::reviewChanged, this, &HelperSettingsView::refresh);
    connect(&itemSheet, &ItemSheetFeature::sheetChanged, this, &HelperSettingsView::refresh);
    connect(&snapshots_, &SnapshotsFeature::snapshotPageChanged, this, &HelperSettingsView::refresh);
    connect(&helper_, &HelperFeature::helperStateChanged, this, &HelperSettingsView::refresh);
    connect(&applications_, &ApplicationsFeature::uninstallReviewChanged, this, &HelperSettingsView::refresh);
    refresh();
}

// Works out the pane from the helper's state, the local turning-off flag and the work in progress,
// then copies it into the widgets. It emits no edits, so unlike the Panel tab it needs no guard
// flag.
void HelperSettingsView::refresh() {
    const auto pane =
        HelperSettingsPane::make(helper_.helperState(), isTurningOff_, helperWork(cleanup_, applications_, snapshots_),
                                 HelperSettingsPane::lacksSignature(model_));
    statusIcon_->setPixmap(symbolIcon(pane.statusSymbol).pixmap(16, 16));
    status_->setText(qs(pane.statusText));
    note_->setVisible(pane.note.has_value());
    // The text is emptied along with hiding the label, so no earlier note lingers in it.
    note_->setText(pane.note ? qs(*pane.note) : QString());
    noteIcon_->setVisible(pane.noteIsWarning);
    if (pane.noteIsWarning) noteIcon_->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(16, 16));
    // With no action the button disappears; its title and enabled state are still set, which has
    // no visible effect.
    action_->setVisible(pane.action != HelperSettingsPane::Action::none);
    action_->setText(qs(pane.actionTitle));
    action_->setEnabled(pane.actionEnabled);
}

// Asks the helper for its status at each showing; a changed state comes back through
// helperStateChanged and refresh().
void HelperSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    helper_.refreshHelperStatus();
}

// Passes each pane just the features it uses and keeps only the tab widget itself. The panes are
// children of the tabs, so they are destroyed with the window.
SettingsWindow::SettingsWindow(AppCore& model, SettingsFeature& settings, const PanelAgentFeature& panelAgent,
                               HelperFeature& helper, const CleanupFeature& cleanup,
                               const ApplicationsFeature& applications, const SnapshotsFeature& snapshots,
                               const ItemSheetFeature& itemSheet, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QCoreApplication::translate("Settings", "Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to its layout's size, so it cannot be resized by hand and follows the height
    // that fitShownTab() gives the tabs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    tabs_ = new QTabWidget(this);
    tabs_->setFixedWidth(windowWidth);
    tabs_->setDocumentMode(true);
    tabs_->addTab(new GeneralSettingsView(model, settings, tabs_), symbolIcon("gearshape"),
                  QCoreApplication::translate("Settings", "General"));
    // The Panel tab only where the panel agent is part of the build, as onboarding decides.
    if (settings.environment().offersMenuBarPage)
        tabs_->addTab(new MenuBarSettingsView(model, settings, panelAgent, tabs_), symbolIcon("menubar.rectangle"),
                      QCoreApplication::translate("Settings", "Panel"));
    tabs_->addTab(new HelperSettingsView(model, helper, cleanup, applications, snapshots, itemSheet, tabs_),
                  symbolIcon("lock.shield"), QCoreApplication::translate("Settings", "Helper"));
    layout->addWidget(tabs_);
    // Installed after the last tab is added, so that each pane is watched; a tab added later would
    // need the filter too.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->widget(i)->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsWindow::fitShownTab);
    // The first tab became current before the signal was connected, so the first fit is made by
    // hand.
    fitShownTab();
}

// Requests from hidden panes are ignored, as only the shown one sets the height. The flag merges
// several requests of the same moment into a single refit, and the event goes on to its normal
// handling.
bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    // A pane whose rows change while it shows (a status arrives, a note appears or wraps anew)
    // asks for a new layout: the window follows once the events of the moment are handled.
    if (event->type() == QEvent::LayoutRequest && watched == tabs_->currentWidget() && !refitPending_) {
        refitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Lowered before the refit, so that a request arising from it or after it can schedule
            // the next one.
            refitPending_ = false;
            fitShownTab();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Works out the height in two steps: first the hidden panes are taken out of the size calculation,
// then the tabs get a fixed height from the shown pane.
void SettingsWindow::fitShownTab() {
    // Only the shown pane counts for the height, so the window fits the pane.
    for (int i = 0; i < tabs_->count(); ++i) {
        const bool shown = i == tabs_->currentIndex();
        // An ignored vertical policy makes the stack inside the tab widget count that page's
        // height as nothing; otherwise the tallest pane would set the size for all tabs.
        tabs_->widget(i)->setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    QWidget* pane = tabs_->currentWidget();
    // Wrapped texts grow taller as they get narrower, so a pane with such rows is asked for its
    // height at the tabs' real width; the plain size hint serves for the rest.
    const int paneHeight = pane->hasHeightForWidth() ? pane->heightForWidth(tabs_->width()) : pane->sizeHint().height();
    // With a tab bar of 30 and a pane of 400 the tabs become 434 high. The height is fixed, so the
    // window shrinks for a shorter pane as well as growing for a taller one.
    tabs_->setFixedHeight(tabs_->tabBar()->sizeHint().height() + paneHeight + 4);
    adjustSize();
}

// Styles and fonts may be settled only when widgets are first shown, which can change the size
// hints used in the constructor, so the fit is repeated.
void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitShownTab();
}

// Gathers from three features what the Helper pane has to know about work under way. It keeps
// nothing, so callers ask again whenever they need a current answer.
HelperWork helperWork(const CleanupFeature& cleanup, const ApplicationsFeature& applications,
                      const SnapshotsFeature& snapshots) {
    HelperWork work;
    work.isMovingItems = cleanup.isMovingItems();
    // An uninstall review that waits for its confirmation counts as pending too.
    const auto& uninstall = applications.uninstallReview();
    // A waiting uninstall review gives true. Once it is running it no longer counts here, and the
    // result then depends on the cleanup's own pending review.
    work.hasPendingReview = cleanup.hasPendingReview() || (uninstall && !uninstall->isRunning());
    // Only the presence of an activity matters, not which one it is.
    work.snapshotActivity = snapshots.snapshotPage().activity.has_value();
    return work;
}

}  // namespace app

#include "moc_SettingsWindow.cpp"
