/*
 * Shows one hub page as a tree with a checkbox, date, safety label and size per row, and carries
 * clicks and keys back to the hubs feature. The model flattens the page's nested rows into one
 * node list, and an index's internal id is a position in that list. Chosen and selected rows live
 * in the hubs feature: a change there comes back by signal and updates the table. Sorting and a
 * new page both reset the model, after which the view restores expansion and then selection. The
 * applying_ flag marks changes the table makes itself, so that they aren't taken for the user's.
 */
#include "app/hubs/HubTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/Labels.h"
#include "app/core/NodeMenu.h"
#include "app/core/SafetyLabel.h"
#include "app/core/SafetyLabelView.h"
#include "app/hubs/HubControls.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"

namespace app {

namespace {

// A three-way result, -1, 0 or 1, so that before() can turn it round for a descending key and go
// on to the next key on 0.
int compareDates(const HubRow& a, const HubRow& b) {
    const auto da = HubRow::sortDate(a), db = HubRow::sortDate(b);
    return da < db ? -1 : (db < da ? 1 : 0);
}

}  // namespace

// ---- the tree model ----

HubTreeModel::HubTreeModel(const HubPageContext& context, SidebarItem section, QObject* parent)
    : QAbstractItemModel(parent), context_(context), section_(section) {
    // The C locale compares code points whatever the options: names then follow English order.
    if (collator_.locale().language() == QLocale::C) collator_.setLocale(QLocale(QLocale::English));
    // Digits compare as numbers: "item 2" comes before "item 10". The collator's options must be
    // set before sortChildren makes any key, since a sort key is fixed under the options of that
    // moment.
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    includeEnabled_ = HubTablePresenter::includeEnabled(context_);
}

// Appends the row and, below it, its children, depth first, so ids grow in page order: a row 0
// with children A and B, A having one child, gives A 1, A's child 2 and B 3. The nodes point into
// the page's rows, so page_ must hold the page as long as they exist.
void HubTreeModel::add(const HubRow& row, int parent, int depth, std::vector<int>& siblings) {
    const int id = static_cast<int>(nodes_.size());
    Node added;
    added.row = &row;
    added.parent = parent;
    added.position = static_cast<int>(siblings.size());
    added.depth = depth;
    // Ids of the rows this row's checkbox stands for. Their number is the total that chosen is
    // measured against; none means no checkbox.
    for (const HubRow* removal : HubRow::removals(row)) added.removalIDs.push_back(&removal->id);
    nodes_.push_back(std::move(added));
    siblings.push_back(id);
    // At most three levels: the children of a third-level row are not shown.
    if (depth >= 2 || !row.children) return;
    // The recursion appends to nodes_ and may move its storage, so no reference to the new node is
    // kept. The children gather in a local list and are stored through the id afterwards.
    std::vector<int> children;
    for (const HubRow& child : *row.children) add(child, id, depth + 1, children);
    nodes_[static_cast<std::size_t>(id)].children = std::move(children);
}

// Rebuilds the nodes inside a model reset, because the old ones point into the page being
// replaced. A null page leaves an empty table.
void HubTreeModel::setPage(std::shared_ptr<const HubPage> page) {
    beginResetModel();
    page_ = std::move(page);
    nodes_.clear();
    top_.clear();
    // Emptied so that sortChildren makes keys for the new titles; it compares just the counts, and
    // two pages may have equally many rows.
    nameKeys_.clear();
    if (page_)
        for (const HubRow& row : page_->rows) add(row, -1, 0, top_);
    sortChildren();
    includeEnabled_ = HubTablePresenter::includeEnabled(context_);
    endResetModel();
    // Comes after the reset has ended, as it emits dataChanged for indexes of the new nodes.
    refreshChosen();
}

// Sorting moves rows under their parents, and it is announced as a reset instead of a layout
// change. Views lose expansion and selection by it; HubTable::headerClicked puts both back.
void HubTreeModel::setSortOrder(std::vector<HubSortKey> order) {
    beginResetModel();
    sortOrder_ = std::move(order);
    sortChildren();
    endResetModel();
}

// Tries the keys in order, and the first that tells the rows apart decides. With size descending,
// 5 bytes against 3 gives order 1, so the larger row goes first. A name key needs nameKeys_
// filled, which sortChildren sees to before it sorts.
bool HubTreeModel::before(int a, int b) const {
    const Node& na = nodes_[static_cast<std::size_t>(a)];
    const Node& nb = nodes_[static_cast<std::size_t>(b)];
    for (const HubSortKey& key : sortOrder_) {
        int order = 0;
        switch (key.column) {
            case HubSortKey::Column::name:
                order = nameKeys_[static_cast<std::size_t>(a)].compare(nameKeys_[static_cast<std::size_t>(b)]);
                break;
            case HubSortKey::Column::date:
                order = compareDates(*na.row, *nb.row);
                break;
            case HubSortKey::Column::size:
                order = na.row->bytes < nb.row->bytes ? -1 : (na.row->bytes > nb.row->bytes ? 1 : 0);
                break;
        }
        if (order != 0) return key.ascending ? order < 0 : order > 0;
    }
    // Rows equal under every key go by id, so that the order never depends on the page's.
    return na.row->id < nb.row->id;
}

// Sorts the children of each node but leaves top_ alone: the top rows, such as a page's groups,
// keep the page's order under any sort.
void HubTreeModel::sortChildren() {
    // The names' collation keys, made once per page and only when names are sorted.
    const bool byName = std::any_of(sortOrder_.begin(), sortOrder_.end(),
                                    [](const HubSortKey& key) { return key.column == HubSortKey::Column::name; });
    if (byName && nameKeys_.size() != nodes_.size()) {
        nameKeys_.clear();
        nameKeys_.reserve(nodes_.size());
        for (const Node& n : nodes_) nameKeys_.push_back(collator_.sortKey(qtext(n.row->title)));
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        auto& children = nodes_[i].children;
        // Ids were given out in page order, so without sort keys sorting the plain numbers brings
        // that order back after an earlier sort.
        if (!sortOrder_.empty())
            std::stable_sort(children.begin(), children.end(), [this](int a, int b) { return before(a, b); });
        else
            std::sort(children.begin(), children.end());  // the page's own order
        // indexOfNode builds indexes from position, so it has to match the new order before anyone
        // asks for a parent or an index.
        for (std::size_t k = 0; k < children.size(); ++k)
            nodes_[static_cast<std::size_t>(children[k])].position = static_cast<int>(k);
    }
}

// Counts anew how many of each node's removal ids are in the section's chosen set. A section
// without a set counts as nothing chosen. The nodes and their order stay, so no reset is needed
// and expansion and selection survive.
void HubTreeModel::refreshChosen() {
    const auto& sets = context_.hubs.hubChosen();
    const auto found = sets.find(section_);
    for (Node& n : nodes_) {
        n.chosen = 0;
        if (found == sets.end()) continue;
        for (const std::string* id : n.removalIDs)
            if (found->second.contains(*id)) ++n.chosen;
    }
    // A dataChanged range must lie under one parent, so the top rows get one signal and each list
    // of children another. If there are nodes, there is at least one top row, which keeps the
    // first range valid.
    if (!nodes_.empty()) {
        const QList<int> roles = {Qt::CheckStateRole, CheckRole};
        Q_EMIT dataChanged(index(0, name), index(rowCount() - 1, name), roles);
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (!nodes_[i].children.empty())
                Q_EMIT dataChanged(indexOfNode(nodes_[i].children.front(), name),
                                   indexOfNode(nodes_[i].children.back(), name), roles);
    }
}

// Whether checkboxes can be changed is part of flags(), so a change has to reach the view.
// refreshChosen emits the signals for that; an unchanged answer costs no repaint.
void HubTreeModel::refreshEnabled() {
    const bool enabled = HubTablePresenter::includeEnabled(context_);
    if (enabled == includeEnabled_) return;
    includeEnabled_ = enabled;
    refreshChosen();
}

// Maps an index to its node through the internal id. Invalid indexes, those of another model and
// ids past the list give null, which the callers turn into an empty answer. The pointer holds
// until the next setPage.
const HubTreeModel::Node* HubTreeModel::node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    const auto id = static_cast<std::size_t>(index.internalId());
    return id < nodes_.size() ? &nodes_[id] : nullptr;
}

