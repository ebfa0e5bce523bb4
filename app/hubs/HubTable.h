#pragma once
// The table of a hub page: its rows as a tree of at most three levels in four columns (Name with
// the include checkbox, the date, Safety, Size), sortable by Name, date and Size with the top rows
// kept in place; the selection is the model's; Space, a double click and the row menu act on the
// selected rows.

#include <QAbstractItemModel>
#include <QCollator>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/SidebarItem.h"
#include "app/hubs/HubViewPresenter.h"

namespace app {

class HubNameCell;
class HubsFeature;
class ScanFeature;

/// A hub page's rows as a tree model. Every row's removable descendants are collected once per
/// page, and their chosen count once per change of the chosen set, so a checkbox is a look-up.
class HubTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { name, date, safety, size, columnCount_ };
    enum Role { RowIDRole = Qt::UserRole + 60, SafetyRole, DepthRole, CheckRole };

    /// The context's chosen rows, the clock of the dates, and whether the include checkboxes work
    /// and choosing rows.
    HubTreeModel(const HubPageContext& context, SidebarItem section, QObject* parent = nullptr);

    /// Shows a page (a reset); the sort order is kept.
    void setPage(std::shared_ptr<const HubPage> page);
    const std::shared_ptr<const HubPage>& page() const { return page_; }
    void setSortOrder(std::vector<HubSortKey> order);
    const std::vector<HubSortKey>& sortOrder() const { return sortOrder_; }
    /// Recounts the chosen rows and repaints the checkboxes.
    void refreshChosen();
    /// Repaints the checkboxes' enabled state.
    void refreshEnabled();

    const HubRow* row(const QModelIndex& index) const;
    int depth(const QModelIndex& index) const;
    HubCheck check(const QModelIndex& index) const;
    /// The index of the row with the id in column 0, invalid when none is shown.
    QModelIndex indexOf(const std::string& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Node {
        const HubRow* row = nullptr;
        int parent = -1;
        int position = 0;
        int depth = 0;
        std::vector<int> children;
        std::vector<const std::string*> removalIDs;
        std::size_t chosen = 0;
    };
    void add(const HubRow& row, int parent, int depth, std::vector<int>& siblings);
    void sortChildren();
    bool before(int a, int b) const;
    QModelIndex indexOfNode(int node, int column) const;
    const Node* node(const QModelIndex& index) const;

    HubPageContext context_;
    SidebarItem section_;
    std::shared_ptr<const HubPage> page_;
    std::vector<Node> nodes_;
    std::vector<int> top_;
    std::vector<QCollatorSortKey> nameKeys_;
    std::vector<HubSortKey> sortOrder_;
    QCollator collator_;
    bool includeEnabled_ = true;
};

/// The tree view of a hub page's rows.
class HubTable final : public QTreeView {
    Q_OBJECT
public:
    /// The context: the hubs' selection, Space, the double-click and the row menu's actions, and the
    /// rows' checkboxes and dates.
    HubTable(const HubPageContext& context, SidebarItem section, QWidget* parent = nullptr);

    void setPage(std::shared_ptr<const HubPage> page);
    HubTreeModel* tableModel() const { return table_; }
    const std::set<std::string>& toggled() const { return toggled_; }
    /// The ids the menu at a point of the viewport acts on: the selection when the row there is
    /// selected, else that row alone; none outside the rows.
    std::set<std::string> idsAt(const QPoint& viewportPoint) const;
    /// The menu open now (none when closed).
    QMenu* openMenu() const { return menu_; }
    /// Opens the row menu at a point of the viewport.
    void openMenuAt(const QPoint& viewportPoint);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyExpansion();
    void applySelection();
    void storeSelection();
    std::set<std::string> selectedIDs() const;
    void headerClicked(int column);

    HubPageContext context_;
    SidebarItem section_;
    HubTreeModel* table_;
    std::set<std::string> toggled_;
    bool applying_ = false;
    QPointer<QMenu> menu_;
};

/// The Name column: the include checkbox (a hidden one only keeps the names aligned), then the
/// name cell of the shared hub controls.
class HubNameDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HubNameDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    HubNameCell* cell_;
};

/// The Safety column: the safety label.
class HubSafetyDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace app
