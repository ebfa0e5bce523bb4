/*
 * Shows a card about the current subject and rebuilds it when the model changes. Signals are
 * gathered into one queued refresh, which copies model state into the context, picks the kind of
 * content, makes its card and renders it into the scroll area. For a node, evidence is loaded on
 * the background executor and returned through the main one, which refreshes again to add it. The
 * card ID ties the two together: it decides when a load starts and whether its result is still
 * wanted.
 */
#include "app/views/InspectorView.h"

#include <QDesktopServices>
#include <QFrame>
#include <QMetaObject>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "app/views/InspectorCards.h"
#include "system-monitor/DesktopApps.h"

namespace app {

namespace {

/// The desktop's applications by id, read once on first use.
std::optional<std::string> installedApplicationName(const std::string& bundleIdentifier) {
    static const system_monitor::DesktopApps apps = system_monitor::DesktopApps::load();
    const auto* entry = apps.forApplicationId(bundleIdentifier);
    if (!entry) return std::nullopt;
    return entry->name;
}

}  // namespace

InspectorContext inspectorContext(AppModel& model) {
    InspectorContext context;
    // The functions keep this plain pointer, so the model must outlive the context and the cards
    // that use it.
    AppModel* m = &model;
    context.setSection = [m](SidebarItem page) { m->setSection(page); };
    context.showInOverview = [m](NodeID node) {
        m->setSection(SidebarItem::overview);
        m->setSearchText(std::string());
        // Seam: the map's select (which also moves the focus) once the map tools provide it.
        m->setSelection(node);
    };
    // Seams: the map tools (tray, file manager, preview, copy, rescans, highlight) and the cleanup
    // workflow (review, page commands) fill these once they are on the model.
    context.installedApplication = installedApplicationName;
    context.openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    return context;
}

InspectorView::InspectorView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("inspectorView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_);

    context = inspectorContext(model);
    // The default subject is the selected node, asked for again at each refresh. Without a
    // selection, inspectorContent decides from the section and the rest.
    subject = [m = &model]() -> std::optional<CardSubject> {
        if (!m->selection()) return std::nullopt;
        return CardSubject{CardSubject::Kind::node, *m->selection(), {}};
    };
    // lastOpened is copied out of the environment now, because the loader runs on the background
    // executor and should not reach into the model from there.
    loadEvidence = [lastOpened = model.environment().lastOpened](const ScanDocument& document, NodeID node,
                                                                 std::stop_token stop) {
        return NodeEvidence::load(document, node, std::move(stop), lastOpened);
    };

    // Redraw after the change that caused it has finished (a button's own action may cause it).
    auto later = [this] {
        // One refresh serves a burst of signals: if three arrive before the event loop runs, the
        // first queues it and the other two return here.
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the refresh, so that a change made during it can queue another
                // one.
                pending_ = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
    for (auto signal : {&AppModel::documentChanged, &AppModel::meterChanged, &AppModel::sizeModeChanged,
                        &AppModel::sectionChanged, &AppModel::hubSelectionChanged, &AppModel::accessChanged,
                        &AppModel::isUpdatingScanChanged, &AppModel::mapToolsChanged, &AppModel::selectionChanged,
                        &AppModel::applicationsPageChanged, &AppModel::activityChanged})
        connect(&model, signal, this, later);
    refresh();
}

InspectorView::~InspectorView() {
    cancelEvidence();
}

// Asks the running load to stop and forgets it. The load may still finish, so its result is
// checked again on arrival.
void InspectorView::cancelEvidence() {
    if (load_) load_->request_stop();
    load_.reset();
}

// Starts loading evidence for one card, or does nothing if the document, an executor or the loader
// is missing; the card then stays without evidence. The task holds its own document pointer, so a
// newly loaded scan can't free the one being read.
void InspectorView::startEvidence(const NodeCardID& id) {
    const auto& environment = model_.environment();
    auto document = model_.document();
    if (!document || !environment.backgroundExecutor || !environment.mainExecutor || !loadEvidence) return;
    std::stop_source source;
    load_ = source;
    QPointer<InspectorView> self(this);
    environment.backgroundExecutor->post(
        [document, id, loader = loadEvidence, main = environment.mainExecutor, self, token = source.get_token()] {
            auto evidence = loader(*document, id.node, token);
            main->post([self, id, token, evidence = std::move(evidence)]() mutable {
                // The view may be gone, the load cancelled, or another card shown by the time this
                // runs, and each case drops the result. The refresh below finds the same card ID,
                // so it draws the evidence without starting a second load.
                if (!self || token.stop_requested() || self->cardID_ != id) return;
                self->evidence_ = std::move(evidence);
                self->load_.reset();
                self->refresh();
            });
        });
}

void InspectorView::refresh() {
    context.sizeMode = model_.sizeMode();
    context.section = model_.section();
    context.access = model_.access();
    context.isUpdatingScan = model_.isUpdatingScan();
    context.volumeName.reset();
    if (model_.meter() && !model_.meter()->volumeName.empty()) context.volumeName = model_.meter()->volumeName;

    const auto& document = model_.document();
    std::int64_t selected = 0;
    if (const auto& section = model_.section()) {
        const auto& selection = model_.hubSelection();
        if (auto found = selection.find(*section); found != selection.end())
            selected = static_cast<std::int64_t>(found->second.size());
    }
    // The space meter does not count local snapshots on this system: the card shows 0.
    content_ = inspectorContent(subject ? subject() : std::nullopt, document.get(), model_.section(), selected,
                                std::nullopt, context.sizeMode);

    if (content_.kind == InspectorContent::Kind::node) {
        // Evidence is kept while the card stays the same, so a refresh for another reason doesn't
        // load it again. For a new card the ID must be set before the load starts, since the
        // result is compared with it.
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
    // Starts from an empty card, which is what remains for blank content or for a rule the catalog
    // doesn't have.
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
    }
    // setWidget deletes the old card and returns the scroll bar to the top, so the position is
    // read first and put back afterwards. If the new card is shorter, Qt limits the value to the
    // range.
    const int scrolled = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    scroll_->setWidget(renderCard(card_));
    if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrolled);
}

}  // namespace app
