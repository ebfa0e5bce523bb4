/*
 * Builds the Cleanup History window with Qt widgets: a list of runs on the left and the detail of
 * the selected run on the right. CleanupHistoryView reads the runs from CleanupFeature, fills the
 * list model after each history change and passes the selected run to HistoryDetail, which keeps a
 * copy of it. HistoryDetail's refresh derives its texts and button states from that copy, the
 * table's selection, the last put back results and the current busy states, so signals that touch
 * one of these simply call it again. Put Back and reveal leave through the hooks of
 * cleanupFlowCalls, and results come back by a callback that may arrive after another run is
 * shown. The run's id ties the two halves together, because rows change with each reload.
 */
#include "app/history/CleanupHistoryView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/core/AppAppearance.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/SmallControls.h"
#include "app/core/Symbols.h"
#include "app/history/CleanupHistoryPresenter.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/scan/ScanFeature.h"

namespace app {

namespace {
/// The bundle's display name, else the application's name (a build without a bundle).
std::string displayNameOfApp() {
    const std::string name = appDisplayName();
    return name.empty() ? QCoreApplication::applicationName().toStdString() : name;
}
}  // namespace

namespace {

/// The row's second line: the caption size of the row's font.
QFont captionFont(const QFont& font) {
    QFont caption = font;
    // Scales the point size, so a 10 pt row font gives an 8.5 pt caption.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    return caption;
}

/// The height of a row's two lines: the title, then the caption under it.
int twoLinesHeight(const QFont& font) {
    // Must add up the same two line boxes that paintTwoLines stacks, since the delegates' size
    // hints and the table's fixed row height all come from here.
    return lineBox(font) + lineBox(captionFont(font));
}

/// Paints an item of two lines, from its style option made by the delegate: the item's background
/// and focus, then within `padding` its `title` in the item's font, elided at the right, and its
/// `caption` under it in the caption size and the secondary colour, elided in the middle.
void paintTwoLines(QPainter* painter, QStyleOptionViewItem item, const QMargins& padding, const QString& title,
                   const QString& caption) {
    // With the text cleared, the style draws only the background, selection and focus; otherwise
    // its own text would show beneath the two lines drawn below. The option was passed by value,
    // so the caller's copy keeps its text.
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    // The size hint has to include the same padding, or the caption would run out of the bottom of
    // the row.
    const QRect area = item.rect.marginsRemoved(padding);
    const bool selected = item.state & QStyle::State_Selected;
    // The view paints its other items with this same painter, so the font and pen set here must
    // not leak out.
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int titleHeight = lineBox(item.font);
    painter->drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(item.font).elidedText(title, Qt::ElideRight, area.width()));
    const QFont small = captionFont(item.font);
    painter->setFont(small);
    // On a selected row the caption takes the highlight's text colour too, as the muted colour is
    // meant for the normal background.
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    // The caption starts one title line lower. Eliding in the middle keeps both ends of a long
    // path readable, so the file name stays visible.
    painter->drawText(QRect(area.left(), area.top() + titleHeight, area.width(), lineBox(small)),
                      Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(small).elidedText(caption, Qt::ElideMiddle, area.width()));
    painter->restore();
}

/// A centred notice that there is nothing to show: a symbol, a title and a description.
QWidget* unavailableView(const QString& title, std::string_view symbol, const QString& description, QWidget* parent) {
    // The stretches above and below the texts share the spare height equally, which centres the
    // notice vertically. The parent owns the view, and the view owns its labels.
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto* icon = symbolLabel(symbol, view, 40);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = headingLabel(title, 1.2, view);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    auto* text = new QLabel(description, view);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    makeSecondary(text);
    layout->addWidget(text);
    layout->addStretch(1);
    return view;
}

// Plain text format makes the label show its text literally; left to detect the format, a QLabel
// could render characters that look like markup.
QLabel* secondaryLine(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    makeSecondary(label);
    return label;
}

// A line without text is hidden rather than left blank, so the layout gives it no room and the
// lines below move up.
void setLine(QLabel* label, const std::optional<std::string>& text) {
    label->setVisible(text.has_value());
    label->setText(text ? qtext(*text) : QString());
}

// Gathers the states that block Put Back at the moment of the call. An unset hook counts as not
// busy. The values are matched to the fields of HistoryBusy by position, so the order here must
// follow the order of the struct.
HistoryBusy busyOf(const CleanupFeature& cleanup, const ScanFeature& scan) {
    auto& calls = cleanupFlowCalls();
    return HistoryBusy{calls.isMovingItems && calls.isMovingItems(cleanup), cleanup.isPuttingBack(),
                       cleanup.isEmptyingTrash(), calls.hasPendingReview && calls.hasPendingReview(cleanup),
                       scan.isUpdatingScan()};
}

}  // namespace

