/*
 * Shows a scanned file tree as an outline with four columns, which can be sorted and which reports
 * the user's choices through the callbacks in actions_. The model reads the shared ScanDocument
 * and sorts a folder's children only when they are first asked for; it keeps the sorted list and
 * each child's row until the document, size mode or order changes. The widget passes document,
 * mode and selection down to the model and view, and header clicks, selection changes and key
 * presses back up. Two flags tell the program's own changes from the user's: isApplyingSelection_
 * keeps a selection from being reported back, and restoring_ keeps header changes from being saved
 * or sorted on.
 */
#include "app/map/FileOutline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/FormKit.h"
#include "app/core/Labels.h"
#include "app/core/NodeMenu.h"
#include "app/core/NodePaint.h"
#include "app/map/MapPagePresenter.h"

namespace app {
namespace {

using node_model::NodeFlags;
using node_model::NodeKind;

// The value under this key is the header state as QHeaderView writes it; another key would lose
// the widths saved so far.
constexpr std::string_view headerKey = "SideFileOutline";
/// Qt draws no space between columns; the cells pad themselves.
constexpr int intercellSpacing = 0;

// Returns what follows the last dot, so "photo.tar.GZ" gives "gz". A name with no dot, with its
// only dot in front (".profile") or with a dot at the end gives an empty string. Only A to Z are
// lowered, so the bytes of other UTF-8 letters pass unchanged.
std::string lowerExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

}  // namespace

// ---- OutlineModel ----

OutlineModel::OutlineModel(QObject* parent) : QAbstractItemModel(parent) {
    // The "C" locale of a bare environment collates by bytes; names sort as a person reads them.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    collator_ = QCollator(locale);
    // Digits compare as numbers, so "file2" comes before "file10".
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

// Returns true when the model was reset, which also drops the view's selection and expanded rows.
// Documents are compared by revision and not by pointer, so another object with the same revision
// changes nothing and the one already held stays.
bool OutlineModel::update(std::shared_ptr<const ScanDocument> document, node_model::SizeMode mode) {
    bool changed = false;
    // The first test is true when just one of the two is null; two nulls count as no change, and
    // the revisions are read only when both exist.
    const bool newDocument = !document_ != !document || (document && document_->revision != document->revision);
    if (newDocument) {
        document_ = std::move(document);
        changed = true;
    }
    if (mode != mode_) {
        mode_ = mode;
        changed = true;
    }
    if (!changed) return false;
    beginResetModel();
    // Both caches must be emptied together. With only rows_ cleared, childList would return its
    // kept list without filling rows_ again, and indexOf would find no row.
    sortedChildren_.clear();
    rows_.clear();
    endResetModel();
    return true;
}

// The internal id of an index is the node's number, so all columns of a row lead to the same node.
// The invalid index stands for the root, which has no row of its own.
NodeID OutlineModel::node(const QModelIndex& index) const {
    if (!index.isValid()) return NodeID::root;
    return NodeID{static_cast<std::uint32_t>(index.internalId())};
}

// Sorts on the first request and then answers from the cache, filling rows_ on the way; indexOf
// relies on that side effect. A node that is not a directory gets an empty list. The reference is
// good only until update or sort clears the cache.
const std::vector<NodeID>& OutlineModel::childList(NodeID node) const {
    static const std::vector<NodeID> none;
    if (auto found = sortedChildren_.find(node.value); found != sortedChildren_.end()) return found->second;
    if (!document_ || node.value >= document_->scan.tree.count()) return none;
    const auto& tree = document_->scan.tree;
    std::vector<NodeID> list;
    if (tree.kind(node) == NodeKind::directory) {
        if (sortKey_ == OutlineColumn::name) {
            const auto children = tree.children(node);
            // The collation key is made once per child, as building it inside the comparison would
            // repeat the work many times in a large folder. The sort is stable, so names the
            // collator holds equal, such as "A" and "a", keep the tree's order before any
            // reversal.
            std::vector<std::pair<QCollatorSortKey, NodeID>> keyed;
            keyed.reserve(static_cast<std::size_t>(children.size()));
            for (NodeID child : children)
                keyed.emplace_back(collator_.sortKey(QString::fromStdString(tree.name(child))), child);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
            list.reserve(keyed.size());
            for (auto& entry : keyed) list.push_back(entry.second);
        } else {
            // Every key other than name orders by size in the current mode.
            list = tree.sortedChildren(node, mode_);
        }
        // Names were built ascending, while sizes are taken to come largest first, so the two need
        // reversing in opposite cases: name descending gives true != false and is reversed; size
        // descending gives false != false and stays.
        if ((sortKey_ == OutlineColumn::name) != ascending_) std::reverse(list.begin(), list.end());
    }
    for (std::size_t i = 0; i < list.size(); ++i) rows_[list[i].value] = static_cast<int>(i);
    return sortedChildren_.emplace(node.value, std::move(list)).first->second;
}

// Gives the index in column 0, or an invalid one for the root, for a number outside the tree and
// when there is no document. If the row is not known yet, sorting the parent's children through
// childList makes it known.
QModelIndex OutlineModel::indexOf(NodeID node) const {
    if (!document_ || node == NodeID::root || node.value >= document_->scan.tree.count()) return {};
    auto row = rows_.find(node.value);
    if (row == rows_.end()) {
        childList(document_->scan.tree.parent(node).value_or(NodeID::root));
        row = rows_.find(node.value);
        if (row == rows_.end()) return {};
    }
    return createIndex(row->second, 0, static_cast<quintptr>(node.value));
}

// An invalid parent means the root's children, which are the top rows of the outline.
QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 4) return {};
    const auto& list = childList(node(parent));
    if (static_cast<std::size_t>(row) >= list.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(list[static_cast<std::size_t>(row)].value));
}

