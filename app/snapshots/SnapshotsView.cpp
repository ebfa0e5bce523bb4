/*
 * Builds the snapshots page and keeps its widgets in step with the scan, the snapshots feature and
 * the helper. Their change signals lead to one refresh, which derives the rows from the space
 * report and then updates header, content, bar and alert in turn. What the user does travels the
 * other way, into the feature and its page state. The selection runs in both directions, and a
 * shared flag stops the table and the page state from answering each other's changes.
 * Confirmations follow flags of the page state: a box opens when its flag is set, and the flag is
 * cleared when the box closes, before the confirmed work starts.
 */
#include "app/snapshots/SnapshotsView.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/AppAppearance.h"
#include "app/core/Appearance.h"
#include "app/core/EmptyState.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsPanes.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "app/snapshots/SnapshotsPresenter.h"

namespace app {

namespace {

using P = SnapshotsPresenter;

QFrame* pageDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QProgressBar* snapshotsBusyIndicator(QWidget* parent) {
    auto* busy = new QProgressBar(parent);
    // An empty range makes Qt draw a moving bar without a percentage, since the length of the work
    // isn't known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(40, 10);
    return busy;
}

/// The application's display name; empty where the bundle names none (a bare build), where the
/// notice calls it "the app".
std::string snapshotsAppName() {
    return appDisplayName();
}

}  // namespace

// ---- the table ----

void SnapshotsTableModel::setRows(std::vector<SnapshotRow> rows, Qt::SortOrder order) {
    // Takes the rows by value and sorts that copy, so the caller's list keeps its order. The rows
    // and the date style change together between the reset calls, so an attached view never reads
    // new rows with the old style.
    beginResetModel();
    // The rows come newest first, undated last, equal dates in the report's order; oldest first
    // is the same key reversed, with the same stable order for equal keys.
    std::stable_sort(rows.begin(), rows.end(), [order](const SnapshotRow& a, const SnapshotRow& b) {
        // The comparison is strict in both directions, as std::stable_sort requires; with equal
        // dates neither row comes first and the incoming order stays.
        return order == Qt::DescendingOrder ? a.sortDate() > b.sortDate() : a.sortDate() < b.sortDate();
    });
    rows_ = std::move(rows);
    seconds_ = P::dateStyleShowsSeconds(rows_);
    endResetModel();
}

// The position is in the present sort order and holds until the next setRows; -1 means that the
// name isn't listed.
int SnapshotsTableModel::rowOf(const std::string& name) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const SnapshotRow& row) { return row.name == name; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// A valid parent is a cell, and cells of a flat table have no children, so Qt expects 0 there.
int SnapshotsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SnapshotsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal;
}

QVariant SnapshotsTableModel::data(const QModelIndex& index, int role) const {
    // Turns away an index that lies beyond the present rows, such as one kept from a longer list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SnapshotRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case taken:
            // A row without a date is identified by its snapshot name, both in the cell and in the
            // tooltip, where the name is readable even if the cell had to shorten it.
            if (role == Qt::DisplayRole) return row.date ? qtext(P::takenText(*row.date, seconds_)) : qtext(row.name);
            if (role == Qt::ToolTipRole) return row.date ? qtext(P::takenHelp(*row.date)) : qtext(row.name);
            // The fixed-width font marks a raw name among the dates.
            if (role == Qt::FontRole && !row.date) {
                QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                return font;
            }
            break;
        case madeBy:
            if (role == Qt::DisplayRole) return qtext(makerTitle(row.maker));
            // The colour is read from the application's palette on each call, so a repaint after a
            // change of theme picks up the new one.
            if (role == Qt::ForegroundRole) return QPalette().color(QPalette::PlaceholderText);
            break;
        case purgeable:
            if (role == Qt::DisplayRole) return qtext(P::purgeableText(row.isPurgeable));
            // The cell shows a bare dash for an unknown mark, which says nothing when read aloud,
            // so assistive tools get a word instead.
            if (role == Qt::AccessibleTextRole && !row.isPurgeable)
                return QCoreApplication::translate("Snapshots", "Unknown");
            if (role == Qt::ForegroundRole) return QPalette().color(QPalette::PlaceholderText);
            break;
        default:
            break;
    }
    return {};
}