// ---- the list ----

void HistoryListModel::setRuns(const std::vector<HistoryRun>& runs) {
    // Fills two parallel vectors: entry i of ids_ belongs to entry i of rows_, and data relies on
    // that. The row texts are made once here, not at each paint. The reset drops the view's
    // current row, so the caller has to select a run again afterwards.
    beginResetModel();
    ids_.clear();
    rows_.clear();
    ids_.reserve(runs.size());
    rows_.reserve(runs.size());
    for (const auto& run : runs) {
        ids_.push_back(run.id());
        rows_.push_back(HistoryRowText::make(run));
    }
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent means a row of this model, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qtext(row.date);
        case summaryRole:
            return qtext(row.summary);
        case idRole:
            return qtext(ids_[static_cast<std::size_t>(index.row())]);
        case Qt::AccessibleTextRole:
            // Screen readers get both lines as one phrase, since the display role alone carries
            // only the date.
            return QCoreApplication::translate("History", "%1, %2").arg(qtext(row.date), qtext(row.summary));
        default:
            return {};
    }
}

// Searches from the top and gives -1 for an id that isn't listed, which selectRun takes as having
// no row to highlight.
int HistoryListModel::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return static_cast<int>(i);
    return -1;
}

/// The list's padding around a row's two lines.
const QMargins runPadding(8, 4, 8, 4);

void HistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    // Copies the index's data and state into the option, display text included; paintTwoLines then
    // removes that text and draws its own lines.
    initStyleOption(&item, index);
    paintTwoLines(painter, item, runPadding, index.data(Qt::DisplayRole).toString(),
                  index.data(HistoryListModel::summaryRole).toString());
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height depends on the font alone, never on the index, which is what allows the list to
    // use uniform item sizes. The padding adds 4 + 4 = 8 pixels to the two lines.
    return {200, twoLinesHeight(option.font) + runPadding.top() + runPadding.bottom()};
}

// ---- the table ----

void HistoryItemsModel::setItems(HistoryItems items) {
    // Compares the trash paths row by row. When the same items come in the same order, as when a
    // reload changes only their states, the rows are updated in place and the table keeps its
    // selection; any difference in count, path or order leads to a full reset.
    const bool sameItems = items.count() == items_.count() && [&] {
        for (std::size_t i = 0; i < items.count(); ++i)
            if (items.item(i).trashPath != items_.item(i).trashPath) return false;
        return true;
    }();
    if (sameItems) {
        // The new items replace the old even when the paths match, because they refer to the newer
        // run and with it to the newer states.
        items_ = std::move(items);
        // An empty table has no first or last index to report, so nothing is emitted for it.
        if (items_.count() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 2));
        return;
    }
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int HistoryItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.count());
}

int HistoryItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

// Serves each cell on demand from HistoryItems, which looks up titles and states by row, so a run
// with many items costs only the rows that are asked for.
QVariant HistoryItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // Title and path travel as one string with a line break between them: the tooltip
            // shows it as it is, and ItemCellDelegate splits it to paint the two lines.
            if (index.column() == 0)
                return qtext(items_.title(row)) + QChar('\n') + qtext(items_.item(row).logicalPath);
            // Size and status cells have no tooltip, since their whole content is already in the
            // cell.
            if (role == Qt::ToolTipRole) return {};
            if (index.column() == 1) return qtext(formatBytes(items_.item(row).bytes));
            return qtext(itemStateTitle(items_.state(row)));
        case Qt::TextAlignmentRole:
            if (index.column() == 1) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Greys the status of an item that has left the Trash; the other columns and items
            // still there keep the default colour.
            if (index.column() == 2 && items_.state(row) != HistoryRun::ItemState::inTrash)
                return QPalette().color(QPalette::PlaceholderText);
            return {};
        case Qt::UserRole:
            // Answers for each column alike. The context menu uses this path to name the row under
            // the pointer.
            return qtext(items_.item(row).trashPath);
        default:
            return {};
    }
}

QVariant HistoryItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return QCoreApplication::translate("History", "Item");
        case 1:
            return QCoreApplication::translate("History", "Size");
        default:
            return QCoreApplication::translate("History", "Status");
    }
}

