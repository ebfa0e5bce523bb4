#pragma once
// The sidebar's "Highlight" section: a checkbox row per highlight option of the current scan, with
// the option's size, a help text that says how much of it is safe, and, for a group with a page of
// its own, a menu that opens that page. Nothing shows without options or during a scan.

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "app/map/MapPagePresenter.h"

class QVBoxLayout;

namespace app {

class MapToolsFeature;
class ScanFeature;

/// One option: a check box, its title beside it (wrapping onto a second line when the column is
/// narrow; a click on it ticks the box), the size at the trailing edge.
class HighlightRow final : public QWidget {
    Q_OBJECT
public:
    HighlightRow(MapToolsFeature& mapTools, HighlightRowState state, QWidget* parent = nullptr);
    QCheckBox* checkBox() const { return check_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* sizeLabel() const { return size_; }
    const HighlightRowState& state() const { return state_; }
    /// The row's context menu (empty for options without a page; the caller owns it).
    QMenu* makeContextMenu();

Q_SIGNALS:
    /// The menu's "Open …" asks for the group's page.
    void showPageRequested(SidebarItem page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MapToolsFeature& mapTools_;
    HighlightRowState state_;
    QCheckBox* check_;
    QLabel* title_;
    QLabel* size_;
};

class HighlightSection final : public QWidget {
    Q_OBJECT
public:
    /// `isOffered` tells which groups' pages are offered; a row asks for one with
    /// `showPageRequested`, which the code that makes the section carries out.
    HighlightSection(const ScanFeature& scan, MapToolsFeature& mapTools, PageFilter isOffered,
                     QWidget* parent = nullptr);
    const std::vector<HighlightRow*>& rows() const { return rows_; }
    QLabel* header() const { return header_; }
    void refresh();
    void scheduleRefresh();

Q_SIGNALS:
    /// A row's menu asked for its group's page.
    void showPageRequested(SidebarItem page);

private:
    const ScanFeature& scan_;
    MapToolsFeature& mapTools_;
    PageFilter isOffered_;
    QLabel* header_;
    QVBoxLayout* list_;
    std::vector<HighlightRow*> rows_;
    std::vector<HighlightRowState> shown_;
    bool hasShown_ = false;
    QTimer refreshTimer_;
};

}  // namespace app
