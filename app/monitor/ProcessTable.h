#pragma once
// The System Monitor page's table of apps and processes: a header with the row count and the
// search field, the table itself (sorted by a header click, the selection kept by row id across
// samples, an overlay when it is empty), a row menu and a footnote on what the columns count.

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <map>

#include "app/monitor/SystemMonitorPresenter.h"

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTableView;

namespace app {

/// What the table asks of the rest of the application.
struct ProcessTableActions {
    /// Shows a page of the main window.
    std::function<void(SidebarItem)> showPage;
    /// Puts text on the clipboard.
    std::function<void(const std::string&)> copyToClipboard;
};

/// The rows of the monitor, kept as the table shows them.
class ProcessTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { name, cpu, memory, processes, kind };
    static constexpr int columns = 5;
    enum Role { SubtitleRole = Qt::UserRole + 1, SymbolRole, BundleRole };

    explicit ProcessTableModel(SystemMonitorModel& monitor, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Takes the monitor's rows again (after a sample, a search or a sort).
    void reload();
    const std::vector<ProcessRow>& rows() const { return rows_; }
    /// The row with an id, or -1.
    int rowOf(const std::string& id) const;
    static ProcessSort::Key keyOf(int column);

private:
    SystemMonitorModel& monitor_;
    std::vector<ProcessRow> rows_;
};

/// Draws the name cell: the application's icon, or the row's symbol on a rounded plate, then the
/// title and the second line.
class ProcessNameDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPixmap iconOf(const QString& bundlePath, qreal ratio) const;
    mutable std::map<QString, QPixmap> icons_;
};

class ProcessTable final : public QWidget {
    Q_OBJECT

public:
    ProcessTable(SystemMonitorModel& monitor, ProcessTableActions actions, QWidget* parent = nullptr);
    QTableView* table() const { return table_; }
    ProcessTableModel* model() const { return model_; }
    /// The menu of a row as it would open (filled, not shown); null when no row has the id.
    QMenu* menuFor(const std::string& id);
    /// Reveals the selected row (the primary action).
    void revealSelection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload();
    void showSelection();
    void showSortIndicator();
    void showOverlay();
    void sortByColumn(int column);
    void openMenu(QPoint globalPosition);

    SystemMonitorModel& monitor_;
    ProcessTableActions actions_;
    QLabel* count_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* table_ = nullptr;
    ProcessTableModel* model_ = nullptr;
    QWidget* overlay_ = nullptr;
    QLabel* overlayText_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* footnote_ = nullptr;
    QMenu* menu_ = nullptr;
    bool applying_ = false;
};

}  // namespace app
