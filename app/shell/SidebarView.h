#pragma once
// The main window's sidebar column: the scan locations (the place being shown selects the Map, the
// others start a scan), the storage gauge of the startup volume, the map's highlight section and
// the Trash bar pinned to the bottom. It keeps no state: every change of the model it reads
// refreshes it.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "app/shell/SidebarRows.h"

class QVBoxLayout;

class QScrollArea;

namespace app {

class AppModel;

/// A round gauge of the used fraction, its percentage in the middle.
class GaugeRing final : public QWidget {
    Q_OBJECT
public:
    explicit GaugeRing(QWidget* parent = nullptr);
    void setValue(double fraction, const QString& text);
    double value() const { return fraction_; }
    QSize sizeHint() const override { return {52, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    QString text_;
};

/// The "Storage" section: the gauge, Total, Used and Available as df counts them, "Reserved by the
/// system" where the file system keeps free blocks back, and the "safe to remove" button.
class DiskGaugeView final : public QWidget {
    Q_OBJECT
public:
    DiskGaugeView(AppModel& model, QWidget* parent = nullptr);
    void refresh();

    GaugeRing* ring() const { return ring_; }
    /// Rows: 0 Total, 1 Used, 2 Available, 3 Reserved by the system.
    QLabel* title(int row) const { return titles_[static_cast<std::size_t>(row)]; }
    QLabel* value(int row) const { return values_[static_cast<std::size_t>(row)]; }
    QPushButton* safeToRemove() const { return safeToRemove_; }

private:
    AppModel& model_;
    GaugeRing* ring_;
    std::vector<QLabel*> titles_;
    std::vector<QLabel*> values_;
    QPushButton* safeToRemove_;
};

/// The Trash line at the bottom of the column, with the cleanup history and "Empty…".
class TrashBar final : public QWidget {
    Q_OBJECT
public:
    TrashBar(AppModel& model, QWidget* parent = nullptr);
    void refresh();

    QLabel* symbol() const { return symbol_; }
    QLabel* summary() const { return summary_; }
    QToolButton* history() const { return history_; }
    QPushButton* empty() const { return empty_; }

Q_SIGNALS:
    void openWindowRequested(const QString& id);

private:
    AppModel& model_;
    QLabel* symbol_;
    QLabel* summary_;
    QToolButton* history_;
    QPushButton* empty_;
};

class SidebarView final : public QWidget {
    Q_OBJECT
public:
    SidebarView(AppModel& model, QWidget* parent = nullptr);

    /// Puts the map's highlight section below the storage section (the sidebar owns it).
    void setHighlightSection(QWidget* section);
    /// Reads the model again.
    void refresh();

    QListWidget* locations() const { return locations_; }
    QPushButton* chooseFolder() const { return chooseFolder_; }
    QWidget* storageSection() const { return storage_; }
    DiskGaugeView* gauge() const { return gauge_; }
    TrashBar* trashBar() const { return trashBar_; }
    const std::vector<LocationRow>& rows() const { return rows_; }

    QSize sizeHint() const override { return {280, 600}; }

Q_SIGNALS:
    /// A window to open: "cleanup-history" from the Trash bar.
    void openWindowRequested(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowClicked(QListWidgetItem* item);
    void fillRow(int index);
    /// Keeps the column at least as wide as its texts need (250 to 360 wide while they fit), so
    /// that no size, button or Trash line is cut where words are longer.
    void fitWidth();

    AppModel& model_;
    std::vector<LocationRow> rows_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    QListWidget* locations_;
    QPushButton* chooseFolder_;
    QWidget* storage_;
    DiskGaugeView* gauge_;
    QWidget* highlight_ = nullptr;
    TrashBar* trashBar_;
};

}  // namespace app
