/*
 * Shows the model's search hits in a table, with a busy bar or a "no results" message over it when
 * there are none. Signals from the features start a zero-length timer, and refresh() then copies
 * the results into the table model and mirrors the model's selection. In the other direction, a
 * row the user selects is written to the map tools, and a double click or Return opens the hit.
 * The isApplyingSelection_ flag separates the two directions so that a refresh is not taken for a
 * user's choice.
 */
#include "app/map/SearchResultsView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/core/EmptyState.h"
#include "app/core/Labels.h"
#include "app/core/NodeMenu.h"
#include "app/map/MapPagePresenter.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"

namespace app {

// An unchanged list is skipped because a reset makes the table drop its selection. refresh() also
// runs when just the selection changes, and would otherwise reset the table each time.
void SearchResultsModel::setResults(std::vector<SearchResult> results) {
    if (results == results_) return;
    beginResetModel();
    results_ = std::move(results);
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat table, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    // Checks the row before it is used as an index into the results; an outdated or invalid index
    // gives an empty value.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= results_.size()) return {};
    const auto& hit = results_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case 0:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(hit.name);
            return {};
        case 1:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(hit.folder);
            if (role == Qt::ForegroundRole) return QPalette().brush(QPalette::PlaceholderText);
            return {};
        case 2:
            if (role == Qt::DisplayRole) return QString::fromStdString(formatBytes(hit.size));
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
    }
    return {};
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The macro only marks the titles for translation. The array holds the source text, and the
    // lookup happens at each call.
    static const char* const titles[] = {QT_TRANSLATE_NOOP("Map", "Name"), QT_TRANSLATE_NOOP("Map", "Folder"),
                                         QT_TRANSLATE_NOOP("Map", "Size")};
    return section >= 0 && section < 3 ? QCoreApplication::translate("Map", titles[section]) : QVariant();
}

namespace {

/// The folder column keeps the end of each path, where the folder's own name is: it is elided at
/// its start.
class FolderCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Set after the base call, so that it replaces the table-wide middle elision for this
        // column: a long path is shown like "…/Projects/app".
        option->textElideMode = Qt::ElideLeft;
    }
};

/// Return on a row acts like a double click.
class ResultsTable final : public QTableView {
public:
    using QTableView::QTableView;
    // Run for Return and Enter when set; without it these keys go to the table's normal handling.
    std::function<void()> onReturn;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
            onReturn();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

SearchResultsView::SearchResultsView(const ScanFeature& scan, MapToolsFeature& mapTools, NodeActions& nodes,
                                     const FeatureServices& services, QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      mapTools_(mapTools),
      nodes_(nodes),
      services_(services),
      results_(new SearchResultsModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* table = new ResultsTable(this);
    table_ = table;
    // Comes before the connection to selectionModel() below, since setting a model gives the table
    // a new selection model.
    table_->setModel(results_);
    table_->setMinimumHeight(120);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows must stay in the order of the results, because nodeAt() uses the row number directly as
    // an index into them.
    table_->setSortingEnabled(false);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->setTextElideMode(Qt::ElideMiddle);
    // The table does not take ownership of a delegate, so the delegate gets the table as its
    // parent to be deleted with it.
    table_->setItemDelegateForColumn(1, new FolderCellDelegate(table_));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setAccessibleName(QCoreApplication::translate("Map", "Search results"));
    auto* header = table_->horizontalHeader();
    // The name and folder columns share what the size column leaves: at 690 pixels, 90 go to the
    // size and 300 to each of them.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    header->resizeSection(2, 90);
    header->setMinimumSectionSize(70);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(table_, 1);

    busy_ = new QProgressBar(this);
    // An empty range makes the bar show activity without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedWidth(160);
    busy_->setAccessibleName(QCoreApplication::translate("Map", "Searching"));
    none_ = new EmptyState("magnifyingglass", QString(),
                           QCoreApplication::translate("Map", "Check the spelling or try a new search."), {}, this);
    // The message lies over the table, and this lets mouse events pass through to what is beneath
    // it.
    none_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Passes the user's selection on to the model; an emptied selection clears the model's too.
    // Changes made by refresh() itself are ignored.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (isApplyingSelection_) return;
        const auto rows = table_->selectionModel()->selectedRows();
        mapTools_.select(rows.isEmpty() ? std::nullopt : nodeAt(rows.front().row()));
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { activate(index.row()); });
    table->onReturn = [this] {
        const auto rows = table_->selectionModel()->selectedRows();
        if (!rows.isEmpty()) activate(rows.front().row());
    };
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const auto index = table_->indexAt(point);
        // A click below the last row becomes row -1, which gives an empty menu that is not opened.
        QMenu* menu = menuForRow(index.isValid() ? index.row() : -1);
        if (!menu->isEmpty()) menu->exec(table_->viewport()->mapToGlobal(point));
        // exec() returns once the menu has closed, so it can be released here. Without this, each
        // menu would live as long as the view, its parent.
        menu->deleteLater();
    });

    // With a zero interval the timer fires once control is back in the event loop, so several
    // signals emitted in a row lead to one refresh.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &SearchResultsView::refresh);
    for (auto signal : {&MapToolsFeature::searchResultsChanged, &MapToolsFeature::isSearchingChanged,
                        &MapToolsFeature::searchTextChanged, &MapToolsFeature::selectionChanged})
        connect(&mapTools_, signal, this, &SearchResultsView::scheduleRefresh);
    connect(&scan_, &ScanFeature::documentChanged, this, &SearchResultsView::scheduleRefresh);
    // Fills the view at once instead of waiting for a first signal.
    refresh();
}