QVariant SnapshotsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case taken:
            return QCoreApplication::translate("Snapshots", "Taken");
        case madeBy:
            return QCoreApplication::translate("Snapshots", "Made By");
        case purgeable:
            return QCoreApplication::translate("Snapshots", "Removed When Space Is Needed");
        default:
            return {};
    }
}

// ---- the page ----

SnapshotsView::SnapshotsView(SnapshotsFeature& snapshots, const ScanFeature& scan, HelperFeature& helper,
                             const FeatureServices& services, QWidget* parent)
    : QWidget(parent), snapshots_(snapshots), scan_(scan), helper_(helper), services_(services) {
    setObjectName(QStringLiteral("snapshotsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = makeHeader();
    header->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(header);
    layout->addWidget(pageDivider(this));

    // One of four pages fills the middle; refreshContent switches between them by pointer, so the
    // order in which they are added doesn't matter to it.
    content_ = new QStackedWidget(this);
    content_->setObjectName(QStringLiteral("snapshotsContent"));
    listing_ = new QWidget(content_);
    {
        auto* column = new QVBoxLayout(listing_);
        column->addStretch();
        auto* busy = snapshotsBusyIndicator(listing_);
        busy->setAccessibleName(QCoreApplication::translate("Snapshots", "Listing snapshots…"));
        column->addWidget(busy, 0, Qt::AlignHCenter);
        auto* label = new QLabel(QCoreApplication::translate("Snapshots", "Listing snapshots…"), listing_);
        makeSecondary(label);
        column->addWidget(label, 0, Qt::AlignHCenter);
        column->addStretch();
    }
    failure_ = new EmptyState(
        "exclamationmark.triangle", QCoreApplication::translate("Snapshots", "Couldn't List Snapshots"),
        QCoreApplication::translate("Snapshots", "The system didn't list the local snapshots just now."),
        {{QCoreApplication::translate("Snapshots", "Try Again").toStdString(), false, [this] { listAgain(); }}},
        content_);
    failure_->setObjectName(QStringLiteral("snapshotsFailure"));
    empty_ = new EmptyState(
        "clock.arrow.trianglehead.counterclockwise.rotate.90",
        QCoreApplication::translate("Snapshots", "No Local Snapshots"),
        QCoreApplication::translate(
            "Snapshots",
            "There are none on the system disk right now. Time Machine makes them when it backs up automatically."),
        {}, content_);
    empty_->setObjectName(QStringLiteral("snapshotsEmpty"));

    table_ = new QTableView(content_);
    table_->setObjectName(QStringLiteral("snapshots"));
    table_->setAccessibleName(QCoreApplication::translate("Snapshots", "Local Snapshots"));
    tableModel_ = new SnapshotsTableModel(table_);
    table_->setModel(tableModel_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the table emit customContextMenuRequested, which showContextMenu answers.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setMinimumHeight(160);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    auto* columns = table_->horizontalHeader();
    // The first column takes up the width left over, while the other two start at the widths set
    // below and can be dragged.
    columns->setSectionResizeMode(SnapshotsTableModel::taken, QHeaderView::Stretch);
    columns->setSectionResizeMode(SnapshotsTableModel::madeBy, QHeaderView::Interactive);
    columns->setSectionResizeMode(SnapshotsTableModel::purgeable, QHeaderView::Interactive);
    columns->resizeSection(SnapshotsTableModel::madeBy, 140);
    columns->resizeSection(SnapshotsTableModel::purgeable, 240);
    columns->setMinimumSectionSize(110);
    // Without clickable sections the header would not emit sectionClicked, and the sort order
    // could not be changed.
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(SnapshotsTableModel::taken, order_);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only "Taken" sorts.
    connect(columns, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == SnapshotsTableModel::taken)
            order_ = order_ == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
        // QHeaderView moves its arrow to whichever section was clicked, so it is put back on
        // "Taken" after each click. A click on another column thus leaves the order as it was.
        table_->horizontalHeader()->setSortIndicator(SnapshotsTableModel::taken, order_);
        refreshContent();
    });
    // setModel creates the selection model, so this must come after it. Another setModel call
    // would bring a new selection model, and this connection would stay with the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { writeSelection(); });
    connect(table_, &QWidget::customContextMenuRequested, this, &SnapshotsView::showContextMenu);

    for (QWidget* page : std::initializer_list<QWidget*>{listing_, failure_, table_, empty_}) content_->addWidget(page);
    layout->addWidget(content_, 1);
    layout->addWidget(pageDivider(this));
    auto* bar = makeBar();
    bar->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(bar);

    // These three feed the rows, the volume name in the title and the choice between listing and
    // failure.
    for (auto signal : {&ScanFeature::spaceReportChanged, &ScanFeature::meterChanged, &ScanFeature::activityChanged})
        connect(&scan_, signal, this, &SnapshotsView::refresh);
    connect(&snapshots_, &SnapshotsFeature::snapshotPageChanged, this, &SnapshotsView::refresh);
    connect(&helper_, &HelperFeature::helperStateChanged, this, &SnapshotsView::refresh);
    // Signals report later changes only, so the present state is read once here.
    refresh();
}

// An open box is cut off from the page before it is deleted, so its finished handler can't run
// against a page that is being taken down.
SnapshotsView::~SnapshotsView() {
    if (alert_) {
        alert_->disconnect(this);
        delete alert_;
    }
}

// Creates the title, the helper's notice, the set-up error and the two commands; refreshHeader
// fills them and decides what is visible and enabled.
QWidget* SnapshotsView::makeHeader() {
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = headingLabel({}, 1.3, header);
    title_->setObjectName(QStringLiteral("snapshotsTitle"));
    texts->addWidget(title_);
    auto* explanation = new QLabel(
        QCoreApplication::translate(
            "Snapshots",
            "The system counts most of their space as available and removes them by itself when it needs room. "
            "It doesn't report how much space each one holds."),
        header);
    explanation->setWordWrap(true);
    makeSecondary(explanation);
    texts->addWidget(explanation);

    notice_ = new QWidget(header);
    notice_->setObjectName(QStringLiteral("helperNotice"));
    auto* noticeRow = new QHBoxLayout(notice_);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(8);
    noticeSymbol_ = new QLabel(notice_);
    noticeRow->addWidget(noticeSymbol_, 0, Qt::AlignTop);
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName(QStringLiteral("helperNoticeText"));
    noticeText_->setWordWrap(true);
    makeSecondary(noticeText_);
    noticeRow->addWidget(noticeText_, 1);
    noticeButton_ = formButton({}, notice_);
    noticeButton_->setObjectName(QStringLiteral("helperNoticeButton"));
    noticeRow->addWidget(noticeButton_, 0, Qt::AlignVCenter);
    connect(noticeButton_, &QPushButton::clicked, this, [this] {
        // The notice is worked out again at the click, so the action fits the helper's present
        // state, not the one last drawn.
        const auto notice =
            P::helperNotice(helper_.helperState(), snapshotsAppName(), HelperSettingsPane::lacksSignature(services_));
        if (notice.action == P::Notice::Action::setUp) {
            helper_.setUpHelper();
        } else if (notice.action == P::Notice::Action::openSettings) {
            // Without a privileged helper the click does nothing.
            if (const auto& helper = services_.privilegedHelper()) helper->daemon.openSystemSettingsLoginItems();
        }
    });
    texts->addWidget(notice_);

    setupError_ = new QWidget(header);
    setupError_->setObjectName(QStringLiteral("helperSetupError"));
    auto* errorRow = new QHBoxLayout(setupError_);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(8);
    errorRow->addWidget(symbolLabel("exclamationmark.triangle", setupError_), 0, Qt::AlignTop);
    setupErrorText_ = new QLabel(setupError_);
    setupErrorText_->setWordWrap(true);
    makeSecondary(setupErrorText_);
    errorRow->addWidget(setupErrorText_, 1);
    texts->addWidget(setupError_);
    column->addLayout(texts);

    auto* buttons = new QHBoxLayout;
    thin_ = formButton(QCoreApplication::translate("Snapshots", "Remove Time Machine Snapshots…"), header);
    thin_->setObjectName(QStringLiteral("thinSnapshots"));
    thin_->setToolTip(QCoreApplication::translate(
        "Snapshots", "Ask Time Machine to delete as many of its local snapshots as it can"));
    // This only asks. The thinning itself is started by the finished handler in openAlert once the
    // user confirms.
    connect(thin_, &QPushButton::clicked, this, [this] { snapshots_.askToThinSnapshots(); });
    buttons->addWidget(thin_);
    refresh_ = formButton(QCoreApplication::translate("Snapshots", "Refresh"), header);
    refresh_->setObjectName(QStringLiteral("refreshSnapshots"));
    refresh_->setToolTip(QCoreApplication::translate("Snapshots", "List the local snapshots again"));
    connect(refresh_, &QPushButton::clicked, this, &SnapshotsView::pressRefresh);
    buttons->addWidget(refresh_);
    refreshing_ = snapshotsBusyIndicator(header);
    refreshing_->setObjectName(QStringLiteral("listingSnapshots"));
    refreshing_->setAccessibleName(QCoreApplication::translate("Snapshots", "Listing snapshots"));
    buttons->addWidget(refreshing_);
    buttons->addStretch();
    column->addLayout(buttons);
    return header;
}

// The busy bar and the warning symbol share the place left of the text; refreshBar shows one of
// them at most, according to the status kind.
QWidget* SnapshotsView::makeBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("snapshotsBar"));
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(8);
    barBusy_ = snapshotsBusyIndicator(bar);
    // Decoration: the text beside it says what runs.
    barBusy_->setAccessibleName(QString());
    barBusy_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(barBusy_, 0, Qt::AlignVCenter);
    barSymbol_ = symbolLabel("exclamationmark.triangle", bar);
    row->addWidget(barSymbol_, 0, Qt::AlignVCenter);
    barText_ = new QLabel(bar);
    barText_->setObjectName(QStringLiteral("snapshotsStatus"));
    barText_->setWordWrap(true);
    row->addWidget(barText_, 1);
    delete_ = formButton(QCoreApplication::translate("Snapshots", "Delete…"), bar);
    delete_->setObjectName(QStringLiteral("deleteSnapshots"));
    delete_->setToolTip(QCoreApplication::translate(
        "Snapshots", "Delete the selected Time Machine snapshots. You'll be asked to confirm."));
    // Like the thinning button, this only asks; deleting starts from the confirmation's finished
    // handler.
    connect(delete_, &QPushButton::clicked, this, [this] { snapshots_.askToDeleteSnapshots(); });
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    return bar;
}

