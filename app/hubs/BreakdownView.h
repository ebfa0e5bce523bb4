#pragma once
// The System Data, Developer Data and Apple Data pages: a header that says how much the page
// accounts for, then the page's table as an outline (name, safety, size, share of the total) whose
// selection is the model's; the no-scan placeholder while the page has no table of the current
// document. Item rows have a menu and open on the map with Return or a double click.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/hubs/BreakdownPresenter.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace app {

class NoScanView;

/// A breakdown table as a tree model: columns Name, Safety, Size and the share; rows keyed by
/// their `BreakdownRowKey`. Not sortable.
class BreakdownModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { name, safety, size, share, columnCount_ };
    enum Role { DetailRole = Qt::UserRole + 1, ShareRole, SafetyRole, KeyTextRole };

    explicit BreakdownModel(QString shareTitle, QObject* parent = nullptr);

    /// Replaces every row (a reset).
    void setRows(std::vector<BreakdownRow> rows);
    const std::vector<BreakdownRow>& rows() const { return rows_; }
    const BreakdownRow* row(const QModelIndex& index) const;
    /// The index of a key's row in column 0, invalid when no row has it.
    QModelIndex indexOf(const BreakdownRowKey& key) const;
    static std::string keyText(const BreakdownRowKey& key);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Node {
        const BreakdownRow* row = nullptr;
        int parent = -1;   ///< node index, -1 at the top
        int position = 0;  ///< row within the parent
        std::vector<int> children;
    };
    void add(const BreakdownRow& row, int parent, int position, std::vector<int>& siblings);

    QString shareTitle_;
    std::vector<BreakdownRow> rows_;
    std::vector<Node> nodes_;
    std::vector<int> top_;
    std::unordered_map<BreakdownRowKey, int> byKey_;
};

/// Paints a breakdown row's cells: the two-line name, the safety label, the size and the gauge.
class BreakdownDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class BreakdownView final : public QWidget {
    Q_OBJECT
public:
    /// The context: the page's table, its selection, the rows' menu and Return, and the
    /// placeholder's status line and scan root.
    BreakdownView(const HubPageContext& context, SidebarItem section, QWidget* parent = nullptr);

    SidebarItem section() const { return section_; }
    QTreeView* tree() const { return tree_; }
    BreakdownModel* tableModel() const { return table_; }
    NoScanView* noScan() const { return noScan_; }
    QLabel* headline() const { return headline_; }
    QLabel* about() const { return about_; }
    QLabel* unexplainedLine() const { return unexplained_; }
    QLabel* scanRootLabel() const { return scanRoot_; }
    QWidget* accessRow() const { return accessRow_; }
    QPushButton* allowAccessButton() const { return allowAccess_; }
    /// The open row menu, until it closes.
    QMenu* openMenu() const { return menu_; }
    /// Opens the menu of the row at a point of the tree's viewport (none for rows without one).
    void openMenuAt(const QPoint& viewportPoint);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshSelection();
    void storeSelection();

    HubPageContext context_;
    SidebarItem section_;
    QStackedWidget* stack_;
    NoScanView* noScan_;
    QWidget* content_;
    QLabel* headline_;
    QLabel* about_;
    QLabel* unexplained_;
    QWidget* scanRootRow_;
    QLabel* scanRoot_;
    QWidget* accessRow_;
    QPushButton* allowAccess_;
    QTreeView* tree_;
    BreakdownModel* table_;
    QMenu* menu_ = nullptr;
    bool updatingSelection_ = false;
};

}  // namespace app