/// The table's padding around the item column's two lines.
const QMargins itemPadding(6, 3, 6, 3);

/// The item column's two lines: the title, then the path in the caption size, elided in the middle.
class ItemCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Undoes the joining done in HistoryItemsModel::data. QStringList::value gives an empty
        // string when a part is absent, so a text without a line break paints an empty caption
        // instead of reading out of range.
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(QChar('\n'));
        paintTwoLines(painter, item, itemPadding, lines.value(0), lines.value(1));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {240, twoLinesHeight(option.font) + itemPadding.top() + itemPadding.bottom()};
    }
};

// ---- the detail ----

HistoryDetail::HistoryDetail(CleanupFeature& cleanup, const ScanFeature& scan, const FeatureServices& services,
                             QWidget* parent)
    : QWidget(parent), cleanup_(cleanup), scan_(scan), services_(services) {
    setObjectName(QStringLiteral("historyDetail"));
    setMinimumSize(380, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    title_ = headingLabel(QString(), 1.15, header);
    texts->addWidget(title_);
    still_ = secondaryLine(header, "stillInTrash");
    texts->addWidget(still_);
    commands_ = new PopoverButton(services_.environment().clock, header);
    commands_->setObjectName(QStringLiteral("commandsButton"));
    commands_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commands_->setToolTip(
        QCoreApplication::translate("History", "The tools' own commands this cleanup ran. They can't be put back."));
    commands_->popover()->setFixedSize(420, 320);
    commands_->popover()->setObjectName(QStringLiteral("commandsPopover"));
    texts->addWidget(commands_, 0, Qt::AlignLeft);
    stopped_ = secondaryLine(header, "stoppedNote");
    texts->addWidget(stopped_);
    interrupted_ = secondaryLine(header, "interruptedNote");
    texts->addWidget(interrupted_);
    results_Line_ = new QLabel(header);
    results_Line_->setObjectName(QStringLiteral("resultsLine"));
    texts->addWidget(results_Line_);
    headerLayout->addLayout(texts, 1);
    putBack_ = formButton(QCoreApplication::translate("History", "Put Back All"), header);
    putBack_->setObjectName(QStringLiteral("putBackRun"));
    headerLayout->addWidget(putBack_, 0, Qt::AlignTop);
    layout->addWidget(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    body_ = new QStackedWidget(this);
    table_ = new QTableView(body_);
    table_->setObjectName(QStringLiteral("items"));
    // setModel doesn't take ownership, so the model gets the table as its parent and is destroyed
    // with it. The same goes for the delegate created with the table as parent.
    items_ = new HistoryItemsModel();
    items_->setParent(table_);
    table_->setModel(items_);
    table_->setItemDelegateForColumn(0, new ItemCellDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row numbers are used directly as positions in HistoryItems, in journal order; a sorted view
    // would need a mapping between the two.
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Rows as tall as the item column's two lines.
    table_->verticalHeader()->setDefaultSectionSize(twoLinesHeight(table_->font()) + itemPadding.top() +
                                                    itemPadding.bottom());
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    table_->horizontalHeader()->resizeSection(1, 90);
    table_->horizontalHeader()->resizeSection(2, 150);
    table_->horizontalHeader()->setMinimumSectionSize(70);
    table_->setMinimumHeight(160);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        // The rows the menu is for: the selection when the click (or the menu key) is on it, else
        // the row under the pointer.
        std::set<std::string> rows = selectedTrashPaths();
        // A click on the empty area below the rows gives an invalid index, and the menu then stays
        // with the current selection, which may be empty.
        const QModelIndex under = table_->indexAt(at);
        if (under.isValid() && !table_->selectionModel()->isRowSelected(under.row(), {}))
            rows = {under.siblingAtColumn(0).data(Qt::UserRole).toString().toStdString()};
        QMenu* menu = makeContextMenu(rows, this);
        // A new menu is built for each request. Without this, closed menus would pile up as
        // children of the detail until it is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The requested position is in the viewport's coordinates, not the table's, whose header
        // would shift the menu.
        menu->popup(table_->viewport()->mapToGlobal(at));
    });
    // Has to come after setModel, which installs a new selection model; a connection to the
    // earlier one would no longer report anything.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryDetail::refresh);
    body_->addWidget(table_);
    totals_ = new QWidget(body_);
    totalsLayout_ = new QVBoxLayout(totals_);
    totalsLayout_->setContentsMargins(16, 12, 16, 16);
    body_->addWidget(totals_);
    layout->addWidget(body_, 1);

    // With no row selected, chosenOrAll yields all restorable items of the run; with a selection,
    // only the restorable ones in it. If that leaves nothing, for example when only items already
    // put back are selected, no put back starts.
    connect(putBack_, &QPushButton::clicked, this, [this] {
        if (!run_) return;
        auto items = chosenOrAll(*run_, selectedTrashPaths());
        if (!items.empty()) runPutBack(std::move(items));
    });
}

// Returns paths instead of row numbers because a path still names the same item after the model is
// refilled. Asking for column 0 gives one index per selected row rather than one per cell.
std::set<std::string> HistoryDetail::selectedTrashPaths() const {
    std::set<std::string> paths;
    const auto& items = items_->items();
    for (const QModelIndex& index : table_->selectionModel()->selectedRows(0))
        paths.insert(items.item(static_cast<std::size_t>(index.row())).trashPath);
    return paths;
}

// Both actions work on the restorable items among the rows, worked out once when the menu is made,
// and both are disabled when there are none. The caller shows the menu and decides when it is
// deleted.
QMenu* HistoryDetail::makeContextMenu(const std::set<std::string>& rows, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("itemMenu"));
    const auto targets = run_ ? restorableAmong(*run_, rows) : std::vector<cleanup::TrashedItem>{};
    QAction* putBack = menu->addAction(QCoreApplication::translate("History", "Put Back"));
    putBack->setObjectName(QStringLiteral("putBackItems"));
    putBack->setEnabled(!targets.empty());
    // The targets are captured by value, so the action keeps its items after this method returns
    // and if a reload replaces the run while the menu is open.
    connect(putBack, &QAction::triggered, this, [this, targets] {
        if (!targets.empty()) runPutBack(targets);
    });
    QAction* reveal = menu->addAction(QCoreApplication::translate("History", "Show in Files"));
    reveal->setObjectName(QStringLiteral("revealInTrash"));
    reveal->setEnabled(!targets.empty());
    connect(reveal, &QAction::triggered, this, [this, targets] {
        std::vector<std::string> paths;
        for (const auto& item : targets) paths.push_back(item.trashPath);
        if (auto& call = cleanupFlowCalls().reveal) call(services_, paths);
    });
    return menu;
}