// The rows come first because the steps after them read `rows_`: the title's count, the table, the
// selection summary and the thinning text would otherwise describe the previous report.
void SnapshotsView::refresh() {
    rows_ = SnapshotPage::rows(scan_.spaceReport());
    refreshHeader();
    refreshContent();
    refreshBar();
    refreshAlert();
}

void SnapshotsView::refreshHeader() {
    const auto& meter = scan_.meter();
    // Without a meter there is no volume name, and the title speaks of the system disk.
    title_->setText(qtext(P::title(rows_.size(), meter ? std::optional(meter->volumeName) : std::nullopt)));
    title_->setAccessibleName(title_->text());
    const auto& helper = helper_.helperState();
    const auto notice = P::helperNotice(helper, snapshotsAppName(), HelperSettingsPane::lacksSignature(services_));
    notice_->setVisible(!notice.text.empty());
    noticeText_->setText(qtext(notice.text));
    // A notice without a symbol also has no text and is hidden, so the old picture can stay in the
    // label.
    if (!notice.symbol.empty()) noticeSymbol_->setPixmap(symbolIcon(notice.symbol).pixmap(16, 16));
    noticeButton_->setVisible(!notice.buttonTitle.empty());
    noticeButton_->setText(qtext(notice.buttonTitle));
    noticeButton_->setEnabled(notice.buttonEnabled);
    setupError_->setVisible(helper.setupError.has_value());
    setupErrorText_->setText(qtext(helper.setupError.value_or("")));
    thin_->setEnabled(P::canThin(snapshots_.canDeleteSnapshots(), rows_));
    refresh_->setEnabled(P::canRefresh(snapshots_.snapshotPage(), isRefreshing_));
    refreshing_->setVisible(isRefreshing_);
}

