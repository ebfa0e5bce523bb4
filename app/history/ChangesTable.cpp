/*
 * Fills a two-level tree with the rows of a comparison and keeps its selection in step with the
 * history feature. Each row's key is stored in its name cell, and keyAt and indexOf translate
 * between keys and view indexes for selection, collapsing, the menu and activation. While setRows
 * works, filling_ is true and the view's signals are ignored, so the table's own changes aren't
 * taken for the user's. Actions on a row first turn its folder key into a node of the current
 * scan, and do nothing when there is none.
 */
#include "app/history/ChangesTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <functional>

#include "app/core/NodeActions.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/history/WhatChangedPresenter.h"
#include "app/scan/ScanFeature.h"

namespace app {

namespace {

// The two halves of a row's key are set on the name item only, so a reader has to go to column 0
// first.
constexpr int keyKindRole = Qt::UserRole + 1;
constexpr int keyIDRole = Qt::UserRole + 2;
/// Cells drawn in the secondary colour, coloured again when the palette changes.
constexpr int secondaryRole = Qt::UserRole + 3;

// Makes the four cells of one row in column order. The name item comes first, and setRows hangs
// the children of a group under it.
QList<QStandardItem*> itemsOf(const ChangeRow& row, ChangesTable::Thresholds thresholds, const QColor& secondary) {
    auto* name = new QStandardItem(QString::fromStdString(row.title));
    name->setToolTip(QString::fromStdString(row.title));
    name->setData(static_cast<int>(row.id.kind), keyKindRole);
    name->setData(QString::fromStdString(row.id.id), keyIDRole);
    QList<QStandardItem*> items{name};
    const auto cell = [&](const whatChanged::Cell& value) {
        auto* item = new QStandardItem(QString::fromStdString(value.text));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The colour is fixed in the item at this moment, so the mark in secondaryRole is what
        // lets changeEvent find the cell again when the palette changes.
        if (value.secondary) {
            item->setForeground(secondary);
            item->setData(true, secondaryRole);
        }
        if (!value.tooltip.empty()) item->setToolTip(QString::fromStdString(value.tooltip));
        item->setAccessibleText(QString::fromStdString(value.text));
        return item;
    };
    // Each size is judged by the threshold of its own scan: the earlier one for Before, the later
    // one for After.
    items << cell(whatChanged::sizeCell(row.before, thresholds.earlier))
          << cell(whatChanged::sizeCell(row.after, thresholds.later))
          << cell(whatChanged::changeCell(row.change, row.isAtLeast));
    // Standard items are editable by default, which would let the user type over a cell.
    for (auto* item : items) item->setEditable(false);
    return items;
}

}  // namespace

ChangesTable::ChangesTable(SpaceHistoryFeature& history, const ScanFeature& scan, NodeActions& actions, QWidget* parent)
    : QTreeView(parent), history_(history), scan_(scan), actions_(actions), rows_(new QStandardItemModel(this)) {
    rows_->setHorizontalHeaderLabels(
        {QCoreApplication::translate("History", "Name"), QCoreApplication::translate("History", "Before"),
         QCoreApplication::translate("History", "After"), QCoreApplication::translate("History", "Change")});
    setModel(rows_);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    // A double-click is left to activation, which shows the folder, and doesn't also open or close
    // the group.
    setExpandsOnDoubleClick(false);
    setTextElideMode(Qt::ElideMiddle);
    setAllColumnsShowFocus(true);
    setMinimumHeight(160);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAccessibleName(QCoreApplication::translate("History", "Changes"));
    // The Name column takes what the other three leave. With their starting widths of 100, 100 and
    // 130, a view 600 pixels wide gives it 270.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionsClickable(false);
    header()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows_->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column : {1, 2}) {
        header()->setSectionResizeMode(column, QHeaderView::Interactive);
        header()->resizeSection(column, 100);
    }
    header()->setSectionResizeMode(3, QHeaderView::Interactive);
    header()->resizeSection(3, 130);
    header()->setMinimumSectionSize(70);

    // Only the user's own folding is remembered. Without the filling_ test, the folding done
    // during a fill could change closed_ while setRows is reading it.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (auto key = keyAt(index); key && !filling_) closed_.insert(*key);
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (auto key = keyAt(index); key && !filling_) closed_.erase(*key);
    });
    connect(this, &QTreeView::activated, this, &ChangesTable::activate);
    connect(this, &QWidget::customContextMenuRequested, this, &ChangesTable::openMenu);
    // setModel creates the selection model, so this connection has to come after it; setting
    // another model later would leave the connection on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (filling_) return;
        history_.select(keyAt(current));
    });
}