// Turns a row into its node, or nothing for a row outside the results. With three hits, rows 0 to
// 2 are valid, while -1 and 3 give nothing, so callers can pass any row unchecked.
std::optional<NodeID> SearchResultsView::nodeAt(int row) const {
    const auto& results = results_->results();
    if (row < 0 || static_cast<std::size_t>(row) >= results.size()) return std::nullopt;
    return results[static_cast<std::size_t>(row)].node;
}

// Returns a new menu that the caller should delete after use; it is empty when the row has no hit.
QMenu* SearchResultsView::menuForRow(int row) {
    auto* menu = new QMenu(this);
    if (auto node = nodeAt(row)) appendMenuRows(*menu, searchResultMenu(scan_, mapTools_, nodes_, services_, *node));
    return menu;
}

void SearchResultsView::activate(int row) {
    if (auto node = nodeAt(row)) openSearchResult(scan_, mapTools_, *node);
}

void SearchResultsView::scheduleRefresh() {
    refreshTimer_.start();
}

void SearchResultsView::refresh() {
    // A direct call does the work of a pending timer, which would otherwise refresh a second time.
    refreshTimer_.stop();
    // Must be set before the table is touched. If the model's selection is not among the hits, the
    // table's selection is cleared below, and without the flag that would clear the model's
    // selection as well.
    isApplyingSelection_ = true;
    results_->setResults(mapTools_.currentSearchResults());
    // The model's selection, when it is one of the hits.
    const auto selection = mapTools_.selection();
    // Stays -1 when nothing is selected or the selected node is not a hit. If a node occurs twice,
    // its last row wins.
    int row = -1;
    const auto& results = results_->results();
    for (std::size_t i = 0; selection && i < results.size(); ++i)
        if (results[i].node == *selection) row = static_cast<int>(i);
    // Read after the results are set, since a reset empties the selection. The table is changed
    // only where it differs from the model: if row 4 is selected and the model's node is in row 4,
    // nothing happens.
    const auto selected = table_->selectionModel()->selectedRows();
    if (row < 0 && !selected.isEmpty()) table_->selectionModel()->clearSelection();
    if (row >= 0 && (selected.isEmpty() || selected.front().row() != row))
        table_->selectionModel()->select(results_->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    isApplyingSelection_ = false;

    // Both overlays need an empty list, so hits that are still listed stay visible while a search
    // runs. With no hits, isSearching() decides between the busy bar and the message.
    const bool empty = results.empty();
    busy_->setVisible(empty && mapTools_.isSearching());
    none_->setVisible(empty && !mapTools_.isSearching());
    none_->setTitle(QCoreApplication::translate("Map", "No Results for \u201C%1\u201D")
                        .arg(QString::fromStdString(mapTools_.searchText())));
    placeOverlay();
}

void SearchResultsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlay();
}

// The overlays are outside the layout, so they are placed by hand after each refresh and resize.
// The message starts below the header: in a 600 by 400 view with a header of 24, it covers 600 by
// 376 from y 24. Raising both keeps them above the table, which is their sibling.
void SearchResultsView::placeOverlay() {
    const QRect area = rect();
    busy_->adjustSize();
    busy_->move(area.center() - QPoint(busy_->width() / 2, busy_->height() / 2));
    none_->setGeometry(area.adjusted(0, table_->horizontalHeader()->height(), 0, 0));
    busy_->raise();
    none_->raise();
}

}  // namespace app

#include "moc_SearchResultsView.cpp"