// Also called alone when the header is clicked, since a new sort order touches neither the
// header's texts nor the bar.
void SnapshotsView::refreshContent() {
    const auto state = P::content(scan_.spaceReport(), scan_.activity() == Activity::loading, rows_);
    QWidget* shown = nullptr;
    switch (state) {
        case P::Content::listing:
            shown = listing_;
            break;
        case P::Content::failure:
            shown = failure_;
            break;
        case P::Content::table:
            shown = table_;
            break;
        case P::Content::empty:
            shown = empty_;
            break;
    }
    if (shown == table_ && content_->currentWidget() != table_) {
        // The table comes into being: its order starts again at "Taken", newest first.
        order_ = Qt::DescendingOrder;
        table_->horizontalHeader()->setSortIndicator(SnapshotsTableModel::taken, order_);
    }
    content_->setCurrentWidget(shown);
    // While another page is shown the table is given no rows.
    auto given = shown == table_ ? rows_ : std::vector<SnapshotRow>{};
    // `tableRows_` keeps the list as it was given, before the model sorts its copy. Comparing with
    // the model's own rows would report a change whenever the order shown differs from the
    // report's.
    if (given != tableRows_ || tableModel_->rows().size() != given.size() || orderShown_ != order_) {
        // Only a new list or order resets the table (a reset loses the selection's anchor).
        syncing_ = true;
        tableRows_ = given;
        orderShown_ = order_;
        // With `syncing_` set, writeSelection returns at once, so nothing the reset does to the
        // table's selection can reach the page state.
        tableModel_->setRows(std::move(given), order_);
        syncing_ = false;
    }
    // A reset drops the table's selection, and this puts it back by name. It is skipped while
    // writeSelection is storing, because the table is then the source and must not be changed in
    // the middle of the user's action.
    if (!syncing_) readSelection();
}

