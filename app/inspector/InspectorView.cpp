/*
 * Draws one card in a scroll area from the state of several features and rebuilds it whole on each
 * redraw. Signals of those features meet in one queued call of refresh(), which works out the
 * content, then the card model, then the widgets. A node card also sends a load to the evidence
 * lane; its result comes back through the main executor, is stored, and leads to another
 * refresh(). cardID_, evidence_ and load_ belong together: they change when the card becomes
 * another one, so that a late result can be told from a wanted one.
 */
#include "app/inspector/InspectorView.h"

#include <QApplication>
#include <QFrame>
#include <QMetaObject>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/FeatureServices.h"
#include "app/core/OfferedPages.h"
#include "app/core/SmallControls.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/BestGuessSection.h"
#include "app/inspector/InspectorCards.h"
#include "app/inspector/InspectorFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {

// The features are held by reference and must outlive the view. cleanup, itemSheet and
// spaceHistory are only listened to here, so they have no member.
InspectorView::InspectorView(const ScanFeature& scan, const MapToolsFeature& mapTools, const SettingsFeature& settings,
                             const CleanupFeature& cleanup, const ItemSheetFeature& itemSheet,
                             InspectorFeature& inspector, const HubsFeature& hubs,
                             const SpaceHistoryFeature& spaceHistory, const ApplicationsFeature& applications,
                             const FeatureServices& services, InspectorPage page, InspectorContext actions,
                             QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      mapTools_(mapTools),
      settings_(settings),
      inspector_(inspector),
      hubs_(hubs),
      applications_(applications),
      services_(services),
      page_(std::move(page)),
      scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("inspectorView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_);

    context = std::move(actions);
    // Taken from page_, because the parameter page has already been moved from.
    subject = page_.subject;
    // The loader captures a copy of the lookup and not the view, since it runs on the evidence
    // lane, where the view may be gone.
    loadEvidence = [lastOpened = services.environment().lastOpened](const ScanDocument& document, NodeID node,
                                                                    std::stop_token stop) {
        return NodeEvidence::load(document, node, std::move(stop), lastOpened);
    };

    // Redraw after the change that caused it has finished (a button's own action may cause it).
    auto later = [this] {
        // A redraw already queued reads the state as it is when it runs, so two signals within one
        // event still give one refresh().
        if (pending_) return;
        pending_ = true;
        // With the view as the context object, Qt drops the queued call if the view is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the redraw, so that a signal raised during refresh() queues
                // another one instead of being lost.
                pending_ = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
    // What the subject and the cards read: a burst of changes redraws once.
    for (auto signal : {&ScanFeature::documentChanged, &ScanFeature::meterChanged, &ScanFeature::isUpdatingScanChanged,
                        &ScanFeature::activityChanged})
        connect(&scan, signal, this, later);
    for (auto signal : {&MapToolsFeature::sizeModeChanged, &MapToolsFeature::stateChanged,
                        &MapToolsFeature::selectionChanged, &MapToolsFeature::mapFocusChanged})
        connect(&mapTools, signal, this, later);
    if (page_.watchSection) page_.watchSection(this, later);
    connect(&settings, &SettingsFeature::accessChanged, this, later);
    for (auto signal : {&CleanupFeature::reviewChanged, &CleanupFeature::isPuttingBackChanged,
                        &CleanupFeature::isEmptyingTrashChanged})
        connect(&cleanup, signal, this, later);
    connect(&itemSheet, &ItemSheetFeature::sheetChanged, this, later);
    connect(&hubs, &HubsFeature::hubSelectionChanged, this, later);
    connect(&hubs, &HubsFeature::hubPagesChanged, this, later);
    connect(&hubs, &HubsFeature::systemDataSelectionChanged, this, later);
    connect(&hubs, &HubsFeature::developerSelectionChanged, this, later);
    connect(&hubs, &HubsFeature::appleDataSelectionChanged, this, later);
    connect(&spaceHistory, &SpaceHistoryFeature::historyPageChanged, this, later);
    connect(&applications, &ApplicationsFeature::applicationsPageChanged, this, later);
    connect(&applications, &ApplicationsFeature::uninstallReviewChanged, this, later);
    // The first drawing is direct, so it has to come after subject, context and loadEvidence are
    // set.
    refresh();
}

// Stopping lets a running load end early; a result already posted is refused because alive_
// expires with the view.
InspectorView::~InspectorView() {
    cancelEvidence();
}

// The stop must be requested before the source is dropped: the task holds its own token, and
// resetting load_ alone would let it run on. Does nothing when no load is running.
void InspectorView::cancelEvidence() {
    if (load_) load_->request_stop();
    load_.reset();
}

// Loads in two hops, lane then main executor. The caller must have set cardID_ to id first,
// because the result is accepted only while the two are equal.
void InspectorView::startEvidence(const NodeCardID& id) {
    const auto& environment = services_.environment();
    // A copy of the pointer goes into the task, so a document replaced during the load stays alive
    // until the loader is done with it.
    auto document = scan_.document();
    const auto& lane = services_.laneExecutor(Lane::evidence);
    if (!document || !lane || !environment.mainExecutor || !loadEvidence) return;
    std::stop_source source;
    load_ = source;
    // The view while it lives, read on the GUI thread only.
    std::weak_ptr<const int> alive = alive_;
    InspectorView* self = this;
    lane->post([document, id, loader = loadEvidence, main = environment.mainExecutor, alive, self,
                token = source.get_token()] {
        auto evidence = loader(*document, id.node, token);
        main->post([alive, self, id, token, evidence = std::move(evidence)]() mutable {
            // alive comes first, since self may be read only while the view exists. The token then
            // refuses a cancelled load, even one for the same card, and the identity refuses a
            // load for another card.
            if (alive.expired() || token.stop_requested() || self->cardID_ != id) return;
            self->evidence_ = std::move(evidence);
            self->load_.reset();
            // cardID_ is unchanged, so this redraw shows the evidence and does not start a second
            // load.
            self->refresh();
        });
    });
}

// The order matters: the context feeds the content, the content decides about evidence, and the
// card model needs both.
void InspectorView::refresh() {
    context.sizeMode = mapTools_.sizeMode();
    const std::optional<SidebarItem> section = page_.section ? page_.section() : std::nullopt;
    context.section = section;
    context.access = settings_.access();
    context.isUpdatingScan = scan_.isUpdatingScan();
    // Reset first, so that the name from an earlier meter does not linger; an empty name counts as
    // none.
    context.volumeName.reset();
    if (scan_.meter() && !scan_.meter()->volumeName.empty()) context.volumeName = scan_.meter()->volumeName;

    const auto& document = scan_.document();
    std::int64_t selected = 0;
    if (section) {
        const auto& selection = hubs_.hubSelection();
        if (auto found = selection.find(*section); found != selection.end())
            selected = static_cast<std::int64_t>(found->second.size());
    }
    // No meter gives no value, which differs from a meter that counted zero snapshots.
    const std::optional<std::int64_t> snapshots =
        scan_.meter() ? std::optional<std::int64_t>(scan_.meter()->snapshotCount) : std::nullopt;
    // The node, rule, group and snapshots cards below read *document, so those kinds must come
    // only with a document.
    content_ = inspectorContent(subject ? subject() : std::nullopt, document.get(), section, selected, snapshots,
                                context.sizeMode);

    if (content_.kind == InspectorContent::Kind::node) {
        // An empty cardID_ differs from any card, so the first node starts a load. The same node
        // in a new document revision is another card and loads again.
        if (cardID_ != content_.card) {
            cancelEvidence();
            evidence_.reset();
            cardID_ = content_.card;
            startEvidence(content_.card);
        }
    } else {
        cancelEvidence();
        evidence_.reset();
        cardID_.reset();
    }

    using Kind = InspectorContent::Kind;
    // Starting from a default card leaves it blank for the kinds that set nothing, and for a rule
    // the catalog no longer has.
    card_ = CardModel{};
    switch (content_.kind) {
        case Kind::empty:
            card_ = emptyCard();
            break;
        case Kind::summary:
            card_ = summaryCard(content_.count);
            break;
        case Kind::blank:
            break;
        case Kind::node:
            card_ = nodeCard(context, *document, content_.card.node, evidence_);
            break;
        case Kind::rule:
            if (auto rule = document->analysis.catalog().rule(content_.id)) card_ = ruleCard(context, *document, *rule);
            break;
        case Kind::group:
            card_ = groupCard(context, *document, content_.id);
            break;
        case Kind::snapshots:
            card_ = snapshotsCard(context, *document, content_.count);
            break;
        case Kind::unexplained:
            card_ = unexplainedCard(content_.bytes);
            break;
        case Kind::app:
        case Kind::removedApp:
            break;
    }
    // The application cards are the applications page's own; a row gone after a reload leaves the
    // column empty.
    QWidget* appCard = nullptr;
    const auto& page = applications_.applicationsPage();
    if (content_.kind == Kind::app) {
        if (const auto* row = page.row(content_.id); row && page_.appCard) appCard = page_.appCard(*row);
    } else if (content_.kind == Kind::removedApp) {
        if (const auto* removed = page.removedApp(content_.id); removed && page_.removedAppCard)
            appCard = page_.removedAppCard(*removed);
    }
    // Read before the old widget is taken out, because the bar's range follows the widget it
    // scrolls.
    const int scrolled = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    // The old card may hold the focused control, or the one whose click led here: it leaves view
    // now, the focus staying in the inspector, and is deleted once the event is done.
    QWidget* old = scroll_->takeWidget();
    const bool hadFocus = old && old->isAncestorOf(QApplication::focusWidget());
    if (hadFocus) scroll_->setFocus(Qt::OtherFocusReason);
    retireWidget(old);
    // The Best guess section follows the explanation state by itself; the same card keeps it.
    scroll_->setWidget(
        appCard ? appCard
                : renderCard(card_, nullptr, [this](const BestGuessPlace& place, QWidget* parent) -> QWidget* {
                      // The old card is retired but not yet deleted, so its section still exists;
                      // the new parent takes it out before that deletion could reach it.
                      if (bestGuess_ && bestGuess_->place() == place) {
                          bestGuess_->setParent(parent);
                          bestGuess_->refresh();  // a new parent hides it
                          return bestGuess_;
                      }
                      // Another card's section goes with the card it was in.
                      bestGuess_ = new BestGuessSection(inspector_, scan_, services_, place, parent);
                      return bestGuess_;
                  }));
    // Only the pointer is cleared; the section itself goes with its old card. A later card then
    // cannot pick it up again.
    if (!card_.bestGuess) bestGuess_.clear();
    // The bar limits the value to its new range: from 300, a card that scrolls only to 120 ends at
    // 120.
    if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrolled);
}

}  // namespace app

#include "moc_InspectorView.cpp"
