#pragma once
// The changes table of the What Changed page: the rows of one comparison with the size before,
// the size after and the change, two levels deep and in the page model's order. The groups the
// user collapsed stay collapsed while the table lives, also when new rows with the same keys come.
// A folder row of the current scan offers "Show in Map", "Show in Files" and "Copy Path";
// Return and a double-click show it in the overview. Group and rule rows have no menu.

#include <QStandardItemModel>
#include <QTreeView>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/history/HistoryPage.h"
#include "node-model/NodeTable.h"

namespace app {

class NodeActions;
class ScanFeature;
class SpaceHistoryFeature;

class ChangesTable final : public QTreeView {
    Q_OBJECT

public:
    struct Thresholds {
        std::uint64_t earlier = 0;
        std::uint64_t later = 0;
    };

    /// `actions`: Show in Map, and the menu's Show in Files and Copy Path.
    ChangesTable(SpaceHistoryFeature& history, const ScanFeature& scan, NodeActions& actions,
                 QWidget* parent = nullptr);

    /// Shows the rows, keeping the collapsed groups and selecting the key.
    void setRows(const std::vector<ChangeRow>& rows, Thresholds thresholds,
                 const std::optional<ChangeRowKey>& selection);
    /// Forgets the collapsed groups (a table made anew shows every group expanded).
    void expandEverything();

    /// The row's key at an index of the view.
    std::optional<ChangeRowKey> keyAt(const QModelIndex& index) const;
    /// The view's index of a key, or an invalid one.
    QModelIndex indexOf(const ChangeRowKey& key) const;
    /// The node of the current scan a set of keys stands for: exactly one folder key whose path the
    /// scan holds.
    std::optional<node_model::NodeID> folderNode(const std::vector<ChangeRowKey>& keys) const;
    /// The titles of the menu for the key ("-" for the separator); empty without a menu.
    QStringList menuTitles(const ChangeRowKey& key) const;
    /// Switches to the map, clears the search and selects the node.
    void showInOverview(node_model::NodeID node);

    QStandardItemModel* rowModel() const { return rows_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openMenu(const QPoint& position);
    void activate(const QModelIndex& index);

    SpaceHistoryFeature& history_;
    const ScanFeature& scan_;
    NodeActions& actions_;
    QStandardItemModel* rows_;
    std::unordered_set<ChangeRowKey, ChangeRowKeyHash> closed_;
    /// What the table shows, so that the same rows are not filled in again.
    std::vector<ChangeRow> shownRows_;
    std::pair<std::uint64_t, std::uint64_t> shownThresholds_;
    bool filling_ = false;
};

}  // namespace app