const HubRow* HubTreeModel::row(const QModelIndex& index) const {
    const Node* n = node(index);
    return n ? n->row : nullptr;
}

int HubTreeModel::depth(const QModelIndex& index) const {
    const Node* n = node(index);
    return n ? n->depth : -1;
}

// Compares chosen with the number of removal ids to get the checkbox state; an index without a
// node has its checkbox hidden.
HubCheck HubTreeModel::check(const QModelIndex& index) const {
    const Node* n = node(index);
    if (!n) return HubCheck::hidden;
    return HubTablePresenter::check(n->removalIDs.size(), n->chosen);
}

// Takes a node id that must be in range; position supplies the row number within its siblings.
QModelIndex HubTreeModel::indexOfNode(int n, int column) const {
    return createIndex(nodes_[static_cast<std::size_t>(n)].position, column, static_cast<quintptr>(n));
}

// Searches all nodes in turn, including those under collapsed rows. An id the page doesn't have
// gives an invalid index.
QModelIndex HubTreeModel::indexOf(const std::string& id) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].row->id == id) return indexOfNode(static_cast<int>(i), name);
    return {};
}

// The row number picks from the siblings in their sorted order, and the node's id goes into the
// index, so that later calls find the node without walking the tree.
QModelIndex HubTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount_ || row < 0) return {};
    const std::vector<int>* siblings = &top_;
    if (parent.isValid()) {
        const Node* p = node(parent);
        if (!p) return {};
        siblings = &p->children;
    }
    if (static_cast<std::size_t>(row) >= siblings->size()) return {};
    return createIndex(row, column, static_cast<quintptr>((*siblings)[static_cast<std::size_t>(row)]));
}

