/*
 * Shows the folders leading to an item as a flat two-column table, where indentation alone gives
 * the look of a tree. The list's show() fetches the steps for a node through itemPathSteps and
 * hands them to the model, which replaces its rows in one reset. The model answers the view's
 * queries by row number, and the delegate reads the same steps directly to paint the name column.
 * Double click, Return and the context menu turn a row number back into a step and pass it to the
 * item sheet, the map tools or the file manager. Rows above the scanned tree have no node, so they
 * can only be revealed.
 */
#include "app/item-sheet/ItemPathList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/Labels.h"
#include "app/core/MapTools.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetParts.h"
#include "app/map/MapToolsFeature.h"

namespace app {

namespace {

QIcon stepIcon(bool isFolder) {
    return QApplication::style()->standardIcon(isFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

}  // namespace

// The steps and the item change inside one reset because the foreground colour compares them.
// Model indexes obtained before the call are invalid afterwards.
void ItemPathModel::show(std::vector<PathStep> steps, NodeID item) {
    beginResetModel();
    steps_ = std::move(steps);
    item_ = item;
    endResetModel();
}

int ItemPathModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means the view is asking for children of a cell, and a table has none.
    return parent.isValid() ? 0 : static_cast<int>(steps_.size());
}

int ItemPathModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ItemPathModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& step = steps_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return qtext(step.name);
            case Qt::ToolTipRole:
                // The tooltip is the full path, decoded from the file system's bytes in the local
                // encoding, while the cell shows only the display name.
                return QString::fromLocal8Bit(step.id.data(), static_cast<qsizetype>(step.id.size()));
            default:
                return {};
        }
    }
    // Folders above the scan were not measured, so their size cell stays blank rather than showing
    // zero.
    if (role == Qt::DisplayRole) return step.size ? qtext(formatBytes(*step.size)) : QString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Only the item's own size gets the normal text colour. A step without a node compares unequal
    // to any item, so rows above the scan take the secondary tone too.
    if (role == Qt::ForegroundRole)
        return step.node == item_ ? QApplication::palette().color(QPalette::Text)
                                  : toneColor(Tone::secondary, QApplication::palette());
    return {};
}

QVariant ItemPathModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QCoreApplication::translate("ItemSheet", "Name")
                        : QCoreApplication::translate("ItemSheet", "Size");
}

void PathStepDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ItemPathModel*>(index.model());
    // Without an ItemPathModel behind the index there are no steps to read, so the standard
    // painting takes over.
    if (!model || index.column() != 0) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // With text and icon removed, the style draws just the cell's background and selection.
    // Leaving them in would paint the name a second time, under the one drawn below.
    base.text.clear();
    base.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    const auto& step = model->steps()[static_cast<std::size_t>(index.row())];
    // A row at depth 3 starts 4 + 42 = 46 from the cell's left edge. The indent stops growing at
    // depth 16, so deeper rows start at 228.
    QRect area = option.rect.adjusted(4 + pathStepIndent(step.depth), 0, -4, 0);
    const int middle = area.center().y();
    painter->save();
    // The chevron, kept in place but transparent on files.
    if (step.isFolder) {
        QColor tertiary = toneColor(Tone::secondary, option.palette);
        tertiary.setAlphaF(0.6f);
        painter->setPen(QPen(tertiary, 1.6));
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF c(area.left() + 6, middle);
        painter->drawPolyline(QPolygonF({c + QPointF(-3.5, -1.8), c + QPointF(0, 1.8), c + QPointF(3.5, -1.8)}));
    }
    // The chevron's 12 and the gap of 4 are skipped for files as well, so icons and names at one
    // depth line up. At depth 0 the icon starts at 20 and the name at 40.
    area.setLeft(area.left() + 12 + 4);
    stepIcon(step.isFolder).paint(painter, QRect(area.left(), middle - 8, 16, 16));
    area.setLeft(area.left() + 16 + 4);
    const bool selected = option.state & QStyle::State_Selected;
    // Selection decides first, so the name stays readable on the highlight. Otherwise names inside
    // the scan get the text colour and folders above it the secondary tone.
    painter->setPen(selected    ? option.palette.color(QPalette::HighlightedText)
                    : step.node ? option.palette.color(QPalette::Text)
                                : toneColor(Tone::secondary, option.palette));
    // Each setLeft above kept the right edge and narrowed the area, so its width is exactly the
    // room left for the name.
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(qtext(step.name), Qt::ElideMiddle, area.width()));
    painter->restore();
}