// Starts a put back and remembers which run it was for. If run A's put back finishes while run B
// is shown, runID_ is B, so A's results are dropped instead of appearing under B. The QPointer
// covers the detail being destroyed before the callback comes.
void HistoryDetail::runPutBack(std::vector<cleanup::TrashedItem> items) {
    if (!run_ || !cleanupFlowCalls().putBackRun) return;
    const std::string runID = run_->id();
    QPointer<HistoryDetail> self(this);
    cleanupFlowCalls().putBackRun(cleanup_, std::move(items), runID,
                                  [self, runID](std::vector<cleanup::PutBack::Result> results) {
                                      // Whichever put back finishes last sets the results.
                                      if (!self || self->runID_ != runID) return;
                                      self->results_ = std::move(results);
                                      self->refresh();
                                  });
}

// Serves two cases: a newly selected run, and the same run again after a reload. Only a change of
// id clears the results, the selection and the popover, so a reload after a put back keeps its
// results line on screen.
void HistoryDetail::showRun(const HistoryRun& run) {
    // The detail keeps its own copy: the model replaces its history on every reload.
    run_ = std::make_shared<const HistoryRun>(run);
    if (run.id() != runID_) {
        runID_ = run.id();
        // Must precede clearSelection: deselecting rows emits selectionChanged, which runs refresh
        // at once with the new run, and the previous run's results would be shown for it.
        results_.reset();
        table_->clearSelection();
        commands_->popover()->hide();
        // Emptying the model first means the call below finds a different count for a run with
        // items, so it resets the table even if both runs list the same trash paths.
        items_->setItems({});
    }
    rebuildCommands();
    // The model shares the detail's copy of the run instead of copying it again. The lambda may
    // use the detail because the model sits in the table, a child of the detail.
    items_->setItems(HistoryItems(run_, [this](const std::string& id) { return cleanup_.ruleTitle(id); }));
    // Needed explicitly: neither a model reset nor an in-place update emits selectionChanged, so
    // nothing else would bring the header up to date.
    refresh();
}

