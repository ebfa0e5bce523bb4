/*
 * Builds the map page: three notice bars stacked over one content area that switches between
 * empty, loading, search results, list and map, together with the scan progress view and the
 * search field. A refresh asks free functions such as mapPageBars, mapPageArea and scanProgress
 * what to show and copies the answer into the widgets. Input goes the other way, as calls on the
 * scan, map tools and settings features, whose change signals then start a zero-interval timer, so
 * a burst of changes ends in one refresh. The progress view, the highlight section and the search
 * field reach their hosts through the view factories, so registerMapPage has to run before those
 * factories are used.
 */
#include "app/map/OverviewView.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "app/core/AppCore.h"
#include "app/core/Appearance.h"
#include "app/core/EmptyState.h"
#include "app/core/FormKit.h"
#include "app/core/OfferedPages.h"
#include "app/core/Symbols.h"
#include "app/core/ViewFactories.h"
#include "app/map/FileOutline.h"
#include "app/map/HighlightSection.h"
#include "app/map/MapPane.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/SearchResultsView.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {
namespace {

// Plain turns off the raised or sunken shading, so the line is drawn in the widget's foreground
// role, which is set to Mid to keep it fainter than text.
QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

// The size is used both for the pixmap and as the label's fixed size, so a row's layout can
// neither stretch nor squeeze the symbol.
QLabel* symbolLabel(std::string_view symbol, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol).pixmap(size, size));
    label->setAccessibleName(QString());
    label->setFixedSize(size, size);
    return label;
}

/// The bars' row: 16 in at the sides, 8 above and below, a faint tint behind it.
QHBoxLayout* barRow(QWidget* bar, QColor (*tint)(const QPalette&)) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    // A child widget does not paint its Window colour by itself; without this flag the tint set
    // below would not show.
    bar->setAutoFillBackground(true);
    // The tint is a plain function pointer, so callers can pass only lambdas that capture nothing.
    // It is copied into the callback, which works the colour out from the palette it is handed
    // instead of keeping a fixed colour.
    followPalette(bar, [tint](QPalette& palette) {
        const QColor window = palette.color(QPalette::Window);
        const QColor ink = tint(palette);
        const float a = ink.alphaF();
        // Mixes the ink over the window colour by the ink's alpha and stores an opaque result.
        // With alpha 0.25, a window channel of 0.8 and an ink channel of 0.4 give 0.8 × 0.75 + 0.4
        // × 0.25 = 0.7.
        palette.setColor(QPalette::Window, QColor::fromRgbF(window.redF() * (1 - a) + ink.redF() * a,
                                                            window.greenF() * (1 - a) + ink.greenF() * a,
                                                            window.blueF() * (1 - a) + ink.blueF() * a));
    });
    return row;
}

// Takes the colour by value, so the palette entry it came from keeps its own alpha.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

// ---- SizelessHost ----

