#pragma once
// The Cleanup History window: the runs of the model's history in a list (newest first, two lines
// each), and the detail of the selected run: its heading and notes, Put Back All or Selected, the
// table of the items it moved with their state (a context menu puts back or shows them in the file
// manager), the totals of an emptied Trash and the tool commands it ran in a popover. It reads the
// model and acts only through its operations.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/history/CleanupHistoryPresenter.h"

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace app {

class CleanupFeature;
class FeatureServices;
class ItemSheetFeature;
class PopoverButton;
class ScanFeature;

/// The runs, one row each: the date, then the summary.
class HistoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int summaryRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;
    void setRuns(const std::vector<HistoryRun>& runs);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int rowOf(const std::string& id) const;
    const std::vector<std::string>& ids() const { return ids_; }

private:
    std::vector<std::string> ids_;
    std::vector<HistoryRowText> rows_;
};

/// Draws a run's two lines.
class HistoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/// The items of a run: Item (title and path), Size, Status. Each cell is made from the run's record
/// when the view asks for it, so a run of many items costs only its visible rows.
class HistoryItemsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Shows the items; the same items again (a reload of the same run) keep the rows, and so the
    /// view's selection, and only their data changes.
    void setItems(HistoryItems items);
    const HistoryItems& items() const { return items_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    HistoryItems items_;
};

/// One run's detail.
class HistoryDetail final : public QWidget {
    Q_OBJECT
public:
    /// `cleanup` puts items back through the cleanup flow, which also says whether items are being
    /// moved or a review waits; `services`: the clock of the commands' popover, and showing items.
    HistoryDetail(CleanupFeature& cleanup, const ScanFeature& scan, const FeatureServices& services,
                  QWidget* parent = nullptr);
    /// Shows the run; a new run forgets the selection and the put-back results.
    void showRun(const HistoryRun& run);
    const std::string& runID() const { return runID_; }
    QPushButton* putBackButton() const { return putBack_; }
    QTableView* table() const { return table_; }
    PopoverButton* commandsButton() const { return commands_; }
    const HistoryDetailPresentation& presentation() const { return shown_; }
    /// The context menu for the rows (by trash path); the window opens it.
    QMenu* makeContextMenu(const std::set<std::string>& rows, QWidget* parent);
    std::set<std::string> selectedTrashPaths() const;
    /// Redraws the busy state of the button and the texts.
    void refresh();

private:
    void runPutBack(std::vector<cleanup::TrashedItem> items);
    void rebuildCommands();

    CleanupFeature& cleanup_;
    const ScanFeature& scan_;
    const FeatureServices& services_;
    std::string runID_;
    std::shared_ptr<const HistoryRun> run_;
    std::optional<std::vector<cleanup::PutBack::Result>> results_;
    HistoryDetailPresentation shown_;
    QLabel* title_;
    QLabel* still_;
    QLabel* stopped_;
    QLabel* interrupted_;
    QLabel* results_Line_;
    PopoverButton* commands_;
    QWidget* commandsContent_ = nullptr;
    QPushButton* putBack_;
    QStackedWidget* body_;
    QTableView* table_;
    HistoryItemsModel* items_;
    QWidget* totals_;
    QVBoxLayout* totalsLayout_;
};

class CleanupHistoryView final : public QWidget {
    Q_OBJECT
public:
    /// `services`: what the run's detail takes to show items.
    CleanupHistoryView(CleanupFeature& cleanup, const ScanFeature& scan, const ItemSheetFeature& itemSheet,
                       const FeatureServices& services, QWidget* parent = nullptr);
    QListView* list() const { return list_; }
    HistoryDetail* detail() const { return detail_; }
    const std::optional<std::string>& selectedRun() const { return selected_; }
    void selectRun(const std::optional<std::string>& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void historyChanged();
    void showSelected();

    CleanupFeature& cleanup_;
    QSplitter* splitter_;
    QListView* list_;
    HistoryListModel* runs_;
    QStackedWidget* detailStack_;
    HistoryDetail* detail_;
    QWidget* noSelection_;
    std::optional<std::string> selected_;
};

}  // namespace app
