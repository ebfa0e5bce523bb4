#pragma once
// The list form of the scanned tree: a tree view over the document's node table whose rows are the
// nodes below the root, with name, size, share of the parent and what explains the item. Child
// orders are worked out per expanded folder and kept until the document, the size mode or the
// sort order changes. The outline's selection follows the model's and reports the user's own
// choices; changes it makes itself (including Qt's resets and re-sorts) are never reported back.

#include <QAbstractItemModel>
#include <QCollator>
#include <QFileIconProvider>
#include <QMenu>
#include <QMimeDatabase>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/core/MapTools.h"
#include "app/core/ScanDocument.h"
#include "app/map/FileOutlineCells.h"
#include "platform/defaults/UserDefaults.h"

namespace app {

/// The item model: a row per node below the root; the node's number is the index's internal id.
class OutlineModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit OutlineModel(QObject* parent = nullptr);

    /// Stores a document of another revision (dropping every cache but the icons) or a new size
    /// mode (dropping the child orders); true when anything changed and the rows were reset.
    bool update(std::shared_ptr<const ScanDocument> document, node_model::SizeMode mode);
    const std::shared_ptr<const ScanDocument>& document() const { return document_; }
    node_model::SizeMode sizeMode() const { return mode_; }
    OutlineColumn sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }

    /// The node of an index; the root for an invalid one.
    NodeID node(const QModelIndex& index) const;
    /// The index of a node's row (first column); invalid for the root and nodes outside.
    QModelIndex indexOf(NodeID node) const;
    /// The children of a node in the current order (computed once, then cached).
    const std::vector<NodeID>& childList(NodeID node) const;
    /// How many child orders are cached, and how many icons.
    std::size_t cachedOrders() const { return sortedChildren_.size(); }
    std::size_t cachedIcons() const { return icons_.size(); }
    /// The icon of a node under its cache key.
    QIcon icon(NodeID node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Only the name and size columns sort; any other column is ignored.
    void sort(int column, Qt::SortOrder order) override;

private:
    std::shared_ptr<const ScanDocument> document_;
    node_model::SizeMode mode_ = node_model::SizeMode::allocated;
    OutlineColumn sortKey_ = OutlineColumn::size;
    bool ascending_ = false;
    mutable std::unordered_map<std::uint32_t, std::vector<NodeID>> sortedChildren_;
    /// The row of each node within its parent's current order.
    mutable std::unordered_map<std::uint32_t, int> rows_;
    mutable std::unordered_map<std::string, QIcon> icons_;
    mutable QMimeDatabase mimes_;
    QFileIconProvider provider_;
    QCollator collator_;
};

class FileOutline final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(std::optional<NodeID>)> select;
        std::function<void(NodeID)> open;
        std::function<void(NodeID)> quickLook;
        std::function<MenuSpec(NodeID)> menu;
    };

    /// `defaults` keeps the header's state under "SideFileOutline".
    FileOutline(std::optional<platform::UserDefaults> defaults, QWidget* parent = nullptr);
    ~FileOutline() override;

    void setActions(Actions actions) { actions_ = std::move(actions); }
    /// Takes the document, the size mode and the model's selection.
    void update(std::shared_ptr<const ScanDocument> document, node_model::SizeMode mode,
                std::optional<NodeID> selection);
    /// Shows the model's selection: expands its folders, selects its row alone and scrolls to it.
    void applySelection(std::optional<NodeID> node);

    KeyboardOutlineView* view() const { return view_; }
    OutlineModel* outlineModel() const { return model_; }
    /// Sets the name and explanation columns to fit the visible width.
    void fitColumns();
    /// What Space, Return and a double click on a row do.
    void previewSelection();
    void openSelection();
    void openOrPreview(const QModelIndex& clicked);
    /// The menu of the row at a point of the view's viewport; empty outside any row.
    QMenu* menuAt(const QPoint& viewportPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<NodeID> selectedNode() const;
    void selectionChanged();
    void sortChanged(int column, Qt::SortOrder order);
    void saveHeader();
    void restoreHeader();

    KeyboardOutlineView* view_;
    OutlineModel* model_;
    Actions actions_;
    std::optional<platform::UserDefaults> defaults_;
    bool isApplyingSelection_ = false;
    bool restoring_ = false;
};

}  // namespace app
