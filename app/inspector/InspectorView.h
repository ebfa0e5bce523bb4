#pragma once
// The inspector column's content: the card of the current subject (a node, a rule, a rule group,
// the local snapshots, the unexplained system data), the summary of a hub page's selection, or
// the empty state, in a scroll area. A node card keeps its evidence while its identity (document
// revision and node) stays the same; the evidence loads on the model's background executor and is
// applied on the GUI thread only to the card it was loaded for.

#include <QMetaObject>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/core/SidebarItem.h"
#include "app/inspector/BestGuessSection.h"
#include "app/inspector/InspectorCardModels.h"

namespace uninstaller {
struct RemovedApp;
}

namespace app {

class ApplicationsFeature;
class CleanupFeature;
class FeatureServices;
class HubsFeature;
class InspectorFeature;
class ItemSheetFeature;
class MapToolsFeature;
class ScanFeature;
class SettingsFeature;
class SpaceHistoryFeature;
struct AppRow;

/// What the column reads of the window besides the features, which the code that makes it binds
/// (`inspectorPage` binds it to the application model).
struct InspectorPage {
    /// The current page, and following its changes: `watchSection(receiver, changed)` calls `changed`
    /// on each change while `receiver` lives.
    std::function<std::optional<SidebarItem>()> section;
    std::function<QMetaObject::Connection(QObject* receiver, std::function<void()> changed)> watchSection;
    /// What the inspector describes on the current page.
    std::function<std::optional<CardSubject>()> subject;
    /// The cards of an installed application and of one that is gone (the Applications page's own).
    std::function<QWidget*(const AppRow& row)> appCard;
    std::function<QWidget*(const uninstaller::RemovedApp& removed)> removedAppCard;
};

class InspectorView final : public QWidget {
    Q_OBJECT

public:
    /// The column reads the features and redraws on their changes; `services` give the lanes and
    /// the environment, `page` the section, the inspector's subject and the application cards,
    /// `actions` the cards' operations.
    InspectorView(const ScanFeature& scan, const MapToolsFeature& mapTools, const SettingsFeature& settings,
                  const CleanupFeature& cleanup, const ItemSheetFeature& itemSheet, InspectorFeature& inspector,
                  const HubsFeature& hubs, const SpaceHistoryFeature& spaceHistory,
                  const ApplicationsFeature& applications, const FeatureServices& services, InspectorPage page,
                  InspectorContext actions, QWidget* parent = nullptr);
    ~InspectorView() override;

    /// What the column describes: the model's inspector subject (replaceable in tests).
    std::function<std::optional<CardSubject>()> subject;
    /// What the cards read of the model and ask it; filled from the model, replaceable in tests.
    InspectorContext context;
    /// Loads a node's evidence off the GUI thread (the model's last-opened lookup by default).
    std::function<NodeEvidence(const ScanDocument&, NodeID, std::stop_token)> loadEvidence;

    /// Reads the model and redraws the column.
    void refresh();

    const InspectorContent& content() const { return content_; }
    const CardModel& card() const { return card_; }
    const std::optional<NodeEvidence>& evidence() const { return evidence_; }
    QScrollArea* scrollArea() const { return scroll_; }
    /// The "Best guess" section of the card shown, or none.
    BestGuessSection* bestGuessSection() const { return bestGuess_; }

private:
    // What the evidence loads guard the view by: a lane's thread may drop a guard, not a QPointer.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    void startEvidence(const NodeCardID& id);
    void cancelEvidence();

    const ScanFeature& scan_;
    const MapToolsFeature& mapTools_;
    const SettingsFeature& settings_;
    InspectorFeature& inspector_;
    const HubsFeature& hubs_;
    const ApplicationsFeature& applications_;
    const FeatureServices& services_;
    InspectorPage page_;
    QScrollArea* scroll_;
    InspectorContent content_;
    CardModel card_;
    std::optional<NodeCardID> cardID_;
    /// The card's "Best guess" section, kept from one drawing of the same card to the next.
    QPointer<BestGuessSection> bestGuess_;
    std::optional<NodeEvidence> evidence_;
    std::optional<std::stop_source> load_;
    bool pending_ = false;
};

}  // namespace app