void HistoryDetail::rebuildCommands() {
    if (commandsContent_) {
        // Deleted only when control returns to the event loop, so the content isn't destroyed
        // inside one of its own event handlers. The pointer is cleared now because the early
        // returns below leave no new content, and the next call would otherwise use a stale one.
        commandsContent_->deleteLater();
        commandsContent_ = nullptr;
    }
    if (!run_) return;
    const auto commands = ranCommands(run_->record);
    if (commands.empty()) return;
    // Built without a parent and handed to the button's popover only at the end, once it is
    // complete.
    commandsContent_ = new QWidget();
    auto* layout = new QVBoxLayout(commandsContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(12, 10, 12, 0);
    auto* heading = new QLabel(QCoreApplication::translate("History", "Tool Commands"), commandsContent_);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    // The bold weight is visible only to the eye; this tells assistive technology that the label
    // is a heading.
    heading->setAccessibleDescription(QCoreApplication::translate("History", "heading"));
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    headerRow->addWidget(new PopoverCloseButton(commandsContent_));
    layout->addLayout(headerRow);
    auto* form = new FormView(commandsContent_);
    auto* section =
        new FormSection(QString(), QCoreApplication::translate("History", "What a command removes can't be put back."));
    for (const auto& row :
         historyCommandRows(commands, [this](const std::string& id) { return cleanup_.ruleTitle(id); })) {
        auto* line = new LabeledRow();
        line->setTitle(qtext(row.title));
        line->addSubtitle(qtext(row.command), true);
        line->setValueText(qtext(row.value), true);
        section->addRow(line);
    }
    form->addSection(section);
    layout->addWidget(form, 1);
    commands_->setContent(commandsContent_);
}

// Recomputes the whole presentation instead of patching parts of it, so it can be called in any
// order and as often as signals arrive. The signals are connected before a run is shown, hence the
// check for a run.
void HistoryDetail::refresh() {
    if (!run_) return;
    shown_ = HistoryDetailPresentation::make(*run_, selectedTrashPaths(), results_, busyOf(cleanup_, scan_),
                                             displayNameOfApp());
    title_->setText(qtext(shown_.title));
    title_->setAccessibleName(title_->text());
    setLine(still_, shown_.stillInTrash);
    commands_->setVisible(shown_.commandsButton.has_value());
    // The button keeps its old text while hidden; it is set again before it can be seen with
    // another run.
    if (shown_.commandsButton) commands_->setText(qtext(*shown_.commandsButton));
    setLine(stopped_, shown_.stoppedNote);
    setLine(interrupted_, shown_.interruptedNote);
    setLine(results_Line_, shown_.resultsLine);
    putBack_->setVisible(!shown_.isEmptyTrash);
    putBack_->setText(qtext(shown_.putBackTitle));
    putBack_->setEnabled(shown_.putBackEnabled);
    if (shown_.isEmptyTrash) {
        // The totals are rebuilt at each refresh. Taking an item from a layout deletes neither the
        // item nor its widget, so both are handled here; the stretch at the end is an item without
        // a widget. After one earlier fill with totals, the loop takes two items: the section and
        // the stretch.
        while (QLayoutItem* item = totalsLayout_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        if (!shown_.totals.empty()) {
            auto* section = new FormSection(QString(), QString(), totals_);
            for (const auto& [label, value] : shown_.totals) {
                auto* row = new LabeledRow();
                row->setTitle(qtext(label));
                row->setValueText(qtext(value));
                section->addRow(row);
            }
            totalsLayout_->addWidget(section);
        }
        // Takes up the spare height below the section, which keeps the totals at the top of the
        // page.
        totalsLayout_->addStretch(1);
        body_->setCurrentWidget(totals_);
    } else {
        body_->setCurrentWidget(table_);
    }
}

// ---- the window ----

CleanupHistoryView::CleanupHistoryView(CleanupFeature& cleanup, const ScanFeature& scan,
                                       const ItemSheetFeature& itemSheet, const FeatureServices& services,
                                       QWidget* parent)
    : QWidget(parent), cleanup_(cleanup) {
    setObjectName(QStringLiteral("cleanupHistory"));
    setWindowTitle(QCoreApplication::translate("History", "Cleanup History"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);

    auto* listColumn = new QStackedWidget(splitter_);
    listColumn->setMinimumWidth(220);
    list_ = new QListView(listColumn);
    list_->setObjectName(QStringLiteral("runs"));
    runs_ = new HistoryListModel();
    runs_->setParent(list_);
    list_->setModel(runs_);
    list_->setItemDelegate(new HistoryRowDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the list measure one row and use its size for all, which holds because the delegate's
    // size hint ignores the index.
    list_->setUniformItemSizes(true);
    // The order of the pages matters: the list is page 0 and the empty notice page 1, and
    // historyChanged switches between them by number.
    listColumn->addWidget(list_);
    auto* empty = unavailableView(
        QCoreApplication::translate("History", "No Cleanups Yet"), "clock",
        QCoreApplication::translate(
            "History", "Each cleanup and uninstall is listed here, with everything it moved to the Trash."),
        listColumn);
    empty->setObjectName(QStringLiteral("noCleanups"));
    listColumn->addWidget(empty);
    splitter_->addWidget(listColumn);

    detailStack_ = new QStackedWidget(splitter_);
    detailStack_->setMinimumSize(380, 300);
    noSelection_ =
        unavailableView(QCoreApplication::translate("History", "No Cleanup Selected"), "trash",
                        QCoreApplication::translate("History", "Select a cleanup to see what it did."), detailStack_);
    noSelection_->setObjectName(QStringLiteral("noSelection"));
    detailStack_->addWidget(noSelection_);
    detail_ = new HistoryDetail(cleanup_, scan, services, detailStack_);
    detailStack_->addWidget(detail_);
    splitter_->addWidget(detailStack_);
    // Extra width from enlarging the window goes to the detail, while the list keeps the width it
    // was given.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({260, 560});

    // Reacts to the user moving through the list. When selectRun sets the current row, selected_
    // already holds the id, so the comparison keeps the detail from being filled twice. An invalid
    // current row is ignored, which leaves selected_ for the next reload to find.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid()) return;
        const std::string id = current.data(HistoryListModel::idRole).toString().toStdString();
        if (selected_ != id) {
            selected_ = id;
            showSelected();
        }
    });
    connect(&cleanup_, &CleanupFeature::historyChanged, this, &CleanupHistoryView::historyChanged);
    // Refresh reads the busy states anew at each of these signals, so Put Back is enabled or
    // disabled without the run being shown again. The list works because the three signals have
    // the same member pointer type.
    for (auto signal : {&CleanupFeature::isPuttingBackChanged, &CleanupFeature::isEmptyingTrashChanged,
                        &CleanupFeature::reviewChanged})
        connect(&cleanup_, signal, detail_, &HistoryDetail::refresh);
    connect(&scan, &ScanFeature::isUpdatingScanChanged, detail_, &HistoryDetail::refresh);
    connect(&itemSheet, &ItemSheetFeature::sheetChanged, detail_, &HistoryDetail::refresh);
    // Fills the window with the history already loaded, once all widgets and connections exist.
    historyChanged();
}

// Reloads at each show, not only the first, so a window that was closed and opened again catches
// up with runs made meanwhile.
void CleanupHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    cleanup_.reloadCleanupHistory();
    cleanup_.startTrashSummaryRefresh();
}

// Sets selected_ before touching the list, so that the currentChanged handler sees no difference
// and leaves the work to the call at the end. With no id, or one that isn't listed, the list is
// left as it is and the detail side shows its placeholder.
void CleanupHistoryView::selectRun(const std::optional<std::string>& id) {
    selected_ = id;
    const int row = id ? runs_->rowOf(*id) : -1;
    if (row >= 0) list_->setCurrentIndex(runs_->index(row));
    showSelected();
}

// The model is refilled before the selection is restored, because rowOf must search the new rows:
// a run that was in row 0 may now be in row 1.
void CleanupHistoryView::historyChanged() {
    const auto& history = cleanup_.history();
    runs_->setRuns(history);
    // The cast relies on the list being a direct page of its stacked widget, which becomes its
    // parent when the page is added.
    static_cast<QStackedWidget*>(list_->parentWidget())->setCurrentIndex(history.empty() ? 1 : 0);
    // Keep the selected run while it is listed, else the newest.
    const auto kept = keptSelection(selected_, history);
    // Called even when the selected id is unchanged, since the detail holds a copy of the run and
    // has to receive the reloaded one.
    selectRun(kept);
}

void CleanupHistoryView::showSelected() {
    // Points into the feature's history, which the next reload replaces, so it is used only within
    // this call; showRun makes the copy that lasts.
    const HistoryRun* shown = nullptr;
    if (selected_)
        for (const auto& run : cleanup_.history())
            if (run.id() == *selected_) shown = &run;
    if (!shown) {
        detailStack_->setCurrentWidget(noSelection_);
        return;
    }
    detail_->showRun(*shown);
    detailStack_->setCurrentWidget(detail_);
}

}  // namespace app

#include "moc_CleanupHistoryView.cpp"
