#pragma once
// The local snapshots page: a header that counts the snapshots, says whether the helper is ready and
// offers "Remove Time Machine Snapshots…" and "Refresh"; the content (listing, failure, the table of
// snapshots or the empty state); the bar with the status and "Delete…"; and the three alerts
// (delete the chosen snapshots, let Time Machine remove its snapshots, the outcome). Everything it
// shows comes from the model and every action goes back to it (SnapshotsPresenter.h).

#include <QAbstractTableModel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/snapshots/SnapshotPage.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace app {

class FeatureServices;
class HelperFeature;
class ScanFeature;
class SnapshotsFeature;

/// The rows of the snapshots table: "Taken", "Made By", "Removed When Space Is Needed".
class SnapshotsTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { taken, madeBy, purgeable, columnTotal };
    using QAbstractTableModel::QAbstractTableModel;

    /// The rows in the table's order (the "Taken" order asked for) with the column's date style.
    void setRows(std::vector<SnapshotRow> rows, Qt::SortOrder order);
    const std::vector<SnapshotRow>& rows() const { return rows_; }
    int rowOf(const std::string& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<SnapshotRow> rows_;
    bool seconds_ = false;
};

class SnapshotsView final : public QWidget {
    Q_OBJECT
public:
    /// `services`: the privileged helper and its signature, which the helper's notice reads.
    SnapshotsView(SnapshotsFeature& snapshots, const ScanFeature& scan, HelperFeature& helper,
                  const FeatureServices& services, QWidget* parent = nullptr);
    ~SnapshotsView() override;

    QTableView* table() const { return table_; }
    SnapshotsTableModel* tableModel() const { return tableModel_; }
    QStackedWidget* content() const { return content_; }
    /// The alert shown now (deletion, thinning or outcome), if any.
    QMessageBox* alert() const { return alert_; }
    bool isRefreshing() const { return isRefreshing_; }
    /// Draws everything from the model's current values.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Alert { none, deletion, thinning, outcome };
    QWidget* makeHeader();
    QWidget* makeBar();
    void refreshHeader();
    void refreshContent();
    void refreshBar();
    void refreshAlert();
    void openAlert(Alert kind);
    void writeSelection();
    void readSelection();
    void showContextMenu(const QPoint& position);
    void pressRefresh();
    void listAgain();

    SnapshotsFeature& snapshots_;
    const ScanFeature& scan_;
    HelperFeature& helper_;
    const FeatureServices& services_;
    std::vector<SnapshotRow> rows_;
    std::vector<SnapshotRow> tableRows_;  ///< the rows the table was last given, in the page's order
    bool isRefreshing_ = false;
    bool syncing_ = false;
    bool listingOnAppearance_ = false;
    Qt::SortOrder order_ = Qt::DescendingOrder;
    Qt::SortOrder orderShown_ = Qt::DescendingOrder;

    QLabel* title_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeSymbol_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* noticeButton_ = nullptr;
    QWidget* setupError_ = nullptr;
    QLabel* setupErrorText_ = nullptr;
    QPushButton* thin_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QProgressBar* refreshing_ = nullptr;

    QStackedWidget* content_ = nullptr;
    QWidget* listing_ = nullptr;
    QWidget* failure_ = nullptr;
    QWidget* empty_ = nullptr;
    QTableView* table_ = nullptr;
    SnapshotsTableModel* tableModel_ = nullptr;

    QProgressBar* barBusy_ = nullptr;
    QLabel* barSymbol_ = nullptr;
    QLabel* barText_ = nullptr;
    QPushButton* delete_ = nullptr;

    QPointer<QMessageBox> alert_;
    Alert alertKind_ = Alert::none;
};

/// Registers the page for the Local Snapshots section.
void registerSnapshotsPage();

}  // namespace app