QModelIndex HubTreeModel::parent(const QModelIndex& child) const {
    const Node* n = node(child);
    if (!n || n->parent < 0) return {};
    return indexOfNode(n->parent, name);
}

int HubTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(top_.size());
    // Children hang on the first column alone, as is usual for Qt tree models; the other cells of
    // a row report none.
    if (parent.column() != 0) return 0;
    const Node* n = node(parent);
    return n ? static_cast<int>(n->children.size()) : 0;
}

int HubTreeModel::columnCount(const QModelIndex&) const {
    return columnCount_;
}

bool HubTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

// The id and depth roles answer in every column; the other roles depend on the column. An empty
// QVariant leaves the matter to the view's default.
QVariant HubTreeModel::data(const QModelIndex& index, int role) const {
    const Node* n = node(index);
    if (!n) return {};
    const HubRow& r = *n->row;
    if (role == RowIDRole) return qtext(r.id);
    if (role == DepthRole) return n->depth;
    switch (index.column()) {
        case name: {
            const HubCheck state = HubTablePresenter::check(n->removalIDs.size(), n->chosen);
            if (role == CheckRole) return static_cast<int>(state);
            if (role == Qt::CheckStateRole) {
                // Without a value here Qt draws no checkbox. CheckRole still reports the hidden
                // state, by which HubNameDelegate picks its way of painting.
                if (state == HubCheck::hidden) return {};
                return state == HubCheck::on ? Qt::Checked
                                             : (state == HubCheck::mixed ? Qt::PartiallyChecked : Qt::Unchecked);
            }
            if (role == Qt::AccessibleTextRole && state != HubCheck::hidden)
                return qtext(HubTablePresenter::includeName(r));
            if (role == Qt::AccessibleDescriptionRole) return HubNameCell::data(r, Qt::ToolTipRole);
            return HubNameCell::data(r, role);
        }
        // The relative text is worked out from the clock at each request, so it follows the time
        // whenever the cell is painted again.
        case date: {
            if (!r.date) return {};
            const auto useDate = page_ ? page_->useDate : HubPage::UseDate::used;
            if (role == Qt::DisplayRole)
                return qtext(HubTablePresenter::relativeDate(*r.date, context_.services.environment().clock->now()));
            if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                return qtext(HubTablePresenter::dateTooltip(r, useDate));
            if (role == Qt::ForegroundRole) return QApplication::palette().brush(QPalette::PlaceholderText);
            return {};
        }
        case safety:
            if (!r.safety) return {};
            if (role == SafetyRole) return static_cast<int>(*r.safety);
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return qtext(std::string(SafetyLabel{*r.safety}.title()));
            return {};
        case size:
            // A folder the scan couldn't read has no size worth showing.
            if (role == Qt::DisplayRole)
                return r.unreadable ? QCoreApplication::translate("Hubs", "Unreadable") : qtext(formatBytes(r.bytes));
            if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

// Takes any edit of the check state as a toggle and ignores the value passed. With three removal
// ids and one chosen, 1 < 3 chooses the row; with all three chosen it is left out. No dataChanged
// is emitted here: that comes from refreshChosen, which HubTable runs on hubChosenChanged.
bool HubTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const Node* n = node(index);
    if (!n || role != Qt::CheckStateRole || index.column() != name || n->removalIDs.empty() || !includeEnabled_)
        return false;
    // A mixed checkbox chooses the whole row; an on one leaves it all out.
    const bool chosen = n->chosen < n->removalIDs.size();
    (void)value;
    HubTablePresenter::setChosen(context_, section_, *n->row, chosen);
    return true;
}

Qt::ItemFlags HubTreeModel::flags(const QModelIndex& index) const {
    const Node* n = node(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same conditions as in setData, so a checkbox looks changeable exactly when an edit would
    // be accepted.
    if (index.column() == name && !n->removalIDs.empty() && includeEnabled_) flags |= Qt::ItemIsUserCheckable;
    if (n->children.empty()) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant HubTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole && section == size) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case name:
            return QCoreApplication::translate("Hubs", "Name");
        case date:
            return qtext(HubTablePresenter::dateColumnTitle(page_ ? page_->useDate : HubPage::UseDate::used));
        case safety:
            return QCoreApplication::translate("Hubs", "Safety");
        case size:
            return QCoreApplication::translate("Hubs", "Size");
        default:
            return {};
    }
}