// Children of the root report no parent, since the root is not shown; returning an index for it
// would put a row in the tree that the view never got.
QModelIndex OutlineModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !document_) return {};
    const auto parentNode = document_->scan.tree.parent(node(child));
    if (!parentNode || *parentNode == NodeID::root) return {};
    return indexOf(*parentNode);
}

// Counts straight from the tree without sorting, so hasChildren stays cheap for folders that are
// never expanded. Only column 0 has children, as Qt's tree views expect; an invalid parent has
// column -1 and passes the test.
int OutlineModel::rowCount(const QModelIndex& parent) const {
    if (!document_ || parent.column() > 0) return 0;
    const NodeID n = node(parent);
    const auto& tree = document_->scan.tree;
    if (n.value >= tree.count() || tree.kind(n) != NodeKind::directory) return 0;
    return static_cast<int>(tree.children(n).size());
}

int OutlineModel::columnCount(const QModelIndex&) const {
    return 4;
}

bool OutlineModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

// Icons are kept by a key that says what decides the look: "photo.JPG" shares "file.jpg" with
// every other such file, while an "app" folder is keyed by its whole path because each may have
// its own icon. The order of the tests matters, as "app" must be caught before the package
// extensions. The cache outlasts a change of document. Needs document_ to be set; data checks that
// first.
QIcon OutlineModel::icon(NodeID node) const {
    const auto& tree = document_->scan.tree;
    const auto name = tree.name(node);
    const auto ext = lowerExtension(name);
    const auto kind = tree.kind(node);
    std::string key;
    if (kind == NodeKind::directory && ext == "app")
        key = "app." + tree.path(node);
    else if (kind == NodeKind::directory && !ext.empty() && isPackageExtension(ext))
        key = "dir." + ext;
    else if (kind == NodeKind::directory)
        key = "folder";
    else if (kind == NodeKind::symlink)
        key = "symlink";
    else
        key = "file." + ext;
    if (auto found = icons_.find(key); found != icons_.end()) return found->second;
    QIcon icon;
    if (key.starts_with("app.")) {
        icon = provider_.icon(QFileInfo(QString::fromStdString(tree.path(node))));
        if (icon.isNull()) icon = provider_.icon(QFileIconProvider::Folder);
    } else if (key.starts_with("dir.")) {
        // The made-up name "x." plus the extension, matched by extension alone, finds the type
        // without reading anything from the disk.
        const auto mime = mimes_.mimeTypeForFile(QStringLiteral("x.") + qtext(ext), QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), provider_.icon(QFileIconProvider::Folder)));
        // The default type means the extension is unknown; its icon is one for files, so a folder
        // gets the folder icon instead.
        if (mime.isDefault()) icon = provider_.icon(QFileIconProvider::Folder);
    } else if (key == "folder") {
        icon = provider_.icon(QFileIconProvider::Folder);
    } else if (key == "symlink") {
        icon = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"), provider_.icon(QFileIconProvider::File));
    } else {
        const auto mime =
            ext.empty() ? mimes_.mimeTypeForName(QStringLiteral("application/octet-stream"))
                        : mimes_.mimeTypeForFile(QStringLiteral("x.") + qtext(ext), QMimeDatabase::MatchExtension);
        // Falls back in steps when the icon theme lacks an icon: the exact type, then its general
        // kind, then the plain file icon.
        icon = QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), provider_.icon(QFileIconProvider::File)));
    }
    return icons_.emplace(std::move(key), icon).first->second;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !document_) return {};
    const NodeID n = node(index);
    const auto& tree = document_->scan.tree;
    if (n.value >= tree.count()) return {};
    const auto column = static_cast<OutlineColumn>(index.column());
    switch (column) {
        case OutlineColumn::name:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return qtext(tree.name(n));
            if (role == Qt::DecorationRole) return icon(n);
            // Names of folders that were not entered or could not be read are greyed; for the
            // others the empty answer leaves the view's own colour.
            if (role == Qt::ForegroundRole) {
                const auto flags = tree.flags(n);
                if (flags.contains(NodeFlags::notEntered) || flags.contains(NodeFlags::unreadable))
                    return QPalette().brush(QPalette::PlaceholderText);
            }
            return {};
        case OutlineColumn::size:
            if (role == Qt::DisplayRole) return qtext(formatBytes(tree.size(n, mode_)));
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case OutlineColumn::share: {
            const double share = shareOfParent(tree, n, mode_);
            // The bare number goes out under shareRole alone. DisplayRole gets nothing, so the
            // cell has no text of its own; the tooltip and screen readers get the formatted share.
            if (role == shareRole) return share;
            if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return qtext(formatShare(share));
            if (role == Qt::AccessibleDescriptionRole) return QCoreApplication::translate("Map", "Share of its folder");
            return {};
        }
        case OutlineColumn::explanation: {
            // Views ask for many roles per cell; turning the others away first avoids working out
            // the explanation for nothing.
            if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole) return {};
            const auto explanation = outlineExplanation(*document_, n);
            if (role == Qt::ForegroundRole)
                return explanation.emphasised ? QVariant() : QVariant(QPalette().brush(QPalette::PlaceholderText));
            return qtext(explanation.text);
        }
    }
    return {};
}

