#pragma once
// Where an item lies: a two-column table ("Name", "Size") with one row per folder from the top of
// its volume down to the item. A delegate draws each name with its indentation, chevron and icon.
// From a row the user shows that folder in the item sheet, shows the row in the file manager, or
// previews a file.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

#include "app/item-sheet/ItemPathSteps.h"

namespace app {

class FeatureServices;
class ItemSheetFeature;
class MapToolsFeature;

class ItemPathModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { stepRole = Qt::UserRole + 1 };
    void show(std::vector<PathStep> steps, NodeID item);
    const std::vector<PathStep>& steps() const { return steps_; }
    NodeID item() const { return item_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<PathStep> steps_;
    NodeID item_;
};

/// Draws a name cell: 14 per level (up to 16 levels), the chevron (transparent on files), the icon
/// and the middle-elided name.
class PathStepDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ItemPathList final : public QTableView {
    Q_OBJECT
public:
    /// `services` for the environment's reveal in the file manager.
    ItemPathList(ItemSheetFeature& itemSheet, MapToolsFeature& mapTools, const FeatureServices& services,
                 VolumeLookup volumes, QWidget* parent = nullptr);
    /// Shows the steps of the node; a new item selects its own row.
    void show(const ScanDocument& document, NodeID node);
    ItemPathModel* steps() const { return model_.get(); }
    /// The actions of the menu for a row: "Show Here" (folders in the scan) and "Show in Files".
    QStringList menuTitles(int row) const;
    /// The primary action on a row: a folder in the scan is shown in the sheet, a file previewed.
    void openStep(int row);
    void revealStep(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ItemSheetFeature& itemSheet_;
    MapToolsFeature& mapTools_;
    const FeatureServices& services_;
    VolumeLookup volumes_;
    std::unique_ptr<ItemPathModel> model_;
    std::optional<std::string> shownItem_;
};

}  // namespace app