// Takes the short way when rows and thresholds are those already shown, which leaves the tree and
// its scroll position as they are, and otherwise rebuilds everything. Both ways must set filling_
// back to false before they return, or the table would stop reporting the user's selection.
void ChangesTable::setRows(const std::vector<ChangeRow>& rows, Thresholds thresholds,
                           const std::optional<ChangeRowKey>& selection) {
    filling_ = true;
    if (shownRows_ == rows && shownThresholds_ == std::pair(thresholds.earlier, thresholds.later)) {
        // The same rows: only the selection may have changed.
        const auto selected = selection ? indexOf(*selection) : QModelIndex();
        // An invalid target clears the selection even if the current index is invalid too, a case
        // where the comparison alone would see no difference.
        if (selected != currentIndex().siblingAtColumn(0) || !selected.isValid()) {
            if (selected.isValid())
                selectionModel()->setCurrentIndex(selected,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else
                selectionModel()->clear();
        }
        filling_ = false;
        return;
    }
    shownRows_ = rows;
    shownThresholds_ = {thresholds.earlier, thresholds.later};
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Removing the rows keeps the header labels and their alignment; clearing the whole model
    // would drop them as well.
    rows_->removeRows(0, rows_->rowCount());
    for (const auto& row : rows) {
        auto items = itemsOf(row, thresholds, secondary);
        if (row.children)
            for (const auto& child : *row.children) items.front()->appendRow(itemsOf(child, thresholds, secondary));
        rows_->appendRow(items);
    }
    // Rows just added start collapsed, so each group is opened here unless its key is in closed_.
    // If A was collapsed and the new rows hold groups A and B, A stays closed and B opens.
    for (int i = 0; i < rows_->rowCount(); ++i) {
        const auto index = rows_->index(i, 0);
        if (!rows_->hasChildren(index)) continue;
        const auto key = keyAt(index);
        setExpanded(index, !(key && closed_.contains(*key)));
    }
    // This runs while filling_ is still true, so the selection that came from outside isn't sent
    // back to the history feature. A key that isn't among the new rows clears the selection.
    const auto selected = selection ? indexOf(*selection) : QModelIndex();
    if (selected.isValid())
        selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
    filling_ = false;
}

// Nothing changes on screen yet. Forgetting the shown rows makes the next setRows rebuild the tree
// even if it gets the same rows, and the rebuild then finds no collapsed keys.
void ChangesTable::expandEverything() {
    closed_.clear();
    shownRows_.clear();
}

// Works for an index in any column, since the key is read from the name cell of the same row.
std::optional<ChangeRowKey> ChangesTable::keyAt(const QModelIndex& index) const {
    if (!index.isValid()) return std::nullopt;
    const auto name = index.siblingAtColumn(0);
    return ChangeRowKey{static_cast<ChangeRowKey::Kind>(name.data(keyKindRole).toInt()),
                        name.data(keyIDRole).toString().toStdString()};
}

// Searches row by row, a group before its children, and returns the name cell of the first match.
QModelIndex ChangesTable::indexOf(const ChangeRowKey& key) const {
    for (int i = 0; i < rows_->rowCount(); ++i) {
        const auto top = rows_->index(i, 0);
        if (keyAt(top) == key) return top;
        for (int j = 0; j < rows_->rowCount(top); ++j)
            if (keyAt(rows_->index(j, 0, top)) == key) return rows_->index(j, 0, top);
    }
    return {};
}

// A folder key's id is its path, looked up in the scan on each call, so the answer follows the
// current document. Two keys, a key of another kind, no document or a path the scan lacks all give
// nothing.
std::optional<node_model::NodeID> ChangesTable::folderNode(const std::vector<ChangeRowKey>& keys) const {
    if (keys.size() != 1 || keys.front().kind != ChangeRowKey::Kind::folder) return std::nullopt;
    const auto& document = scan_.document();
    if (!document) return std::nullopt;
    return document->scan.tree.nodeAtPath(keys.front().id);
}

// Lists the same entries in the same order as openMenu, which builds its menu separately, so a
// change to one has to be made in both.
QStringList ChangesTable::menuTitles(const ChangeRowKey& key) const {
    if (!folderNode({key})) return {};
    return {QCoreApplication::translate("History", "Show in Map"),
            QCoreApplication::translate("History", "Show in Files"), QStringLiteral("-"),
            QCoreApplication::translate("History", "Copy Path")};
}

void ChangesTable::showInOverview(node_model::NodeID node) {
    actions_.showInMap(node);
}

void ChangesTable::openMenu(const QPoint& position) {
    const auto key = keyAt(indexAt(position));
    if (!key) return;
    const auto node = folderNode({*key});
    if (!node) return;
    QMenu menu(this);
    menu.addAction(QCoreApplication::translate("History", "Show in Map"), this,
                   [this, node] { showInOverview(*node); });
    menu.addAction(QCoreApplication::translate("History", "Show in Files"), this,
                   [this, node] { actions_.revealInFileManager(*node); });
    menu.addSeparator();
    menu.addAction(QCoreApplication::translate("History", "Copy Path"), this,
                   [this, node] { actions_.copyPath(*node); });
    // The position is in the viewport's coordinates. exec returns only when the menu closes, so
    // the menu can live on the stack.
    menu.exec(viewport()->mapToGlobal(position));
}

void ChangesTable::activate(const QModelIndex& index) {
    const auto key = keyAt(index);
    if (!key) return;
    if (const auto node = folderNode({*key})) showInOverview(*node);
}

void ChangesTable::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Visits the top rows and then, through the name cell of each, the rows below. It is a
    // std::function so that it can call itself.
    const std::function<void(const QModelIndex&)> recolour = [&](const QModelIndex& parent) {
        for (int row = 0; row < rows_->rowCount(parent); ++row) {
            for (int column = 0; column < rows_->columnCount(); ++column) {
                const auto index = rows_->index(row, column, parent);
                if (index.data(secondaryRole).toBool()) rows_->setData(index, QBrush(secondary), Qt::ForegroundRole);
            }
            recolour(rows_->index(row, 0, parent));
        }
    };
    recolour({});
}

// Return and Enter are used up here when there is a current row. Passing them on as well could
// activate the row a second time. Without a current row they go to the base class.
void ChangesTable::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        activate(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace app

#include "moc_ChangesTable.cpp"
