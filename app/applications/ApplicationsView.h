#pragma once
// The Applications page: a header that sums the list up, the installed or left-behind table (or
// the search, or an empty state), and a bar with "Refresh" and the main button (Ctrl+Return). The
// page keeps only each table's sort order; everything else is read from the model, and the
// tables' selections are written into the page. Also the size cell (`SizeText`) and a file's icon
// (`FileIcon`) that the cards and the uninstall sheet share.

#include <QAbstractTableModel>
#include <QLabel>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/applications/ApplicationsCommands.h"
#include "app/applications/ApplicationsPresenter.h"

class QPushButton;
class QProgressBar;
class QStackedWidget;
class QTableView;
class QMenu;

namespace app {

class ApplicationsFeature;
class CleanupFeature;
class EmptyState;
class FeatureServices;
class MapToolsFeature;
class ScanFeature;

/// A size: right-aligned, monospaced digits; "Measuring…" or an em dash in the secondary colour.
class SizeText final : public QLabel {
    Q_OBJECT
public:
    explicit SizeText(const SizeTextPresentation& size, QWidget* parent = nullptr);
    void setSize(const SizeTextPresentation& size);
};

/// A file's icon: a Flatpak's desktop-entry icon, a bundle's icon file, else the file type's icon.
QIcon pathIcon(const std::string& path);
/// The icon of a path in a square, hidden from accessibility.
class FileIcon final : public QLabel {
    Q_OBJECT
public:
    FileIcon(const std::string& path, int size, QWidget* parent = nullptr);
};

/// One table's rows as cells of text.
class ApplicationsTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        QString detail;  ///< the name's second line
        QString tooltip;
        QString accessible;
        bool secondary = false;
        bool rightAligned = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Row {
        std::string id;
        std::string iconPath;  ///< empty: the "app.dashed" symbol
        std::vector<Cell> cells;
        friend bool operator==(const Row&, const Row&) = default;
    };
    ApplicationsTableModel(std::vector<QString> titles, QObject* parent = nullptr);
    /// Replaces the rows (nothing happens when they are the same, so a selection change keeps the view's state).
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    int rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QString> titles_;
    std::vector<Row> rows_;
};

class ApplicationsView final : public QWidget {
    Q_OBJECT
public:
    /// The page follows the cleanup's and the scan's busy states, which decide whether an uninstall
    /// can begin. `services`: the clock and places of its environment; `commands`: the applications'
    /// operations that take the model.
    ApplicationsView(ApplicationsFeature& applications, const MapToolsFeature& mapTools, const CleanupFeature& cleanup,
                     const ScanFeature& scan, const FeatureServices& services, ApplicationsCommands commands,
                     QWidget* parent = nullptr);

    /// Reads the model and redraws the page.
    void refresh();
    QTableView* installedTable() const { return installed_; }
    QTableView* removedTable() const { return removed_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* refreshButton() const { return refresh_; }
    ApplicationsContent content() const { return shown_; }
    const std::vector<SortDescriptor>& installedSort() const { return installedSort_; }
    /// The context menu opened last (still open or not), for tests.
    QMenu* lastMenu() const { return menu_; }
    /// The time the page is drawn against (the model's clock by default).
    std::function<support::Date()> now;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTableView* makeTable(ApplicationsTableModel* tableModel, const char* name, const QString& accessibleName);
    void refreshTables(const ApplicationsPage& page, node_model::SizeMode mode);
    void writeSelection(bool installed);
    void showMenu(bool installed, const QPoint& position);
    void mainAction();
    void open(bool installed, const std::string& id);

    ApplicationsFeature& applications_;
    const MapToolsFeature& mapTools_;
    const CleanupFeature& cleanup_;
    const ScanFeature& scan_;
    const FeatureServices& services_;
    ApplicationsCommands commands_;
    QWidget* header_;
    QWidget* headerDivider_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* accessNote_;
    QStackedWidget* stack_;
    QWidget* loading_;
    EmptyState* noApps_;
    EmptyState* nothingLeft_;
    QTableView* installed_;
    QTableView* removed_;
    ApplicationsTableModel* installedModel_;
    ApplicationsTableModel* removedModel_;
    QWidget* progress_;
    QLabel* progressText_;
    QPushButton* refresh_;
    QPushButton* main_;
    QMenu* menu_ = nullptr;
    ApplicationsContent shown_ = ApplicationsContent::loading;
    std::vector<SortDescriptor> installedSort_ = ApplicationsPresenter::defaultSort();
    std::vector<SortDescriptor> removedSort_ = ApplicationsPresenter::defaultSort();
    bool writing_ = false;
};

/// Registers the Applications page and the uninstall review sheet with the window's factories.
void registerApplicationsViews();

}  // namespace app