QVariant OutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= 4) return {};
    const auto column = static_cast<OutlineColumn>(section);
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(title(column));
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(spec(column).headerAlignment);
    return {};
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Reorders by a layout change and not a reset, so the view keeps its selection and expanded rows,
// which it holds as persistent indexes. Columns without a firstOrder do not sort.
void OutlineModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= 4) return;
    const auto key = static_cast<OutlineColumn>(column);
    if (!spec(key).firstOrder) return;
    const bool ascending = order == Qt::AscendingOrder;
    if (key == sortKey_ && ascending == ascending_ && !sortedChildren_.empty()) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const auto persistent = persistentIndexList();
    std::vector<NodeID> nodes;
    nodes.reserve(static_cast<std::size_t>(persistent.size()));
    // The nodes are noted first because a node stays the same through the sort while its row does
    // not.
    for (const auto& index : persistent) nodes.push_back(node(index));
    sortKey_ = key;
    ascending_ = ascending;
    // Must come before the indexOf calls below, which would otherwise answer with rows of the
    // former order.
    sortedChildren_.clear();
    rows_.clear();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const auto found = indexOf(nodes[static_cast<std::size_t>(i)]);
        // indexOf answers for column 0, so the index is made again with the column it had.
        moved.push_back(found.isValid() ? createIndex(found.row(), persistent[i].column(), found.internalId())
                                        : QModelIndex());
    }
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- FileOutline ----

