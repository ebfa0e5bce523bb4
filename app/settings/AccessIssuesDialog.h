#pragma once
// The access issues sheet: the folders the last scan did not read, as two lists ("Couldn't Read"
// and "Skipped on Purpose") with their reasons, a 680 by 480 dialog. The lists are made when the
// sheet is made and kept while it is open; the selection is one node shared by both lists. "Done"
// is the default button and Escape dismisses.

#include <QAbstractTableModel>
#include <QDialog>
#include <optional>
#include <vector>

#include "app/settings/AccessGuidance.h"

class QLabel;
class QPushButton;
class QTabBar;
class QTableView;

namespace app {

class FeatureServices;
class ScanFeature;
class SettingsFeature;

/// The rows of one list: "Folder" (the display path, with it as the tooltip) and "Reason".
class AccessIssuesTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<AccessIssuesView::Row> rows);
    const std::vector<AccessIssuesView::Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<AccessIssuesView::Row> rows_;
};

class AccessIssuesDialog final : public QDialog {
    Q_OBJECT

public:
    /// `services` for the environment's reveal in the file manager.
    AccessIssuesDialog(const FeatureServices& services, SettingsFeature& settings, const ScanFeature& scan,
                       QWidget* parent = nullptr);

    AccessIssuesView::Kind kind() const { return kind_; }
    void setKind(AccessIssuesView::Kind kind);
    std::optional<NodeID> selection() const { return selection_; }
    QTabBar* tabs() const { return tabs_; }
    QTableView* table() const { return table_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* settingsButton() const { return settings_; }

private:
    void showKind();
    void refreshButtons();
    const FeatureServices& services_;
    SettingsFeature& settingsFeature_;
    AccessIssuesView::Kind kind_ = AccessIssuesView::Kind::unreadable;
    std::optional<NodeID> selection_;
    std::vector<AccessIssuesView::Row> unreadable_;
    std::vector<AccessIssuesView::Row> skipped_;
    AccessIssuesTableModel* rows_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLabel* explanation_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace app
