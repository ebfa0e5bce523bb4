#pragma once
// The name search's hits in place of the map or the list: a table of name, folder and size, the
// model's selection both ways, a menu and a primary action per hit, and an overlay while the first
// hits are awaited or when there are none.

#include <QAbstractTableModel>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "app/core/ModelTypes.h"

class QProgressBar;

namespace app {

class FeatureServices;
class MapToolsFeature;
class NodeActions;
class ScanFeature;

class EmptyState;

class SearchResultsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setResults(std::vector<SearchResult> results);
    const std::vector<SearchResult>& results() const { return results_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<SearchResult> results_;
};

class SearchResultsView final : public QWidget {
    Q_OBJECT
public:
    /// `nodes` carries out the hits' menus while the model lives (`services`).
    SearchResultsView(const ScanFeature& scan, MapToolsFeature& mapTools, NodeActions& nodes,
                      const FeatureServices& services, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    SearchResultsModel* resultsModel() const { return results_; }
    /// The overlay: the busy indicator, or the no-results state naming the searched text.
    QProgressBar* busyIndicator() const { return busy_; }
    EmptyState* noResults() const { return none_; }
    /// The node of a row, none outside the rows.
    std::optional<NodeID> nodeAt(int row) const;
    /// The menu of the row (empty outside the rows; the caller owns it).
    QMenu* menuForRow(int row);
    void activate(int row);

    void refresh();
    void scheduleRefresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlay();

    const ScanFeature& scan_;
    MapToolsFeature& mapTools_;
    NodeActions& nodes_;
    const FeatureServices& services_;
    QTableView* table_;
    SearchResultsModel* results_;
    QProgressBar* busy_;
    EmptyState* none_;
    QTimer refreshTimer_;
    bool isApplyingSelection_ = false;
};

}  // namespace app