// Brings the page's selection into the table. Names are turned into row numbers, those not listed
// are left out, and the table is touched only if the two sets differ, which spares the anchor of a
// range selection in the usual case.
void SnapshotsView::readSelection() {
    std::set<int> wanted;
    for (const auto& name : snapshots_.snapshotPage().selection)
        if (const int row = tableModel_->rowOf(name); row >= 0) wanted.insert(row);
    std::set<int> shown;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) shown.insert(index.row());
    if (wanted == shown) return;
    syncing_ = true;
    QItemSelection selection;
    // Each row is selected across all its columns, because selectedRows() reports a row only when
    // every column is selected; a partly selected one would be missing from `shown` and from what
    // writeSelection stores.
    for (int row : wanted)
        selection.select(tableModel_->index(row, 0), tableModel_->index(row, SnapshotsTableModel::columnTotal - 1));
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

// Stores the table's selection in the page state by name, so that it outlives sorting and new
// listings. If the page holds A and X, X is no longer listed and the user now picks B, the result
// is B and X.
void SnapshotsView::writeSelection() {
    if (syncing_) return;
    std::set<std::string> names;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        names.insert(tableModel_->rows()[static_cast<std::size_t>(index.row())].name);
    // Names no longer listed stay chosen; they count for nothing until listed again.
    for (const auto& name : snapshots_.snapshotPage().selection)
        if (tableModel_->rowOf(name) < 0) names.insert(name);
    // An unchanged selection isn't written, which avoids a needless round of refreshing.
    if (names == snapshots_.snapshotPage().selection) return;
    // The change signal leads back to refresh; the flag keeps that refresh from writing the
    // selection into the table again.
    syncing_ = true;
    snapshots_.mutateSnapshotPage([&](SnapshotPage& page) { page.selection = std::move(names); });
    syncing_ = false;
}

// The deletable rows are asked for once, so the text's count and the button's state rest on the
// same list.
void SnapshotsView::refreshBar() {
    const auto deletable = snapshots_.snapshotsToDelete();
    const auto status = P::barStatus(helper_.helperState(), snapshots_.snapshotPage(), rows_, deletable.size());
    barBusy_->setVisible(status.kind == P::BarStatus::Kind::activity);
    barSymbol_->setVisible(status.kind == P::BarStatus::Kind::authorizationError);
    barText_->setText(qtext(status.text));
    if (status.kind == P::BarStatus::Kind::activity)
        followPalette(barText_, {});
    else
        showAsSecondaryText(barText_);
    delete_->setEnabled(!deletable.empty() && snapshots_.canDeleteSnapshots());
}