FileOutline::FileOutline(std::optional<platform::UserDefaults> defaults, QWidget* parent)
    : QWidget(parent),
      view_(new KeyboardOutlineView(this)),
      model_(new OutlineModel(this)),
      defaults_(std::move(defaults)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Comes before the header and selection set-up: the header has no sections to size without a
    // model, and setModel creates the selection model connected below. Setting a model again would
    // replace that selection model and lose the connection.
    view_->setModel(model_);
    view_->setAccessibleName(QCoreApplication::translate("Map", "Items on the disk"));
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setItemDelegateForColumn(static_cast<int>(OutlineColumn::share), new ShareDelegate(view_));
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* header = view_->header();
    // fitColumns shares out the width itself; a stretched last section would work against it.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(spec(OutlineColumn::share).minimumWidth);
    for (auto column : allOutlineColumns) {
        header->setSectionResizeMode(static_cast<int>(column), QHeaderView::Interactive);
        header->resizeSection(static_cast<int>(column), spec(column).initialWidth);
    }
    // sortIndicatorChanged is not connected yet, so this only places the arrow; the model must
    // itself start with size, descending.
    header->setSortIndicator(static_cast<int>(OutlineColumn::size), Qt::DescendingOrder);
    restoreHeader();
    connect(header, &QHeaderView::sortIndicatorChanged, this, &FileOutline::sortChanged);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!restoring_) saveHeader();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileOutline::selectionChanged);
    connect(view_, &QTreeView::doubleClicked, this, &FileOutline::openOrPreview);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QMenu* menu = menuAt(point);
        if (!menu->isEmpty()) menu->exec(view_->viewport()->mapToGlobal(point));
        // menuAt makes a new menu for each request, so it is released here whether or not it was
        // shown.
        menu->deleteLater();
    });
    // The view holds these callbacks; the QPointer becomes null when the outline goes, and a late
    // key press then does nothing.
    QPointer<FileOutline> self(this);
    view_->onSpace = [self] {
        if (self) self->previewSelection();
    };
    view_->onReturn = [self] {
        if (self) self->openSelection();
    };
    // The viewport is watched and not the widget, as it also gets narrower when the vertical
    // scroll bar appears.
    view_->viewport()->installEventFilter(this);
}

FileOutline::~FileOutline() = default;

void FileOutline::restoreHeader() {
    if (!defaults_) return;
    defaults_->reload();
    const auto saved = defaults_->dataValue(headerKey);
    if (!saved) return;
    auto* header = view_->header();
    // Kept so that a saved state that doesn't fit can be undone as a whole.
    const QByteArray before = header->saveState();
    restoring_ = true;
    const bool restored = header->restoreState(QByteArray::fromStdString(*saved));
    // A state is accepted only with four columns, none hidden and each at least one pixel wide.
    // One saved width of 0, for example, brings back all the widths from before.
    bool fits = restored && header->count() == 4;
    for (int i = 0; fits && i < 4; ++i)
        if (header->isSectionHidden(i) || header->sectionSize(i) < 1) fits = false;
    if (!fits) header->restoreState(before);
    // The order always starts by size, largest first; only the widths come back.
    header->setSortIndicator(static_cast<int>(OutlineColumn::size), Qt::DescendingOrder);
    restoring_ = false;
}

// A failed write is passed over, as it costs no more than the remembered header state.
void FileOutline::saveHeader() {
    if (!defaults_) return;
    (void)defaults_->setData(headerKey, view_->header()->saveState().toStdString());
}

// Gives the first selected row, or nothing when no row is selected.
std::optional<NodeID> FileOutline::selectedNode() const {
    const auto rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return model_->node(rows.front());
}

void FileOutline::update(std::shared_ptr<const ScanDocument> document, node_model::SizeMode mode,
                         std::optional<NodeID> selection) {
    {
        // A reset clears the view's selection; that is not the user's choice.
        isApplyingSelection_ = true;
        model_->update(std::move(document), mode);
        isApplyingSelection_ = false;
    }
    // The reset may have dropped the selection, so the caller's value is put in place again, along
    // with the expanded folders that lead to it.
    applySelection(selection);
}

// Selects a node without calling actions_.select. When it is already selected nothing happens, so
// the view doesn't scroll away from where the user is. No node, or the root, clears the selection;
// a number outside the tree leaves it as it is.
void FileOutline::applySelection(std::optional<NodeID> node) {
    const auto& document = model_->document();
    if (!document) return;
    const auto current = selectedNode();
    if (current == node) return;
    isApplyingSelection_ = true;
    if (!node || *node == NodeID::root || node->value >= document->scan.tree.count()) {
        if (!node || *node == NodeID::root) view_->selectionModel()->clearSelection();
    } else {
        const auto& tree = document->scan.tree;
        std::vector<NodeID> ancestors;
        // Parents are gathered from the node upwards and expanded from the top down: for a/b/c the
        // list is b, a, and a is opened before b.
        for (auto up = tree.parent(*node); up && *up != NodeID::root; up = tree.parent(*up)) ancestors.push_back(*up);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) view_->expand(model_->indexOf(*it));
        const auto index = model_->indexOf(*node);
        if (index.isValid()) {
            view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // Moves the keyboard position to the row; NoUpdate leaves the selection made just
            // above untouched.
            view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            view_->scrollTo(index);
        }
    }
    isApplyingSelection_ = false;
}