// ---- the view ----

HubTable::HubTable(const HubPageContext& context, SidebarItem section, QWidget* parent)
    : QTreeView(parent), context_(context), section_(section), table_(new HubTreeModel(context, section, this)) {
    setObjectName(QStringLiteral("hubTable"));
    // Set before the header is configured, since its sections exist only once there is a model
    // with columns.
    setModel(table_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each row's height comes from its own size hint instead of the first row's.
    setUniformRowHeights(false);
    // A double click runs the page's primary action, connected below, and should not open or close
    // the row as well.
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMinimumHeight(160);
    setItemDelegateForColumn(HubTreeModel::name, new HubNameDelegate(this));
    setItemDelegateForColumn(HubTreeModel::safety, new HubSafetyDelegate(this));
    // The title's length is passed along because the characters aren't taken to end in a null.
    setAccessibleName(QString::fromUtf8(title(section).data(), static_cast<int>(title(section).size())));

    QHeaderView* head = header();
    // The name column takes the spare width, so the last column has to keep its own.
    head->setStretchLastSection(false);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(false);
    head->setMinimumSectionSize(70);
    head->setSectionResizeMode(HubTreeModel::name, QHeaderView::Stretch);
    for (int column : {int(HubTreeModel::date), int(HubTreeModel::safety), int(HubTreeModel::size)})
        head->setSectionResizeMode(column, QHeaderView::Interactive);
    head->resizeSection(HubTreeModel::date, 115);
    head->resizeSection(HubTreeModel::safety, 140);
    head->resizeSection(HubTreeModel::size, 90);
    connect(head, &QHeaderView::sectionClicked, this, &HubTable::headerClicked);

    // Expansion is noted by row id, so it carries over a model reset, which invalidates the
    // indexes. Signals raised by applyExpansion are skipped, or default states would be noted as
    // the user's choice.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const HubRow* row = table_->row(index); row && !applying_)
            HubTablePresenter::noteExpansion(table_->depth(index), row->id, true, toggled_);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const HubRow* row = table_->row(index); row && !applying_)
            HubTablePresenter::noteExpansion(table_->depth(index), row->id, false, toggled_);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const auto& page = table_->page();
        if (!page || !table_->row(index)) return;
        HubTablePresenter::primaryAction(context_, section_, *page, selectedIDs());
    });
    connect(this, &QWidget::customContextMenuRequested, this, &HubTable::openMenuAt);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &HubTable::storeSelection);

    connect(&context_.hubs, &HubsFeature::hubChosenChanged, this, [this] { table_->refreshChosen(); });
    connect(&context_.hubs, &HubsFeature::hubSelectionChanged, this, &HubTable::applySelection);
    connect(&context_.scan, &ScanFeature::activityChanged, this, [this] { table_->refreshEnabled(); });
}

