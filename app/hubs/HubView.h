#pragma once
// A hub page of the main window: the no-scan placeholder, "Sorting what this section holds…" until
// the page of the current document is built, then the page: its header (title, summary, notices,
// the limits on Large & Old Files, the command row), its table or the state in place of rows, and
// the selection bar on pages that offer removal. The page asks for a build whenever what the pages
// are built from changes, and starts its section's tool query when it is shown.

#include <QStackedWidget>
#include <QTimer>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/core/SidebarItem.h"
#include "app/hubs/HubViewPresenter.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace app {

class EmptyState;
class HubBar;
class HubTable;
class HubsFeature;
class LargeFileLimitsPicker;
class NoScanView;

/// The header of a hub page.
class HubHeader final : public QWidget {
    Q_OBJECT
public:
    /// The context: the page's header content, its actions' reviews and the tool queries.
    HubHeader(const HubPageContext& context, SidebarItem section, QWidget* parent = nullptr);

    void setPage(const HubPage& page);
    /// The enabled state of the commands and the refresh group's busy indicator.
    void refreshCommands();

    QLabel* title() const { return title_; }
    QLabel* summary() const { return summary_; }
    QWidget* commandRow() const { return commandRow_; }
    const std::vector<QPushButton*>& actionButtons() const { return buttons_; }
    /// The "Clean Up" menu button of the narrow layout.
    QToolButton* cleanUpMenu() const { return menuButton_; }
    QPushButton* refreshButton() const { return refresh_; }
    QProgressBar* busyIndicator() const { return busy_; }
    LargeFileLimitsPicker* limits() const { return limits_; }
    /// Whether the narrow layout (the "Clean Up" menu) is shown.
    bool isNarrow() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void chooseLayout();

    HubPageContext context_;
    SidebarItem section_;
    std::vector<HubPageAction> actions_;
    QLabel* title_;
    QLabel* summary_;
    QVBoxLayout* notices_;
    LargeFileLimitsPicker* limits_ = nullptr;
    QWidget* commandRow_;
    QWidget* buttonsRow_;
    std::vector<QPushButton*> buttons_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QWidget* refreshGroup_;
    QProgressBar* busy_;
    QPushButton* refresh_;
};

class HubView final : public QStackedWidget {
    Q_OBJECT
public:
    /// The context: the features the page shows, asking for builds of the pages and the tool
    /// queries, and the parts of the page that open reviews or act on rows.
    HubView(const HubPageContext& context, SidebarItem section, QWidget* parent = nullptr);

    SidebarItem section() const { return section_; }
    /// Shows the model's state now (the view does it itself on the model's changes, coalesced).
    void refresh();
    HubViewState viewState() const { return state_; }
    /// What fills the page under the header (meaningful in the page state).
    HubContent content() const { return content_; }
    /// How many builds the view asked for.
    int buildsAsked() const { return builds_; }

    NoScanView* noScanView() const { return noScan_; }
    QLabel* sortingLabel() const { return sortingLabel_; }
    QLabel* askingLabel() const { return askingLabel_; }
    HubHeader* header() const { return header_; }
    HubTable* table() const { return table_; }
    EmptyState* emptyState() const { return empty_; }
    EmptyState* accessState() const { return access_; }
    HubBar* bar() const { return bar_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    QWidget* busyPage(const QString& text, QLabel*& label);

    HubPageContext context_;
    SidebarItem section_;
    HubViewState state_ = HubViewState::noScan;
    HubContent content_ = HubContent::empty;
    std::optional<HubKey> key_;
    bool shown_ = false;
    /// The model's pages changed since the view took its copy.
    bool pagesChanged_ = true;
    int builds_ = 0;
    QTimer coalesce_;
    std::shared_ptr<const HubPage> page_;

    NoScanView* noScan_;
    QWidget* sorting_;
    QLabel* sortingLabel_ = nullptr;
    QWidget* pageWidget_;
    HubHeader* header_;
    QStackedWidget* content_stack_;
    HubTable* table_;
    QWidget* asking_;
    QLabel* askingLabel_ = nullptr;
    EmptyState* access_;
    EmptyState* empty_;
    QWidget* barDivider_;
    HubBar* bar_;
};

/// The hub pages whose builders exist; the others join as their builders do.
std::span<const SidebarItem> builtHubPages();

}  // namespace app