// At most one box is open at a time. If several flags are set, the deletion comes before the
// thinning and the thinning before the result.
void SnapshotsView::refreshAlert() {
    const auto& page = snapshots_.snapshotPage();
    const Alert wanted = page.showsDeletion   ? Alert::deletion
                         : page.showsThinning ? Alert::thinning
                         : page.result        ? Alert::outcome
                                              : Alert::none;
    if (alert_ && alertKind_ == wanted) {
        // A new listing or selection can change what would be deleted while the question is open,
        // so its count and warning are kept up to date. The other two kinds keep the text they
        // opened with.
        if (wanted == Alert::deletion) {
            const auto deletable = snapshots_.snapshotsToDelete();
            alert_->setText(qtext(P::deletionTitle(deletable.size())));
            alert_->setInformativeText(qtext(P::deletionWarning(deletable)));
        }
        return;
    }
    if (alert_ && wanted == Alert::none) return;  // closing: its own finish clears the flag
    // If a box of another kind is open, the wanted one waits: the finished handler clears `alert_`
    // and refreshes, and it opens then.
    if (wanted != Alert::none && !alert_) openAlert(wanted);
}

// Builds the box and shows it without blocking; the answer arrives in the finished handler below.
// The box deletes itself when closed, so `alert_` must be cleared there.
void SnapshotsView::openAlert(Alert kind) {
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("snapshotsAlert"));
    box->setWindowModality(Qt::WindowModal);
    // Plain text shows characters such as "<" as they are; by default Qt may take a text with tags
    // for rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Stays null for the result, which has nothing to confirm, so closing that box starts no work.
    QAbstractButton* act = nullptr;
    const auto& page = snapshots_.snapshotPage();
    if (kind == Alert::outcome) {
        box->setIcon(QMessageBox::Information);
        box->setText(qtext(page.result ? page.result->title : ""));
        box->setInformativeText(qtext(page.result ? page.result->message : ""));
        auto* ok = box->addButton(QCoreApplication::translate("Snapshots", "OK"), QMessageBox::RejectRole);
        ok->setObjectName(QStringLiteral("ok"));
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    } else {
        box->setIcon(QMessageBox::Warning);
        if (kind == Alert::deletion) {
            const auto deletable = snapshots_.snapshotsToDelete();
            box->setText(qtext(P::deletionTitle(deletable.size())));
            box->setInformativeText(qtext(P::deletionWarning(deletable)));
            act = box->addButton(QCoreApplication::translate("Snapshots", "Delete"), QMessageBox::DestructiveRole);
            act->setObjectName(QStringLiteral("delete"));
        } else {
            box->setText(QCoreApplication::translate("Snapshots", "Let Time Machine Remove Its Snapshots?"));
            box->setInformativeText(qtext(P::thinningWarning(rows_)));
            act = box->addButton(QCoreApplication::translate("Snapshots", "Remove Snapshots"),
                                 QMessageBox::DestructiveRole);
            act->setObjectName(QStringLiteral("removeSnapshots"));
        }
        auto* cancel = box->addButton(QCoreApplication::translate("Snapshots", "Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancel"));
        // Return cancels; only the destructive button acts.
        box->setDefaultButton(cancel);
        // Escape and closing the window count as pressing Cancel.
        box->setEscapeButton(cancel);
    }
    // Push buttons in a dialog are auto-default, which makes the one with the focus the default.
    // Without this loop, moving the focus to the destructive button would let Return press it.
    for (QAbstractButton* button : box->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(push == box->defaultButton());
    box->setWindowTitle(box->text());
    connect(box, &QMessageBox::finished, this, [this, box, kind, act] {
        const bool acted = act && box->clickedButton() == act;
        // Cleared before the page state changes: a refresh set off by that change would otherwise
        // still see an open box and hold back the next one.
        alert_ = nullptr;
        alertKind_ = Alert::none;
        switch (kind) {
            case Alert::deletion:
                // The flag is cleared whether the user confirmed or not; left set, the refresh
                // below would open the same question again. It also comes before the deletion, so
                // the work starts with the question already settled.
                snapshots_.mutateSnapshotPage([](SnapshotPage& changed) { changed.showsDeletion = false; });
                if (acted) snapshots_.deleteSnapshots();
                break;
            case Alert::thinning:
                snapshots_.mutateSnapshotPage([](SnapshotPage& changed) { changed.showsThinning = false; });
                if (acted) snapshots_.thinSnapshots();
                break;
            case Alert::outcome:
                // Dropping the result is what marks it as seen; if it stayed, the box would return
                // at the next refresh.
                snapshots_.mutateSnapshotPage([](SnapshotPage& changed) { changed.result.reset(); });
                break;
            case Alert::none:
                break;
        }
        // Opens a box that had to wait for this one.
        refresh();
    });
    // Recorded before the box opens, so a refresh that runs while it appears finds it and doesn't
    // create a second.
    alert_ = box;
    alertKind_ = kind;
    box->open();
}