ItemPathList::ItemPathList(ItemSheetFeature& itemSheet, MapToolsFeature& mapTools, const FeatureServices& services,
                           VolumeLookup volumes, QWidget* parent)
    : QTableView(parent),
      itemSheet_(itemSheet),
      mapTools_(mapTools),
      services_(services),
      volumes_(std::move(volumes)),
      model_(std::make_unique<ItemPathModel>()) {
    setObjectName(QStringLiteral("itemPathList"));
    // The view does not take ownership of the model; model_ keeps it. The delegate set next
    // belongs to the view as its parent.
    setModel(model_.get());
    setItemDelegateForColumn(0, new PathStepDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    // One stop of the Tab key; the arrow keys move inside.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(1, 90);
    // The 90 matches the fixed size column, which leaves at least 240 for the stretching name
    // column.
    setMinimumWidth(240 + 90);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openStep(index.row()); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The point is in viewport coordinates, which is what indexAt expects and why the menu is
        // placed through the viewport. A click below the last row opens no menu.
        const auto index = indexAt(at);
        if (!index.isValid()) return;
        const int row = index.row();
        QMenu menu(this);
        const auto& step = model_->steps()[static_cast<std::size_t>(row)];
        if (step.node && step.isFolder)
            menu.addAction(QCoreApplication::translate("ItemSheet", "Show Here"), this,
                           [this, node = *step.node] { itemSheet_.showInItemSheet(node); });
        // The actions capture the node or row by value, since a later show() replaces the vector
        // that step refers into.
        menu.addAction(QCoreApplication::translate("ItemSheet", "Show in Files"), this,
                       [this, row] { revealStep(row); });
        menu.exec(viewport()->mapToGlobal(at));
    });
}

void ItemPathList::show(const ScanDocument& document, NodeID node) {
    model_->show(itemPathSteps(node, document, mapTools_.sizeMode(), volumes_), node);
    // The item's own row is selected when the item is new.
    const auto path = document.scan.tree.path(node);
    // The rows must already be replaced here, as the item is the last of the new steps. Items are
    // compared by path, not by node.
    if (shownItem_ != path && model_->rowCount() > 0) selectRow(model_->rowCount() - 1);
    shownItem_ = path;
}

// Follows the same condition and order as the context menu built in the constructor, so the two
// must change together. The row must exist.
QStringList ItemPathList::menuTitles(int row) const {
    const auto& step = model_->steps()[static_cast<std::size_t>(row)];
    QStringList titles;
    if (step.node && step.isFolder) titles << QCoreApplication::translate("ItemSheet", "Show Here");
    titles << QCoreApplication::translate("ItemSheet", "Show in Files");
    return titles;
}

void ItemPathList::openStep(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const auto& step = model_->steps()[static_cast<std::size_t>(row)];
    // Folders above the scan have no node to show, so opening them does nothing.
    if (!step.node) return;
    if (step.isFolder)
        itemSheet_.showInItemSheet(*step.node);
    else
        mapTools_.quickLook(*step.node);
}

void ItemPathList::revealStep(int row) {
    // The reveal function is optional in the environment. This action needs only the path, so it
    // also works for rows above the scan.
    if (row < 0 || row >= model_->rowCount() || !services_.environment().revealInFileManager) return;
    const auto& step = model_->steps()[static_cast<std::size_t>(row)];
    services_.environment().revealInFileManager(fileURL(step.id, step.isFolder));
}

void ItemPathList::keyPressEvent(QKeyEvent* event) {
    // Handled here, Return does not reach the table view. Other keys, and Return without a
    // selection, keep their standard behaviour.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectionModel()->hasSelection()) {
        openStep(selectionModel()->selectedRows().front().row());
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace app

#include "moc_ItemPathList.cpp"