// A reset drops expansion and selection, so both are restored from toggled_ and the hubs feature.
// The flag must be down again before applySelection, which returns at once while it is set.
void HubTable::setPage(std::shared_ptr<const HubPage> page) {
    applying_ = true;
    table_->setPage(std::move(page));
    applying_ = false;
    applyExpansion();
    applySelection();
}

// Walks the tree level by level and sets each row that has children. Rows inside collapsed parents
// are visited too, so they have the right state when the parent opens.
void HubTable::applyExpansion() {
    applying_ = true;
    std::vector<QModelIndex> parents;
    for (int i = 0; i < table_->rowCount(); ++i) parents.push_back(table_->index(i, 0));
    for (std::size_t k = 0; k < parents.size(); ++k) {
        // A copy, because the push_back below may move the list's storage.
        const QModelIndex index = parents[k];
        const HubRow* row = table_->row(index);
        if (!row || !table_->hasChildren(index)) continue;
        setExpanded(index, HubTablePresenter::isExpanded(table_->depth(index), row->id, toggled_));
        for (int i = 0; i < table_->rowCount(index); ++i) parents.push_back(table_->index(i, 0, index));
    }
    applying_ = false;
}

std::set<std::string> HubTable::selectedIDs() const {
    std::set<std::string> ids;
    for (const QModelIndex& index : selectionModel()->selectedRows(0))
        if (const HubRow* row = table_->row(index)) ids.insert(row->id);
    return ids;
}