// Reports only what the user selects; without the flag, each selection set by the program would
// come back to it as a new choice.
void FileOutline::selectionChanged() {
    if (isApplyingSelection_ || !actions_.select) return;
    actions_.select(selectedNode());
}

// Answers a header click: refuses columns that don't sort, corrects the direction of a first
// click, then sorts the model and keeps the selected node selected.
void FileOutline::sortChanged(int column, Qt::SortOrder order) {
    if (restoring_) return;
    auto* header = view_->header();
    const auto key = column >= 0 && column < 4 ? std::optional(static_cast<OutlineColumn>(column)) : std::nullopt;
    if (!key || !spec(*key).firstOrder) {
        // A column that does not sort: the indicator goes back to the order in force.
        QSignalBlocker blocker(header);
        header->setSortIndicator(static_cast<int>(model_->sortKey()),
                                 model_->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
        header->viewport()->update();
        return;
    }
    // The first click on a column sorts in its own direction.
    if (*key != model_->sortKey() && order != *spec(*key).firstOrder) {
        // If a column's firstOrder is ascending and the header announces descending on the first
        // click, ascending is used and the arrow is turned to match. A further click on that
        // column is taken as announced. The blocker keeps the corrected arrow from calling this
        // method again.
        order = *spec(*key).firstOrder;
        QSignalBlocker blocker(header);
        header->setSortIndicator(column, order);
    }
    const auto selected = selectedNode();
    isApplyingSelection_ = true;
    model_->sort(column, order);
    isApplyingSelection_ = false;
    applySelection(selected);
    // The state saved includes the sort order, but restoreHeader sets that back to size.
    saveHeader();
}

// The size and share columns keep the widths they have; name and explanation are set from what
// fitOutlineColumns makes of the viewport's width. Without a result all widths stay.
void FileOutline::fitColumns() {
    auto* header = view_->header();
    const int size = header->sectionSize(static_cast<int>(OutlineColumn::size));
    const int share = header->sectionSize(static_cast<int>(OutlineColumn::share));
    const auto fit = fitOutlineColumns(view_->viewport()->width(), size, share, intercellSpacing, 4);
    if (!fit) return;
    // Marks the widths as the program's own, so resizing the window doesn't write the settings at
    // every step.
    restoring_ = true;
    header->resizeSection(static_cast<int>(OutlineColumn::name), fit->name);
    header->resizeSection(static_cast<int>(OutlineColumn::explanation), fit->explanation);
    restoring_ = false;
}

// Only looks on: the event goes to the base class, so the viewport still handles its own resize.
bool FileOutline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

void FileOutline::previewSelection() {
    const auto node = selectedNode();
    if (node && actions_.quickLook) actions_.quickLook(*node);
}

// Return opens directories only; on other items it does nothing, unlike a double click, which
// previews them.
void FileOutline::openSelection() {
    const auto node = selectedNode();
    const auto& document = model_->document();
    if (!node || !document || !actions_.open) return;
    if (document->scan.tree.kind(*node) == NodeKind::directory) actions_.open(*node);
}

// Acts on the row that was clicked and not on the selection.
void FileOutline::openOrPreview(const QModelIndex& clicked) {
    const auto& document = model_->document();
    if (!clicked.isValid() || !document) return;
    const NodeID node = model_->node(clicked);
    if (document->scan.tree.kind(node) == NodeKind::directory) {
        if (actions_.open) actions_.open(node);
    } else if (actions_.quickLook) {
        actions_.quickLook(node);
    }
}

// Never returns null: the menu is empty when the point is on no row or no menu callback is set.
// The caller checks for that and disposes of the menu.
QMenu* FileOutline::menuAt(const QPoint& viewportPoint) {
    auto* menu = new QMenu(this);
    const auto index = view_->indexAt(viewportPoint);
    if (index.isValid() && actions_.menu) appendMenuRows(*menu, actions_.menu(model_->node(index)));
    return menu;
}

}  // namespace app

#include "moc_FileOutline.cpp"