SizelessHost::SizelessHost(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page creates the list and the map pane without a parent; from here on the host owns the
    // content and deletes it with itself.
    content->setParent(this);
    layout->addWidget(content);
    // A stacked widget sizes itself for the largest of its pages, hidden ones included. Ignored in
    // both directions keeps the content's size hints out of that sum, so a wide list or map cannot
    // force a minimum size on the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

// ---- AccessBanner ----

AccessBanner::AccessBanner(const ScanFeature& scan, SettingsFeature& settings, QWidget* parent)
    : QWidget(parent), scan_(scan), settings_(settings), text_(new QLabel(this)) {
    auto* row = barRow(this, [](const QPalette& p) { return withAlpha(p.color(QPalette::Mid), 0.25); });
    row->addWidget(symbolLabel("lock.shield", 22, this));
    // A label guesses by default whether its text is rich text; plain text shows characters such
    // as "<" in the message literally.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    allow_ = new QPushButton(QCoreApplication::translate("Map", "Allow Access\u2026"), this);
    show_ = new QPushButton(QCoreApplication::translate("Map", "Show Folders"), this);
    row->addWidget(allow_);
    row->addWidget(show_);
    // Both buttons only set a flag on the settings feature; the banner opens nothing itself.
    connect(allow_, &QPushButton::clicked, this, [this] { settings_.setShowsOnboarding(true); });
    connect(show_, &QPushButton::clicked, this, [this] { settings_.setShowsAccessIssues(true); });
    setAccessibleName(QCoreApplication::translate("Map", "Access"));
    refresh();
}

// The banner decides its own visibility, unlike the two other bars, which the page shows and
// hides. Without a banner it returns early and the old text stays in the hidden label.
void AccessBanner::refresh() {
    const auto banner = accessBanner(scan_, settings_, scan_.problemCount());
    setVisible(banner.has_value());
    if (!banner) return;
    text_->setText(qtext(banner->text));
    allow_->setVisible(banner->showsAllowAccess);
    show_->setEnabled(banner->showFoldersEnabled);
}

// ---- HighlightBar ----

HighlightBar::HighlightBar(MapToolsFeature& mapTools, QWidget* parent)
    : QWidget(parent), mapTools_(mapTools), summary_(new QLabel(this)), safe_(new QLabel(this)) {
    auto* row = barRow(this, [](const QPalette& p) { return withAlpha(p.color(QPalette::Highlight), 0.08); });
    row->addWidget(symbolLabel("highlighter", 22, this));
    auto* lines = new QVBoxLayout();
    lines->setSpacing(1);
    QFont medium = summary_->font();
    medium.setWeight(QFont::Medium);
    summary_->setFont(medium);
    summary_->setWordWrap(true);
    QFont caption = safe_->font();
    // The second line is scaled from the label's own font, so it follows the system's text size:
    // 10 points become 8.5.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    safe_->setFont(caption);
    safe_->setForegroundRole(QPalette::PlaceholderText);
    lines->addWidget(summary_);
    lines->addWidget(safe_);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    clear_ = new QPushButton(QCoreApplication::translate("Map", "Clear"), this);
    review_ = new QPushButton(QCoreApplication::translate("Map", "Review Safe Items\u2026"), this);
    // Return reaches a default button from elsewhere only in a dialog. On a plain page the flag
    // mostly gives the button the style's default look, marking it as the main action.
    review_->setDefault(true);
    review_->setAutoDefault(false);
    review_->setToolTip(QCoreApplication::translate(
        "Map",
        "Review the lit items that are safe to remove before anything moves. Usually safe and Review first items "
        "need your choice one by one: select them, then Move to Trash\u2026 or Add to Cleanup Tray."));
    row->addWidget(clear_);
    row->addWidget(review_);
    connect(clear_, &QPushButton::clicked, this, [this] { mapTools_.clearHighlights(); });
    connect(review_, &QPushButton::clicked, this, [this] { reviewHighlightedSafeItems(mapTools_); });
    setAccessibleName(QCoreApplication::translate("Map", "Highlights"));
}

// The page calls this only when the bar is to be shown, so a hidden bar keeps its last texts until
// it comes back.
void HighlightBar::refresh() {
    const auto bar = highlightBar(mapTools_);
    summary_->setText(qtext(bar.summary));
    safe_->setText(qtext(bar.safeLine));
    review_->setEnabled(bar.reviewEnabled);
}

// ---- TrayBar ----

TrayBar::TrayBar(const ScanFeature& scan, MapToolsFeature& mapTools, QWidget* parent)
    : QWidget(parent), scan_(scan), mapTools_(mapTools), line_(new QLabel(this)) {
    auto* row = barRow(this, [](const QPalette& p) { return withAlpha(p.color(QPalette::Highlight), 0.08); });
    row->addWidget(symbolLabel("tray.full", 22, this));
    QFont medium = line_->font();
    medium.setWeight(QFont::Medium);
    line_->setFont(medium);
    line_->setWordWrap(true);
    row->addWidget(line_, 1);
    row->addSpacing(8);
    empty_ = new QPushButton(QCoreApplication::translate("Map", "Empty Tray"), this);
    empty_->setToolTip(QCoreApplication::translate("Map", "Take everything out of the tray. Nothing is removed."));
    review_ = new QPushButton(QCoreApplication::translate("Map", "Review\u2026"), this);
    review_->setToolTip(QCoreApplication::translate("Map", "See every item in the review before anything moves"));
    review_->setDefault(true);
    review_->setAutoDefault(false);
    row->addWidget(empty_);
    row->addWidget(review_);
    // Only the model is changed here. The bar itself is updated or hidden by the page's next
    // refresh, which the model's stateChanged schedules.
    connect(empty_, &QPushButton::clicked, this, [this] { mapTools_.emptyTray(); });
    connect(review_, &QPushButton::clicked, this, [this] { reviewTray(scan_, mapTools_); });
    setAccessibleName(QCoreApplication::translate("Map", "Cleanup tray"));
}

// As with the highlight bar, the page calls this only while the tray bar is to be shown, after
// setting its visibility.
void TrayBar::refresh() {
    const auto bar = trayBar(scan_, mapTools_);
    line_->setText(qtext(bar.line));
    review_->setEnabled(bar.reviewEnabled);
}

// ---- ScanProgressView ----

ScanProgressView::ScanProgressView(ScanFeature& scan, QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      indicator_(new QProgressBar(this)),
      caption_(new QLabel(this)),
      count_(new QLabel(this)),
      stop_(new QPushButton(QCoreApplication::translate("Map", "Stop Scan"), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(10);
    // This stretch and the one at the end share the spare height, which keeps the progress block
    // centred vertically.
    outer->addStretch(1);
    auto* inner = new QWidget(this);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setSpacing(10);
    indicator_->setMaximumWidth(320);
    indicator_->setTextVisible(false);
    caption_->setForegroundRole(QPalette::PlaceholderText);
    count_->setForegroundRole(QPalette::PlaceholderText);
    caption_->setAlignment(Qt::AlignCenter);
    count_->setAlignment(Qt::AlignCenter);
    // Adding the indicator to this layout moves it from the view to the inner widget. refresh()
    // relies on that when it takes the indicator's parent as the widget to describe for
    // accessibility.
    innerLayout->addWidget(indicator_, 0, Qt::AlignHCenter);
    innerLayout->addWidget(caption_);
    innerLayout->addWidget(count_);
    inner->setAccessibleName(QCoreApplication::translate("Map", "Scan progress"));
    outer->addWidget(inner);
    outer->addWidget(stop_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    connect(stop_, &QPushButton::clicked, this, [this] {
        // The button is hidden only by a deferred refresh, so a click can still arrive when the
        // scan can no longer be stopped; the question is therefore asked again at the click.
        if (scan_.canStopScan()) scan_.stopScan();
    });
    refreshTimer_.setSingleShot(true);
    // A zero interval fires once control is back in the event loop. Starting a running timer
    // restarts it, so several signals sent in a row lead to one refresh.
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &ScanProgressView::refresh);
    // Both signals have the same member pointer type, which lets them share one list. A signal of
    // another signature would not fit in it.
    for (auto signal : {&ScanFeature::activityChanged, &ScanFeature::liveChanged})
        connect(&scan_, signal, &refreshTimer_, qOverload<>(&QTimer::start));
    // The signals report only changes, so the state at creation has to be read once directly.
    refresh();
}

void ScanProgressView::refresh() {
    // A direct call makes a refresh that is still waiting redundant, so it is dropped.
    refreshTimer_.stop();
    const auto state = scanProgress(scan_);
    using I = ScanProgressState::Indicator;
    indicator_->setVisible(state.indicator != I::none);
    if (state.indicator == I::bar) {
        // The range comes before the value because the progress bar ignores a value outside its
        // range. The fraction is counted in thousandths and cut off, not rounded: 0.4237 becomes
        // 423.
        indicator_->setRange(0, 1000);
        indicator_->setValue(static_cast<int>(state.fraction * 1000));
    } else {
        // Equal limits of 0 turn the bar into a busy indicator without a known end. This branch
        // also runs when there is no indicator, where it has no visible effect because the bar is
        // hidden.
        indicator_->setRange(0, 0);
    }
    caption_->setVisible(state.caption.has_value());
    caption_->setText(qtext(state.caption.value_or("")));
    count_->setVisible(state.countLine.has_value());
    count_->setText(qtext(state.countLine.value_or("")));
    stop_->setVisible(state.showsStop);
    // The description prefers the caption, falls back to the count line, and is empty when neither
    // exists.
    if (auto* inner = indicator_->parentWidget())
        inner->setAccessibleDescription(qtext(state.caption.value_or(state.countLine.value_or(""))));
}

// ---- SearchField ----

SearchField::SearchField(MapToolsFeature& mapTools, QWidget* parent) : QLineEdit(parent), mapTools_(mapTools) {
    setPlaceholderText(QCoreApplication::translate("Map", "Search names"));
    setAccessibleName(QCoreApplication::translate("Map", "Search names"));
    setClearButtonEnabled(true);
    setMinimumWidth(160);
    setMaximumWidth(260);
    // The text is filled in before any signal is connected, so creating the field does not write
    // the model's own text back to it.
    setText(QString::fromStdString(mapTools_.searchText()));
    // textEdited is sent for the user's edits but not for setText, so text that comes from the
    // model is not reported back as typing.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { mapTools_.setSearchText(text.toStdString()); });
    // The clear button changes the text without an edit.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The check on the model's text ends the round trip: when the model was cleared first, the
        // field empties in response and must not set it again.
        if (text.isEmpty() && !mapTools_.searchText().empty()) mapTools_.setSearchText(std::string());
    });
    connect(&mapTools_, &MapToolsFeature::searchTextChanged, this, [this] {
        const auto text = QString::fromStdString(mapTools_.searchText());
        // setText puts the cursor at the end, so it is skipped when the field already has the
        // text. Typing "b" into the middle of "ac" makes the model say "abc"; the field agrees and
        // the cursor stays behind the "b".
        if (text != this->text()) setText(text);
    });
    // The Find key reaches the field from anywhere in its window.
    auto* find = new QShortcut(QKeySequence::Find, this, this, [this] {
        setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, the next keystroke replaces it.
        selectAll();
    });
    find->setContext(Qt::WindowShortcut);
}

// A plain Down moves the focus from the field into the first visible results table that has rows.
// If there is none, or a modifier is held, the key goes to the line edit as usual.
void SearchField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        // The field is made by a toolbar factory and the results by the page, with no pointer
        // between them, so the results are looked up through the window they share.
        for (auto* results : window()->findChildren<SearchResultsView*>()) {
            QTableView* table = results->table();
            // Besides skipping tables with nothing to choose, the row count guarantees that the
            // index of row 0 taken below exists.
            if (!results->isVisible() || !table->model() || table->model()->rowCount() == 0) continue;
            table->setFocus(Qt::TabFocusReason);
            // A table that already has a current row keeps it, so coming back from the field
            // resumes there instead of at the top.
            if (!table->currentIndex().isValid()) table->setCurrentIndex(table->model()->index(0, 0));
            // A row can be current without being selected; this makes the two agree in either
            // case.
            table->selectRow(table->currentIndex().row());
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::writeFocus(bool focused) {
    // Writes to the model only on a real change, so repeated focus events cause no further work
    // there.
    if (mapTools_.isSearchFocused() != focused) mapTools_.setIsSearchFocused(focused);
}

void SearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    writeFocus(true);
}

void SearchField::focusOutEvent(QFocusEvent* event) {
    // Qt also sends this event when the window stops being the active one, so the model's flag
    // means that the field has the keyboard now, not that it was the last one used.
    QLineEdit::focusOutEvent(event);
    writeFocus(false);
}

// ---- OverviewView ----

OverviewView::OverviewView(ScanFeature& scan, MapToolsFeature& mapTools, SettingsFeature& settings, NodeActions& nodes,
                           const FeatureServices& services, std::optional<platform::UserDefaults> outlineDefaults,
                           QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      mapTools_(mapTools),
      settings_(settings),
      nodes_(nodes),
      services_(services),
      banner_(new AccessBanner(scan, settings, this)),
      bannerDivider_(divider(this)),
      highlightBar_(new HighlightBar(mapTools, this)),
      highlightDivider_(divider(this)),
      trayBar_(new TrayBar(scan, mapTools, this)),
      trayDivider_(divider(this)),
      stack_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order of this list is the order on the page, each bar followed by its own divider. The
    // casts give the elements one common type, which the braced list needs.
    for (QWidget* widget : {static_cast<QWidget*>(banner_), bannerDivider_, static_cast<QWidget*>(highlightBar_),
                            highlightDivider_, static_cast<QWidget*>(trayBar_), trayDivider_})
        layout->addWidget(widget);
    // The content area takes all the height the bars leave; hidden bars and dividers take up no
    // room.
    layout->addWidget(stack_, 1);
    setAccessibleName(QCoreApplication::translate("Map", "Map"));

    // The scan root is read when the button is clicked, not when the page is built. The second
    // action only sets a flag on the settings feature.
    empty_ = new EmptyState(
        "internaldrive", QCoreApplication::translate("Map", "Scan Your Computer"),
        QCoreApplication::translate(
            "Map",
            "See what\u2019s using space on your system disk, with an explanation for every item. The scan "
            "reads names and sizes only, never what\u2019s inside your files."),
        {{QCoreApplication::translate("Map", "Scan System Disk").toStdString(), true,
          [this] { scan_.scan(services_.environment().places.scanRoot); }},
         {QCoreApplication::translate("Map", "Scan Folder\u2026").toStdString(), false,
          [this] { settings_.setShowsFolderPicker(true); }}},
        stack_);
    stack_->addWidget(empty_);

    loading_ = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addStretch(1);
    auto* spinner = new QProgressBar(loading_);
    // Equal limits of 0 show a busy bar, as opening a saved scan reports no progress here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    auto* loadingText = new QLabel(QCoreApplication::translate("Map", "Opening the last scan\u2026"), loading_);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingText->setForegroundRole(QPalette::PlaceholderText);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch(1);
    loading_->setAccessibleName(QCoreApplication::translate("Map", "Opening the last scan\u2026"));
    stack_->addWidget(loading_);

    // The results view exists for as long as the page does, even when another area is shown. That
    // is why the search field has to check its visibility before moving the focus to it.
    results_ = new SearchResultsView(scan_, mapTools_, nodes_, services_, stack_);
    stack_->addWidget(results_);

    outline_ = new FileOutline(std::move(outlineDefaults), nullptr);
    // The outline is not given the features; it reaches the model only through these callbacks.
    // They capture the page, which owns the outline through its host and the stack.
    FileOutline::Actions actions;
    actions.select = [this](std::optional<NodeID> node) { mapTools_.select(node); };
    actions.open = [this](NodeID node) { mapTools_.focusFolder(node); };
    actions.quickLook = [this](NodeID node) { mapTools_.quickLook(node); };
    actions.menu = [this](NodeID node) { return nodes_.contextMenu(node); };
    outline_->setActions(std::move(actions));
    listHost_ = new SizelessHost(outline_, stack_);
    stack_->addWidget(listHost_);

    // Created without a parent because the host on the next line takes it over.
    mapPane_ = new MapPane(scan_, mapTools_, settings_, nodes_, nullptr);
    mapHost_ = new SizelessHost(mapPane_, stack_);
    stack_->addWidget(mapHost_);

    // Same collecting timer as in the progress view: one user action can send several of the
    // signals below, and the page is then rebuilt once, after they have all arrived.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &OverviewView::refresh);
    for (auto signal : {&ScanFeature::documentChanged, &ScanFeature::activityChanged})
        connect(&scan_, signal, this, &OverviewView::scheduleRefresh);
    connect(&settings_, &SettingsFeature::accessChanged, this, &OverviewView::scheduleRefresh);
    // The selection and the size mode are listed because refresh() passes both to the list. A new
    // input to refresh() needs its change signal connected here too, or the page goes stale.
    for (auto signal :
         {&MapToolsFeature::showsListChanged, &MapToolsFeature::searchTextChanged, &MapToolsFeature::stateChanged,
          &MapToolsFeature::sizeModeChanged, &MapToolsFeature::selectionChanged})
        connect(&mapTools_, signal, this, &OverviewView::scheduleRefresh);
    connect(&mapTools, &MapToolsFeature::reviewOpenChanged, this, &OverviewView::scheduleRefresh);
    // Shows the state the model already has, for which no signal will come.
    refresh();
}

OverviewView::~OverviewView() = default;

// The map pane is created in the constructor and stays in the stack, so the map can be asked for
// while another area is shown.
visualizer::DiskMapView* OverviewView::map() const {
    return mapPane_->map();
}

void OverviewView::scheduleRefresh() {
    refreshTimer_.start();
}

void OverviewView::refresh() {
    refreshTimer_.stop();
    banner_->refresh();
    // isVisibleTo tells whether the banner would be visible if the page were. isVisible would be
    // false while the page itself is not shown, as in the constructor's refresh, and the divider
    // would then be hidden beside a banner that is due to appear.
    bannerDivider_->setVisible(banner_->isVisibleTo(this));
    const auto bars = mapPageBars(scan_, mapTools_);
    highlightBar_->setVisible(bars.highlightBar);
    highlightDivider_->setVisible(bars.highlightBar);
    // The texts are worked out only for a bar that is shown; the same goes for the tray bar.
    if (bars.highlightBar) highlightBar_->refresh();
    trayBar_->setVisible(bars.trayBar);
    trayDivider_->setVisible(bars.trayBar);
    if (bars.trayBar) trayBar_->refresh();

    // The area is kept as a member because the list update after the switch depends on it as well.
    area_ = mapPageArea(scan_, mapTools_);
    switch (area_) {
        case MapPageArea::empty:
            stack_->setCurrentWidget(empty_);
            break;
        case MapPageArea::loading:
            stack_->setCurrentWidget(loading_);
            break;
        case MapPageArea::searchResults:
            stack_->setCurrentWidget(results_);
            break;
        case MapPageArea::list:
            // The host is what sits in the stack, not the outline, so the switch has to name the
            // host. The outline's content is set after the switch, and only while this area is
            // chosen.
            stack_->setCurrentWidget(listHost_);
            break;
        case MapPageArea::map:
            stack_->setCurrentWidget(mapHost_);
            break;
    }
    // The list follows the model whenever there is a document (an empty list without one).
    if (area_ == MapPageArea::list) outline_->update(scan_.document(), mapTools_.sizeMode(), mapTools_.selection());
}

// ---- registration ----

void registerMapPage() {
    // Fills in entries of the shared factory table; no widget is created until a host calls one of
    // them with the model and a parent.
    auto& factories = viewFactories();
    factories.scanProgress = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new ScanProgressView(model.scan(), parent);
    };
    factories.highlightSection = [](AppCore& model, QWidget* parent) -> QWidget* {
        auto* section = new HighlightSection(model.scan(), model.mapTools(), offeredPages(model), parent);
        // The section is also the connection's context, so the connection ends with it. The model
        // is captured by reference and has to outlive the section.
        QObject::connect(section, &HighlightSection::showPageRequested, section,
                         [&model](SidebarItem page) { openPage(model, page); });
        return section;
    };
    // The entry is keyed by page, so the search field belongs to the overview's toolbar; assigning
    // to the same key again would replace it.
    factories.pageToolbars[SidebarItem::overview] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new SearchField(model.mapTools(), parent);
    };
}

}  // namespace app

#include "moc_OverviewView.cpp"
