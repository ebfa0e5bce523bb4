#pragma once
// The inspector column's content: the card of the current subject (a node, a rule, a rule group,
// the local snapshots, the unexplained system data), the summary of a hub page's selection, or
// the empty state, in a scroll area. A node card keeps its evidence while its identity (document
// revision and node) stays the same; the evidence loads on the model's background executor and is
// applied on the GUI thread only to the card it was loaded for.

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/inspector/BestGuessSection.h"
#include "app/inspector/InspectorCardModels.h"

namespace app {

class AppCore;
class ApplicationsFeature;
class CleanupFeature;
class HubsFeature;
class InspectorFeature;
class ItemSheetFeature;
class MapToolsFeature;
class ScanFeature;
class SettingsFeature;
class SpaceHistoryFeature;

class InspectorView final : public QWidget {
    Q_OBJECT

public:
    /// The column reads the features and redraws on their changes; `model` gives the section, the
    /// inspector's subject, the lanes and the cards' operations.
    InspectorView(const ScanFeature& scan, const MapToolsFeature& mapTools, const SettingsFeature& settings,
                  const CleanupFeature& cleanup, const ItemSheetFeature& itemSheet, InspectorFeature& inspector,
                  const HubsFeature& hubs, const SpaceHistoryFeature& spaceHistory,
                  const ApplicationsFeature& applications, AppCore& model, InspectorContext actions,
                  QWidget* parent = nullptr);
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
    AppCore& model_;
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
