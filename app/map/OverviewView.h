#pragma once
// The Map page: the access banner, the highlight and tray bars, and the main area (the empty state,
// the loading state, the search results, the list or the disk map), each chosen from the model's
// state on every refresh. Beside it: the scan progress the inspector column shows during a scan,
// the toolbar's search field, and `registerMapPage`, which plugs them into the main window.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/map/MapPagePresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "visualizer/DiskMapView.h"

namespace app {

class FeatureServices;
class MapToolsFeature;
class NodeActions;
class ScanFeature;
class SettingsFeature;

class EmptyState;
class FileOutline;
class MapPane;
class SearchResultsView;

/// Hosts a view so that its size never drives the page's layout: 600 by 500 when nothing else is
/// offered, and it takes whatever it is given.
class SizelessHost final : public QWidget {
    Q_OBJECT
public:
    SizelessHost(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    QSize sizeHint() const override { return {600, 500}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    QWidget* content_;
};

/// The banner about folders the scan could not read.
class AccessBanner final : public QWidget {
    Q_OBJECT
public:
    AccessBanner(const ScanFeature& scan, SettingsFeature& settings, QWidget* parent = nullptr);
    void refresh();
    QLabel* textLabel() const { return text_; }
    QPushButton* allowAccess() const { return allow_; }
    QPushButton* showFolders() const { return show_; }

private:
    const ScanFeature& scan_;
    SettingsFeature& settings_;
    QLabel* text_;
    QPushButton* allow_;
    QPushButton* show_;
};

/// How much is lit up, "Clear" and "Review Safe Items…".
class HighlightBar final : public QWidget {
    Q_OBJECT
public:
    HighlightBar(MapToolsFeature& mapTools, QWidget* parent = nullptr);
    void refresh();
    QLabel* summary() const { return summary_; }
    QLabel* safeLine() const { return safe_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* reviewButton() const { return review_; }

private:
    MapToolsFeature& mapTools_;
    QLabel* summary_;
    QLabel* safe_;
    QPushButton* clear_;
    QPushButton* review_;
};

/// What the cleanup tray holds, "Empty Tray" and "Review…".
class TrayBar final : public QWidget {
    Q_OBJECT
public:
    TrayBar(const ScanFeature& scan, MapToolsFeature& mapTools, QWidget* parent = nullptr);
    void refresh();
    QLabel* line() const { return line_; }
    QPushButton* emptyButton() const { return empty_; }
    QPushButton* reviewButton() const { return review_; }

private:
    const ScanFeature& scan_;
    MapToolsFeature& mapTools_;
    QLabel* line_;
    QPushButton* empty_;
    QPushButton* review_;
};

/// The progress of a running scan (the inspector column shows it on the Map page).
class ScanProgressView final : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressView(ScanFeature& scan, QWidget* parent = nullptr);
    void refresh();
    QProgressBar* indicator() const { return indicator_; }
    QLabel* caption() const { return caption_; }
    QLabel* countLine() const { return count_; }
    QPushButton* stopButton() const { return stop_; }

private:
    ScanFeature& scan_;
    QProgressBar* indicator_;
    QLabel* caption_;
    QLabel* count_;
    QPushButton* stop_;
    QTimer refreshTimer_;
};

/// The toolbar's "Search names" field, bound to the model's search text and search focus.
class SearchField final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(MapToolsFeature& mapTools, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    /// Down moves to the first result of the search shown in its window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void writeFocus(bool focused);
    MapToolsFeature& mapTools_;
};

class OverviewView final : public QWidget {
    Q_OBJECT
public:
    /// `nodes` gives the items' menus, `services` the places; the list keeps its header's state in
    /// `outlineDefaults`.
    OverviewView(ScanFeature& scan, MapToolsFeature& mapTools, SettingsFeature& settings, NodeActions& nodes,
                 const FeatureServices& services, std::optional<platform::UserDefaults> outlineDefaults,
                 QWidget* parent = nullptr);
    ~OverviewView() override;

    MapPane* mapPane() const { return mapPane_; }
    visualizer::DiskMapView* map() const;
    FileOutline* outline() const { return outline_; }
    SearchResultsView* searchResults() const { return results_; }
    EmptyState* emptyState() const { return empty_; }
    AccessBanner* banner() const { return banner_; }
    HighlightBar* highlightBar() const { return highlightBar_; }
    TrayBar* trayBar() const { return trayBar_; }
    /// What the main area shows now.
    MapPageArea shownArea() const { return area_; }
    QWidget* areaWidget() const { return stack_->currentWidget(); }

    void refresh();
    void scheduleRefresh();

private:
    ScanFeature& scan_;
    MapToolsFeature& mapTools_;
    SettingsFeature& settings_;
    NodeActions& nodes_;
    const FeatureServices& services_;
    AccessBanner* banner_;
    QWidget* bannerDivider_;
    HighlightBar* highlightBar_;
    QWidget* highlightDivider_;
    TrayBar* trayBar_;
    QWidget* trayDivider_;
    QStackedWidget* stack_;
    EmptyState* empty_;
    QWidget* loading_;
    SearchResultsView* results_;
    FileOutline* outline_;
    SizelessHost* listHost_;
    MapPane* mapPane_;
    SizelessHost* mapHost_;
    MapPageArea area_ = MapPageArea::empty;
    QTimer refreshTimer_;
};

/// Plugs the Map page's pieces into the main window: the scan progress of the inspector column,
/// the sidebar's highlight section and the page's search field.
void registerMapPage();

}  // namespace app
