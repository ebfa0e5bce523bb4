/*
 * Shows one hub page: a header with its commands, then the table or a message in its place, and a
 * bar for pages that offer removal. Signals from the features start a zero-length timer, and the
 * refresh it triggers asks HubViewPresenter for the state and picks the widget to show from the
 * answer. From the first show on, a refresh also starts a new build whenever the key of the
 * build's inputs has changed. The header gets its page from the view, but reads the enabled and
 * loading states from the presenter again.
 */
#include "app/hubs/HubView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/EmptyState.h"
#include "app/core/FormKit.h"
#include "app/hubs/HubControls.h"
#include "app/hubs/HubTable.h"
#include "app/hubs/HubsFeature.h"
#include "app/hubs/NoScanView.h"
#include "app/map/MapToolsFeature.h"
#include "app/monitor/MeterCard.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {

namespace {

// With a plain shadow the line is drawn in the foreground colour, which the Mid role takes from
// the palette, so it follows theme changes.
QFrame* hubDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

std::span<const SidebarItem> builtHubPages() {
    // Static storage keeps the returned span valid for the whole run of the program.
    static constexpr SidebarItem pages[] = {SidebarItem::xcode,      SidebarItem::docker,    SidebarItem::android,
                                            SidebarItem::caches,     SidebarItem::projects,  SidebarItem::aiModels,
                                            SidebarItem::backups,    SidebarItem::messages,  SidebarItem::mail,
                                            SidebarItem::installers, SidebarItem::largeFiles};
    return pages;
}

// ---- the header ----

HubHeader::HubHeader(const HubPageContext& context, SidebarItem section, QWidget* parent)
    : QWidget(parent), context_(context), section_(section) {
    setObjectName(QStringLiteral("hubHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("hubTitle"));
    // Plain text keeps characters that look like markup from being interpreted.
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPointSizeF(font.pointSizeF() * 1.35);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    title_->setAccessibleDescription(QCoreApplication::translate("Hubs", "heading"));
    texts->addWidget(title_);
    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    markSecondary(summary_);
    texts->addWidget(summary_);
    notices_ = new QVBoxLayout();
    notices_->setSpacing(4);
    texts->addLayout(notices_);
    column->addLayout(texts);

    // Only this section gets the picker, so `limits_` is assigned on no other page.
    if (section_ == SidebarItem::largeFiles) {
        limits_ = new LargeFileLimitsPicker(context_.hubs, this);
        column->addWidget(limits_);
    }

    commandRow_ = new QWidget(this);
    commandRow_->setObjectName(QStringLiteral("hubCommands"));
    auto* row = new QHBoxLayout(commandRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    buttonsRow_ = new QWidget(commandRow_);
    auto* buttons = new QHBoxLayout(buttonsRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // This stretch stays the last item of the layout; `setPage` inserts the buttons in front of
    // it.
    buttons->addStretch(1);
    // The buttons never hold the page wide: when they don't fit, the menu stands in for them.
    buttonsRow_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // It takes the row's room up to the Refresh button (the stretch below only places that button
    // when the menu stands in for it), so the buttons that `chooseLayout` found to fit are whole.
    row->addWidget(buttonsRow_, 1000);
    menuButton_ = new QToolButton(commandRow_);
    menuButton_->setText(QCoreApplication::translate("Hubs", "Clean Up"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu_ = new QMenu(menuButton_);
    menuButton_->setMenu(menu_);
    row->addWidget(menuButton_);
    refreshGroup_ = new QWidget(commandRow_);
    auto* group = new QHBoxLayout(refreshGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    busy_ = new QProgressBar(refreshGroup_);
    // An empty range makes the bar a busy indicator without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedWidth(60);
    busy_->setMaximumHeight(10);
    busy_->setAccessibleName(QCoreApplication::translate("Hubs", "Asking the tools"));
    group->addWidget(busy_);
    refresh_ = new QPushButton(QCoreApplication::translate("Hubs", "Refresh"), refreshGroup_);
    refresh_->setToolTip(QCoreApplication::translate("Hubs", "Ask the tools again what they store"));
    // The last argument forces a new query, unlike the one the view makes when it is first shown.
    connect(refresh_, &QPushButton::clicked, this, [this] { HubViewPresenter::loadTools(context_, section_, true); });
    group->addWidget(refresh_);
    row->addStretch(1);
    refreshGroup_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(refreshGroup_);
    refreshGroup_->setVisible(HubsFeature::hasToolData(section_));
    column->addWidget(commandRow_);
    // The header never grows beyond its preferred height, so spare height goes to the content
    // below.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void HubHeader::setPage(const HubPage& page) {
    const auto content = HubViewPresenter::header(context_, section_, page);
    title_->setText(qtext(content.title));
    title_->setAccessibleName(title_->text());
    summary_->setText(qtext(content.summary));
    summary_->setVisible(!content.summary.empty());
    // `takeAt` hands over the layout item but not the widget in it, so both are deleted here.
    while (QLayoutItem* item = notices_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each notice is copied because the page is const and the Refresh flag may be cleared below.
    for (HubNotice notice : page.notices) {
        // The header's own Refresh stands for the notice's: one button, not two.
        if (HubsFeature::hasToolData(section_)) notice.offersRefresh = false;
        notices_->addWidget(new HubNoticeRow(context_, std::move(notice), this));
    }

    // The buttons and the menu are rebuilt only when the actions differ by value. Refreshes are
    // frequent, and rebuilding each time would destroy a button that has the focus or is being
    // pressed.
    if (content.actions != actions_) {
        actions_ = content.actions;
        // Deleting a button also takes it out of its layout, which leaves just the trailing
        // stretch.
        for (QPushButton* button : buttons_) delete button;
        buttons_.clear();
        menu_->clear();
        for (const HubPageAction& action : actions_) {
            auto* button = new QPushButton(qtext(action.title), buttonsRow_);
            button->setToolTip(qtext(action.help));
            // The action is captured by value, because `actions_` is replaced on the next change
            // and a reference into it would dangle.
            connect(button, &QPushButton::clicked, this,
                    [this, action] { HubViewPresenter::reviewAction(context_, section_, action); });
            // The number of buttons so far is the index just before the stretch: the first goes in
            // at 0, the second at 1.
            static_cast<QHBoxLayout*>(buttonsRow_->layout())->insertWidget(static_cast<int>(buttons_.size()), button);
            buttons_.push_back(button);
            QAction* item = menu_->addAction(qtext(action.title));
            item->setToolTip(qtext(action.help));
            connect(item, &QAction::triggered, this,
                    [this, action] { HubViewPresenter::reviewAction(context_, section_, action); });
        }
        menu_->setToolTipsVisible(true);
    }
    commandRow_->setVisible(content.showsCommandRow);
    // This must come before `chooseLayout`: it shows or hides the busy bar, which changes the
    // width of the refresh group that the layout choice measures.
    refreshCommands();
    chooseLayout();
}

void HubHeader::refreshCommands() {
    const HubPage* page = HubViewPresenter::page(context_, section_);
    // Without a page there is nothing to derive the states from, so the controls stay as they are.
    if (!page) return;
    const auto content = HubViewPresenter::header(context_, section_, *page);
    // The buttons and the menu entries are two forms of the same actions, so both are switched
    // together, whichever is on show.
    for (QPushButton* button : buttons_) button->setEnabled(content.actionsEnabled);
    for (QAction* item : menu_->actions()) item->setEnabled(content.actionsEnabled);
    menuButton_->setEnabled(content.actionsEnabled);
    busy_->setVisible(content.isLoading);
    refresh_->setEnabled(content.refreshEnabled);
}

bool HubHeader::isNarrow() const {
    // `isHidden` tells whether the menu button itself was hidden, whereas `isVisible` would also
    // be false while the whole page is off screen. With no actions the button is hidden, so the
    // header doesn't count as narrow.
    return !menuButton_->isHidden();
}

void HubHeader::chooseLayout() {
    // With no actions neither form is needed, and an empty "Clean Up" menu must not appear.
    if (actions_.empty()) {
        buttonsRow_->hide();
        menuButton_->hide();
        return;
    }
    // The first layout whose ideal width fits: every button, else the "Clean Up" menu.
    const int spacing = 8;
    const int refreshWidth = refreshGroup_->isHidden() ? 0 : refreshGroup_->sizeHint().width() + spacing;
    // The 32 is the column's left and right margins of 16 each, so it must change with them. At a
    // width of 600, 568 is available: buttons of 400 and a refresh group of 90 plus 8 of spacing
    // need 498 and fit. At a width of 500 only 468 is left, and the menu is shown instead. The
    // Ignored size policy doesn't alter the size hint, which still gives the full width of the
    // buttons.
    const int available = width() - 32;
    const bool fits = buttonsRow_->sizeHint().width() + refreshWidth <= available;
    buttonsRow_->setVisible(fits);
    menuButton_->setVisible(!fits);
}

void HubHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The choice depends on the width, so it is made again after each resize.
    chooseLayout();
}

void HubHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The secondary texts were marked under the earlier palette, so a change such as a switch to a
    // dark theme has them refreshed.
    if (event->type() == QEvent::PaletteChange) refreshSecondary(this);
}

// ---- the page ----

QWidget* HubView::busyPage(const QString& text, QLabel*& label) {
    // The page starts as a child of the view, and a caller that wants it elsewhere moves it.
    // `label` is an output: it hands back the text label, whose text `refresh` uses as the
    // accessible name for the sorting page.
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* busy = new QProgressBar(page);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(200);
    busy->setAccessibleName(text);
    label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    markSecondary(label);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    layout->addWidget(label);
    layout->addStretch(1);
    page->setAccessibleName(text);
    return page;
}

HubView::HubView(const HubPageContext& context, SidebarItem section, QWidget* parent)
    : QStackedWidget(parent), context_(context), section_(section) {
    setObjectName(QStringLiteral("hubView"));
    noScan_ = new NoScanView(context_, this);
    addWidget(noScan_);
    sorting_ = busyPage(QCoreApplication::translate("Hubs", "Sorting what this section holds\u2026"), sortingLabel_);
    addWidget(sorting_);

    pageWidget_ = new QWidget(this);
    auto* column = new QVBoxLayout(pageWidget_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new HubHeader(context_, section_, pageWidget_);
    column->addWidget(header_);
    column->addWidget(hubDivider(pageWidget_));
    content_stack_ = new QStackedWidget(pageWidget_);
    table_ = new HubTable(context_, section_, content_stack_);
    content_stack_->addWidget(table_);
    asking_ = busyPage(QCoreApplication::translate("Hubs", "Asking the tools\u2026"), askingLabel_);
    // `busyPage` parents the page to the view, but this one belongs to the inner stack, below the
    // header.
    asking_->setParent(content_stack_);
    content_stack_->addWidget(asking_);
    std::vector<EmptyState::Button> accessButtons;
    // The button exists only if the environment can open the settings. `refresh` passes the same
    // condition to `emptyContent` for the text.
    if (context_.settings.environment().openSettingsURL)
        accessButtons.push_back({QCoreApplication::translate("Hubs", "Allow Access\u2026").toStdString(), true,
                                 [this] { context_.settings.openFullDiskAccessSettings(); }});
    access_ = new EmptyState("lock", QCoreApplication::translate("Hubs", "Full Disk Access Needed"), QString(),
                             std::move(accessButtons), content_stack_);
    content_stack_->addWidget(access_);
    empty_ = new EmptyState(symbol(section_), QCoreApplication::translate("Hubs", "Nothing Found"), QString(), {},
                            content_stack_);
    content_stack_->addWidget(empty_);
    column->addWidget(content_stack_, 1);
    barDivider_ = hubDivider(pageWidget_);
    column->addWidget(barDivider_);
    bar_ = new HubBar(context_, section_, pageWidget_);
    column->addWidget(bar_);
    addWidget(pageWidget_);

    // Every change the page shows, coalesced into one refresh after the current event.
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(0);
    connect(&coalesce_, &QTimer::timeout, this, &HubView::refresh);
    // The loop works because the three signals have the same member pointer type; one with other
    // parameters needs its own connect.
    for (auto signal :
         {&ScanFeature::documentChanged, &ScanFeature::activityChanged, &ScanFeature::isUpdatingScanChanged})
        connect(&context_.scan, signal, this, &HubView::scheduleRefresh);
    connect(&context_.mapTools, &MapToolsFeature::sizeModeChanged, this, &HubView::scheduleRefresh);
    connect(&context_.settings, &SettingsFeature::accessChanged, this, &HubView::scheduleRefresh);
    connect(&context_.cleanup, &CleanupFeature::reviewChanged, this, &HubView::scheduleRefresh);
    // Rebuilt pages can carry an unchanged revision, since that is the document's, so this flag
    // tells `refresh` to reload the table anyway.
    connect(&context_.hubs, &HubsFeature::hubPagesChanged, this, [this] {
        pagesChanged_ = true;
        scheduleRefresh();
    });
    connect(&context_.hubs, &HubsFeature::hubLiveChanged, this, &HubView::scheduleRefresh);
    // This first refresh only picks a state to show; no build starts before the view is shown.
    refresh();
}

void HubView::scheduleRefresh() {
    // Starting a running timer restarts it, so a burst of signals ends in a single refresh.
    coalesce_.start();
}

void HubView::showEvent(QShowEvent* event) {
    QStackedWidget::showEvent(event);
    // Later shows need no work of their own, because the signals keep the view current while it is
    // hidden.
    if (shown_) return;
    // This must be set before the call to `refresh`, which starts a build only for a view that has
    // been shown.
    shown_ = true;
    // When shown: a build for the key of the moment, and the section's tool query without force.
    key_.reset();
    refresh();
    HubViewPresenter::loadTools(context_, section_, false);
}

void HubView::refresh() {
    // A direct call does the work of a pending timer too, so that one is dropped.
    coalesce_.stop();
    if (shown_) {
        const HubKey key = HubKey::of(context_);
        if (!key_ || *key_ != key) {
            // The key is stored before the build starts, so a refresh that the build itself sets
            // off finds an equal key and doesn't start another.
            key_ = key;
            ++builds_;
            HubViewPresenter::build(context_);
        }
    }
    state_ = HubViewPresenter::state(context_, section_);
    switch (state_) {
        case HubViewState::noScan:
            // Dropping the copy makes the next change to the page state reload the table, even if
            // the revision is the same as before.
            page_.reset();
            setCurrentWidget(noScan_);
            setAccessibleName(noScan_->accessibleName());
            return;
        case HubViewState::sorting:
            page_.reset();
            setCurrentWidget(sorting_);
            setAccessibleName(sortingLabel_->text());
            return;
        case HubViewState::page:
            break;
    }
    // The page state must come with a page for this section, as the pointer is used without a
    // further test.
    const HubPage* current = HubViewPresenter::page(context_, section_);
    // The view keeps its own copy of the page: the model replaces its pages whole.
    if (!page_ || pagesChanged_ || page_->revision != current->revision) {
        // Reloading resets the table's model, so a refresh with nothing new skips it. If revision
        // 7 is shown and the limits change, the rebuilt page still says 7 and only the flag brings
        // in its rows. The flag is cleared only here, so a change signalled during another state
        // isn't lost.
        pagesChanged_ = false;
        page_ = std::make_shared<const HubPage>(*current);
        table_->setPage(page_);
    }
    // The header is updated on every refresh, even for an unchanged page, because its loading and
    // enabled states come from the context.
    header_->setPage(*page_);
    // The loading state counts as well as the page, so the same page can move between the asking
    // message and another content.
    content_ = HubViewPresenter::content(*page_, HubViewPresenter::isLoading(context_, section_));
    switch (content_) {
        case HubContent::table:
            content_stack_->setCurrentWidget(table_);
            break;
        case HubContent::askingTools:
            content_stack_->setCurrentWidget(asking_);
            break;
        case HubContent::needsAccess:
        case HubContent::empty: {
            const bool canOpen = static_cast<bool>(context_.settings.environment().openSettingsURL);
            const auto empty = HubViewPresenter::emptyContent(*page_, section_, canOpen);
            // Both cases take their texts from the same call and differ only in the widget, of
            // which just the access one can have a button.
            EmptyState* state = content_ == HubContent::needsAccess ? access_ : empty_;
            state->setTitle(qtext(empty.title));
            state->setDescription(qtext(empty.text));
            content_stack_->setCurrentWidget(state);
            break;
        }
    }
    // The divider is switched together with the bar, so that no line is left at the bottom of a
    // page without removals.
    barDivider_->setVisible(page_->offersRemoval);
    bar_->setVisible(page_->offersRemoval);
    setCurrentWidget(pageWidget_);
    // This reads the title that `setPage` put in above, so it has to come after it.
    setAccessibleName(header_->title()->text());
}

}  // namespace app

#include "moc_HubView.cpp"