// Brings the view's selection in line with the hubs feature's. Stored ids the page lacks are
// passed over but not removed from the store: with {a, b} stored and a alone on the page, a is
// selected and the store keeps both.
void HubTable::applySelection() {
    if (applying_) return;
    const auto& all = context_.hubs.hubSelection();
    const auto found = all.find(section_);
    const std::set<std::string> wanted = found == all.end() ? std::set<std::string>{} : found->second;
    // Equal sets end here, so a signal that changes nothing leaves the view's selection and its
    // current row untouched.
    if (wanted == selectedIDs()) return;
    applying_ = true;
    QItemSelection selection;
    for (const auto& id : wanted) {
        const QModelIndex index = table_->indexOf(id);
        if (index.isValid()) selection.select(index, index.siblingAtColumn(HubTreeModel::columnCount_ - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    applying_ = false;
}

// Writes the user's selection to this section's entry and leaves other sections alone. The flag
// keeps the resulting hubSelectionChanged from coming back through applySelection.
void HubTable::storeSelection() {
    if (applying_) return;
    const auto ids = selectedIDs();
    applying_ = true;
    context_.hubs.mutateHubSelection([&](std::map<SidebarItem, std::set<std::string>>& all) { all[section_] = ids; });
    applying_ = false;
}

void HubTable::headerClicked(int column) {
    HubSortKey::Column key;
    switch (column) {
        case HubTreeModel::name:
            key = HubSortKey::Column::name;
            break;
        case HubTreeModel::date:
            key = HubSortKey::Column::date;
            break;
        case HubTreeModel::size:
            key = HubSortKey::Column::size;
            break;
        default:
            return;  // Safety is not sortable
    }
    auto order = HubTablePresenter::clicked(table_->sortOrder(), key);
    // Read before the order is moved into the model; front() relies on clicked() returning at
    // least one key.
    const bool ascending = order.front().ascending;
    applying_ = true;
    table_->setSortOrder(std::move(order));
    applying_ = false;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    applyExpansion();
    applySelection();
}

// The rows a menu opened at this point acts on: the whole selection if the row under it is
// selected, otherwise that row alone. Empty space gives an empty set, and openMenuAt then shows
// nothing.
std::set<std::string> HubTable::idsAt(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    const HubRow* row = table_->row(index.siblingAtColumn(0));
    if (!row) return {};
    auto selected = selectedIDs();
    if (selected.contains(row->id)) return selected;
    return {row->id};
}

void HubTable::openMenuAt(const QPoint& viewportPoint) {
    if (menu_) menu_->close();
    menu_ = nullptr;
    const auto& page = table_->page();
    if (!page) return;
    const auto ids = idsAt(viewportPoint);
    if (ids.empty()) return;
    const HubMenu spec = HubTablePresenter::menu(context_, section_, *page, ids);
    if (spec.spec.rows.empty()) return;
    QMenu* menu = makeMenu(spec.spec);
    // The menu deletes itself on closing, since popup() returns at once and nothing here waits for
    // it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The number counts the spec's rows and is used as a position among the menu's actions; the
    // bound keeps a larger one from reading past the list.
    if (spec.disabledRow && *spec.disabledRow < static_cast<std::size_t>(menu->actions().size()))
        menu->actions().at(static_cast<qsizetype>(*spec.disabledRow))->setEnabled(false);
    menu_ = menu;
    menu->popup(viewport()->mapToGlobal(viewportPoint));
}

// A plain Space goes to the presenter first. If it declines, or there is no page, the key gets the
// tree's usual handling, as do Space with a modifier and all other keys.
void HubTable::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const auto& page = table_->page();
        if (page && HubTablePresenter::space(context_, section_, *page)) {
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

// ---- the cells ----

HubNameDelegate::HubNameDelegate(QObject* parent) : QStyledItemDelegate(parent), cell_(new HubNameCell(this)) {}

void HubNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(HubTreeModel::CheckRole).toInt() != static_cast<int>(HubCheck::hidden)) {
        cell_->paint(painter, option, index);
        return;
    }
    // No checkbox: the background across the cell, the name where it would be beside one.
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style would draw the name at its usual place as well; without text it paints background
    // and selection only.
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    // Measures where the style puts the text with and without a checkbox. If it starts at 24 with
    // one and at 4 without, the name moves 20 to the right and lines up with rows that have a
    // checkbox.
    QStyleOptionViewItem checkable = option;
    initStyleOption(&checkable, index);
    checkable.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect withCheck = style->subElementRect(QStyle::SE_ItemViewItemText, &checkable, widget);
    checkable.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QRect without = style->subElementRect(QStyle::SE_ItemViewItemText, &checkable, widget);
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(option.rect.left() + std::max(0, withCheck.left() - without.left()));
    // The base drawing has already shown the focus over the full cell; a second frame round the
    // narrower part would appear inside it.
    shifted.state &= ~QStyle::State_HasFocus;
    // The cell paints its own background too: only over the shifted part, which is already painted.
    cell_->paint(painter, shifted, index);
}

QSize HubNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return cell_->sizeHint(option, index);
}

// The style paints the cell without text, because the model's display text is the safety title and
// would show beneath the label. A row without a safety value keeps just that background.
void HubSafetyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    const QVariant safety = index.data(HubTreeModel::SafetyRole);
    if (!safety.isValid()) return;
    const bool selected = option.state & QStyle::State_Selected;
    // On a selected row the label's text takes the highlight's text colour, to stay readable on
    // the selection background.
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    paintSafetyLabel(*painter, option.rect.adjusted(4, 0, -4, 0),
                     SafetyLabel{static_cast<rules::Rule::Safety>(safety.toInt())}, option.palette, text);
    painter->restore();
}

}  // namespace app

#include "moc_HubTable.cpp"