void SnapshotsView::showContextMenu(const QPoint& position) {
    // The position is relative to the table's viewport, which indexAt expects and from which the
    // menu's place on the screen is worked out below.
    const QModelIndex at = table_->indexAt(position);
    if (!at.isValid()) return;
    // The clicked row, or the whole selection when the click was on a selected row.
    std::vector<SnapshotRow> clicked;
    const auto& rows = tableModel_->rows();
    // Follows the usual rule for lists: a click inside the selection means all of it, a click
    // outside means just that row.
    if (table_->selectionModel()->isRowSelected(at.row(), {})) {
        for (const QModelIndex& index : table_->selectionModel()->selectedRows())
            clicked.push_back(rows[static_cast<std::size_t>(index.row())]);
    } else {
        clicked.push_back(rows[static_cast<std::size_t>(at.row())]);
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("snapshotsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QCoreApplication::translate("Snapshots", "Delete…"));
    remove->setEnabled(P::canDeleteClicked(snapshots_.canDeleteSnapshots(), clicked));
    // The rows are captured as copies, so a new listing while the menu is open can't change which
    // snapshots were meant.
    connect(remove, &QAction::triggered, this, [this, clicked] {
        std::set<std::string> names;
        for (const auto& row : clicked) names.insert(row.name);
        // The clicked rows replace the page's selection, names no longer listed included, because
        // the question that follows is about the selection. `syncing_` isn't set here, so the
        // table takes over the new selection at the next refresh.
        snapshots_.mutateSnapshotPage([&](SnapshotPage& page) { page.selection = std::move(names); });
        snapshots_.askToDeleteSnapshots();
    });
    // Returns at once; the menu deletes itself after it closes.
    menu->popup(table_->viewport()->mapToGlobal(position));
}

void SnapshotsView::pressRefresh() {
    // Checked again because an activity may have begun since the button was last updated.
    if (!P::canRefresh(snapshots_.snapshotPage(), isRefreshing_)) return;
    // Set before the request, since `done` can be called at once when there is nothing to read
    // with; set afterwards, the flag would stay on and the button disabled.
    isRefreshing_ = true;
    refreshHeader();
    // The answer may come after the page is gone. The QPointer is then null and the callback does
    // nothing.
    QPointer<SnapshotsView> self(this);
    snapshots_.refreshSpaceReport([self] {
        if (!self) return;
        self->isRefreshing_ = false;
        self->refresh();
    });
}

// Needs no callback: the new report announces itself through spaceReportChanged, which refreshes
// the page. The header's busy bar isn't shown for this listing.
void SnapshotsView::listAgain() {
    snapshots_.refreshSpaceReport();
}

void SnapshotsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // One listing while the page is shown.
    if (!listingOnAppearance_) {
        // Stays set until hideEvent, so further show events without a hide between them don't
        // start another listing.
        listingOnAppearance_ = true;
        snapshots_.refreshSpaceReport();
    }
    // Shows what is known at once, without waiting for the listing's answer.
    refresh();
}

// Clearing the flag makes the next appearance list the snapshots again.
void SnapshotsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    listingOnAppearance_ = false;
}

}  // namespace app

#include "moc_SnapshotsView.cpp"
