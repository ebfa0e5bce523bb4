#pragma once
// The What Changed page: what grew and what shrank on the system disk over the last 7 or 30 days
// (the panel agent's daily measurements) or between the two newest scans. A headline about used
// space with the day menu, the sentence naming the two compared moments, the measured totals, the
// daily chart or the kind/folder switch, the changes table and notes; or, while loading, without
// history or without anything to compare, one placeholder that says why. The page loads the
// history whenever it comes on screen and whenever the toolbar's range changes.

#include <QWidget>
#include <functional>
#include <optional>

#include "app/history/WhatChangedPresenter.h"

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace app {

class ChangesTable;
class CleanupFeature;
class DailyChart;
class EmptyState;
class FeatureServices;
class MapToolsFeature;
class NodeActions;
class PanelAgentFeature;
class ScanFeature;
class SettingsFeature;
class SpaceHistoryFeature;

class WhatChangedView final : public QWidget {
    Q_OBJECT

public:
    /// `services`: the clock of the space history's day and size mode, and the scan root;
    /// `actions`: the table's Show in Map and menu; `loadHistory` loads the space history again (each
    /// time the page is shown).
    WhatChangedView(SpaceHistoryFeature& history, ScanFeature& scan, const MapToolsFeature& mapTools,
                    const CleanupFeature& cleanup, const PanelAgentFeature& agent, SettingsFeature& settings,
                    const FeatureServices& services, NodeActions& actions, std::function<void()> loadHistory,
                    QWidget* parent = nullptr);

    /// Draws the page from the model.
    void refresh();

    WhatChangedState::Kind shownState() const { return shown_; }
    EmptyState* placeholder() const { return placeholder_; }
    QLabel* headline() const { return headline_; }
    QLabel* period() const { return period_; }
    const std::vector<QLabel*>& summaryLines() const { return summary_; }
    const std::vector<QLabel*>& noteLines() const { return notes_; }
    QToolButton* dayPicker() const { return dayPicker_; }
    QToolButton* byKind() const { return byKind_; }
    QToolButton* byFolder() const { return byFolder_; }
    DailyChart* chart() const { return chart_; }
    QLabel* chartCaption() const { return caption_; }
    ChangesTable* table() const { return table_; }
    EmptyState* nothingChanged() const { return nothingChanged_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void load();
    void rebuildPlaceholder(const WhatChangedPlaceholder& placeholder);
    void refreshComparison();
    WhatChangedFacts facts() const;

    SpaceHistoryFeature& history_;
    ScanFeature& scan_;
    const MapToolsFeature& mapTools_;
    const CleanupFeature& cleanup_;
    const PanelAgentFeature& agent_;
    SettingsFeature& settings_;
    const FeatureServices& services_;
    std::function<void()> loadHistory_;
    QStackedWidget* pages_;
    QWidget* loading_;
    QWidget* placeholderPage_;
    QVBoxLayout* placeholderLayout_;
    EmptyState* placeholder_ = nullptr;
    std::optional<WhatChangedPlaceholder> placeholderShown_;
    QWidget* comparison_;
    QLabel* headline_;
    QToolButton* dayPicker_;
    QLabel* period_;
    QVBoxLayout* summaryLayout_;
    std::vector<QLabel*> summary_;
    QWidget* showRow_;
    QButtonGroup* showGroup_;
    QToolButton* byKind_;
    QToolButton* byFolder_;
    DailyChart* chart_;
    QLabel* caption_;
    QStackedWidget* rowsRegion_;
    ChangesTable* table_;
    EmptyState* nothingChanged_;
    QVBoxLayout* notesLayout_;
    std::vector<QLabel*> notes_;

    WhatChangedState::Kind shown_ = WhatChangedState::Kind::loading;
    bool showsFolders_ = false;
    std::optional<HistoryPage::Range> loadedRange_;
    std::optional<node_model::SizeMode> sizeMode_;
};

/// Registers the page with the main window.
void registerWhatChangedPage();

}  // namespace app
