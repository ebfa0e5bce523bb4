/*
 * Turns the open cleanup review into the sheet's widgets and sends its button clicks to the
 * cleanup flow. Model signals end in refresh(), which makes the summary if it was dropped, derives
 * shown_ from it, brings the content up to date and then sets the bar. The summary is cached in
 * summary_, and the built* fields remember what the current content was made from, so that a
 * signal redraws only what differs. A ready review is updated in place through its ReviewList,
 * while a change of phase or review replaces the whole content widget. Clicks act on shown_ or on
 * the model, and the result comes back as another signal.
 */
#include "app/cleanup/CleanupReviewSheet.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/cleanup/CleanupResultView.h"
#include "app/cleanup/ReviewList.h"
#include "app/core/AppAppearance.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"

namespace app {

namespace {
/// The bundle's display name, else the application's name (a build without a bundle).
std::string displayNameOfApp() {
    const std::string name = appDisplayName();
    return name.empty() ? QCoreApplication::applicationName().toStdString() : name;
}
}  // namespace

using Kind = CleanupReview::Phase::Kind;
using Status = helper_client::HelperDaemon::Status;

// While items are still being checked only the title is added, so the subtitle, lines and Trash
// note do not appear until the review moves on. The widget has no update path: changed texts mean
// a new ReviewHeader.
ReviewHeader::ReviewHeader(const ReviewSheetPresentation& p, bool isChecking, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reviewHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(headingLabel(qtext(p.title), 1.35, this));
    if (isChecking) return;
    if (p.subtitle) {
        auto* subtitle = new QLabel(qtext(*p.subtitle), this);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setWordWrap(true);
        makeSecondary(subtitle);
        layout->addWidget(subtitle);
    }
    for (const auto& line : p.lines) {
        // The symbol's name doubles as the object name, so a line can be found by its symbol.
        QWidget* widget = symbolLine(line.symbol, qtext(line.text), false, this);
        widget->setObjectName(qtext(line.symbol));
        layout->addWidget(widget);
    }
    if (p.trashNote) {
        auto* note = new QLabel(qtext(*p.trashNote), this);
        note->setObjectName(QStringLiteral("trashNote"));
        note->setWordWrap(true);
        makeSecondary(note);
        layout->addWidget(note);
    }
}

CleanupReviewSheet::CleanupReviewSheet(CleanupFeature& cleanup, HelperFeature& helper, const MapToolsFeature& mapTools,
                                       const ScanFeature& scan, QWidget* parent)
    : QDialog(parent), cleanup_(cleanup), helper_(helper), mapTools_(mapTools), scan_(scan) {
    setObjectName(QStringLiteral("cleanupReviewSheet"));
    setWindowTitle(QCoreApplication::translate("Cleanup", "Review Cleanup"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(560, 440);
    resize(640, 600);
    // The footer makes the buttons, and the plain pointers below only refer to them. They must be
    // set before the connections and the first refresh(), which use them. refreshBar() writes a
    // button's text each time it shows it, so these titles are just the starting ones.
    footer_.emplace(this,
                    SheetFooter::Titles{QCoreApplication::translate("Cleanup", "Put Back"),
                                        QCoreApplication::translate("Cleanup", "Cancel"), QString(),
                                        QCoreApplication::translate("Cleanup", "Stop"),
                                        QCoreApplication::translate("Cleanup", "Done")},
                    QStringLiteral("mainAction"), SheetFooter::PutBack::afterStatus);
    contentLayout_ = footer_->content();
    putBack_ = footer_->putBack();
    cancel_ = footer_->cancel();
    main_ = footer_->main();
    stop_ = footer_->stop();
    done_ = footer_->done();

    connect(cancel_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().closeCleanupReview(cleanup_); });
    connect(done_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().closeCleanupReview(cleanup_); });
    connect(stop_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().stopCleanup(cleanup_); });
    connect(putBack_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().putBackReview(cleanup_); });
    connect(main_, &QPushButton::clicked, this, &CleanupReviewSheet::mainAction);

    // What the summary is made of: everything is drawn again.
    auto summaryChanged = [this] {
        summary_.reset();
        refresh();
    };
    // Both signals feed the summary, through the review itself and through the running apps, so
    // neither can reuse the cached one.
    for (auto signal : {&CleanupFeature::reviewChanged, &CleanupFeature::runningAppsChanged})
        connect(&cleanup_, signal, this, summaryChanged);
    connect(&mapTools_, &MapToolsFeature::sizeModeChanged, this, summaryChanged);
    // The quitting apps are no input of the summary, but listPresentation() reads them. The
    // summary is kept and only the list is compared again.
    connect(&cleanup_, &CleanupFeature::quittingAppsChanged, this, [this] {
        listStale_ = true;
        refresh();
    });
    // Putting back affects shown_ but not the summary, so a plain refresh() is enough.
    connect(&cleanup_, &CleanupFeature::isPuttingBackChanged, this, &CleanupReviewSheet::refresh);
    connect(&helper_, &HelperFeature::helperStateChanged, this, &CleanupReviewSheet::helperStateChanged);
    // The signals report only later changes, so the review that is already open has to be drawn
    // here.
    refresh();
}

// Asks the model rather than shown_ or builtPhase_, so reject() and closeEvent() go by the phase
// as it is now, not as it was last drawn.
bool CleanupReviewSheet::isRunning() const {
    return cleanup_.review() && cleanup_.review()->phase.kind == Kind::running;
}

// Follows shown_, so a click does what the button offered when it was last drawn. The flow's calls
// may be unset, hence the test before each one.
void CleanupReviewSheet::mainAction() {
    auto& calls = cleanupFlowCalls();
    switch (shown_.mainAction) {
        case ReviewSheetPresentation::MainAction::setUpHelper:
            if (calls.setUpHelper) calls.setUpHelper(helper_);
            return;
        case ReviewSheetPresentation::MainAction::openSettings:
            if (calls.openHelperSettings) calls.openHelperSettings(helper_);
            return;
        // Both actions take the same confirmation call; here they do not lead to different
        // operations.
        case ReviewSheetPresentation::MainAction::cleanUp:
        case ReviewSheetPresentation::MainAction::moveToTrash:
            if (calls.confirmCleanup) calls.confirmCleanup(cleanup_);
            return;
        case ReviewSheetPresentation::MainAction::none:
            return;
    }
}

// If only the setup error changes while the status stays enabled, summary_ survives and listStale_
// stays false, so a ready list gets just its administrator section compared. A status going from
// unavailable to enabled drops the summary and has the whole list compared.
void CleanupReviewSheet::helperStateChanged() {
    // The helper's status is part of the summary (what needs an administrator, the steps' detail);
    // the rest of its state (authorizing, setting up, errors) only reaches the header, the bar and
    // the administrator section.
    if (helper_.helperState().status != summaryHelper_) summary_.reset();
    refresh();
}

// The order matters: shown_ is made from the summary, and both the content and the bar read
// shown_. With no review it returns at once and leaves the last drawing in place.
void CleanupReviewSheet::refresh() {
    const auto& review = cleanup_.review();
    if (!review) return;
    if (!summary_) {
        // The status is stored along with the summary made from it, so helperStateChanged() can
        // later tell whether that summary still holds.
        summaryHelper_ = helper_.helperState().status;
        summary_.emplace(*review, cleanup_.runningApps(), mapTools_.sizeMode(), summaryHelper_);
        // A new summary can alter any section, so the list may not take the shortcut that looks at
        // the administrator section alone.
        listStale_ = true;
    }
    shown_ = ReviewSheetPresentation::make(*review, *summary_, helper_.helperState(), cleanup_.isPuttingBack(),
                                           bool(cleanupFlowCalls().openHelperSettings));
    rebuildContent(*review, *summary_);
    refreshBar();
}

ReviewListPresentation CleanupReviewSheet::listPresentation(const CleanupReview& review,
                                                            const ReviewSummary& summary) const {
    return ReviewListPresentation::make(review, summary, helper_.helperState(), cleanup_.quittingApps(),
                                        mapTools_.sizeMode(), displayNameOfApp(),
                                        bool(cleanupFlowCalls().openHelperSettings));
}

// Returns false when the content on screen was not built for this review in its ready phase, and
// the caller then builds it from scratch. On true the ReviewList widget has been kept and brought
// up to date.
bool CleanupReviewSheet::updateReadyContent(const CleanupReview& review, const ReviewSummary& summary,
                                            const std::string& header) {
    if (!content_ || !list_ || builtPhase_ != Kind::ready || builtReview_ != review.id) return false;
    if (builtHeader_ != header) {
        // Only the header is swapped, at the same place in the layout, so the list below keeps its
        // widget.
        auto* made = new ReviewHeader(shown_, false, content_);
        // The layout hands back the old header's item, which is the caller's to delete.
        delete static_cast<QVBoxLayout*>(content_->layout())->replaceWidget(header_, made);
        // Deletion waits for the event loop, so the old header is hidden now to keep it from being
        // drawn over the new one.
        header_->hide();
        header_->deleteLater();
        header_ = made;
        builtHeader_ = header;
    }
    const bool administrator = summary.helper == Status::enabled;
    // Comparing the whole list means making its full presentation. When nothing it depends on has
    // changed, only the administrator section is derived again, as that one also follows the
    // helper's passing states.
    if (listStale_)
        list_->apply(listPresentation(review, summary), administrator);
    else
        list_->applyAdministrator(ReviewListPresentation::administratorSection(
            summary, helper_.helperState(), displayNameOfApp(), bool(cleanupFlowCalls().openHelperSettings)));
    listStale_ = false;
    return true;
}

// Works in three stages: try to update a ready review in place, leave if the content already
// matches, otherwise replace the widget and record what it was built from.
void CleanupReviewSheet::rebuildContent(const CleanupReview& review, const ReviewSummary& summary) {
    const Kind phase = review.phase.kind;
    std::optional<ReviewListPresentation> list;
    std::optional<CleanupResultPresentation> result;
    // Joins the header's texts into one key for comparison. A missing subtitle or note still
    // leaves its newline, so the same text X as subtitle gives "title\nX\n" and as note
    // "title\n\nX", which count as different.
    std::string header = shown_.title + '\n' + shown_.subtitle.value_or("") + '\n' + shown_.trashNote.value_or("");
    for (const auto& line : shown_.lines) header += '\n' + line.text;
    if (phase == Kind::ready) {
        if (updateReadyContent(review, summary, header)) return;
        list = listPresentation(review, summary);
        listStale_ = false;
    }
    if (phase == Kind::finished && review.phase.report)
        result = CleanupResultPresentation::make(review.putBack, *review.phase.report,
                                                 [this](const std::string& id) { return cleanup_.ruleTitle(id); });
    // A ready review that gets this far was refused by updateReadyContent(), so it never counts as
    // the same. While running the header is ignored, because that content is built without it and
    // would otherwise be remade for a text it doesn't show. For a finished review, a change in the
    // put-back state that alters the result forces a new view.
    const bool same = content_ && phase != Kind::ready && builtPhase_ == phase && builtReview_ == review.id &&
                      builtResult_ == result && (phase == Kind::running || builtHeader_ == header);
    if (same) return;
    builtPhase_ = phase;
    builtReview_ = review.id;
    builtResult_ = result;
    builtHeader_ = header;
    // Hidden at once but deleted later, so a child whose signal led to this rebuild is not
    // destroyed inside its own handler.
    if (content_) {
        contentLayout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // Both pointed into the content just given up. Left set, list() would hand out a widget due
    // for deletion in the phases that have no list.
    header_ = nullptr;
    list_ = nullptr;
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto divider = [&] {
        auto* line = new QFrame(content_);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
    };
    switch (phase) {
        case Kind::checking: {
            layout->addWidget(new ReviewHeader(shown_, true, content_));
            divider();
            auto* box = new QWidget(content_);
            auto* boxLayout = new QVBoxLayout(box);
            // This stretch and the one after the label share the spare height, which centres the
            // spinner and its text.
            boxLayout->addStretch(1);
            auto* spinner = new QProgressBar(box);
            // An empty range makes the bar a busy indicator, as there is no progress to measure.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setMaximumWidth(200);
            spinner->setAccessibleName(QCoreApplication::translate("Cleanup", "Checking each item again…"));
            auto* label = new QLabel(QCoreApplication::translate("Cleanup", "Checking each item again…"), box);
            label->setObjectName(QStringLiteral("checkingLabel"));
            boxLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            boxLayout->addWidget(label, 0, Qt::AlignHCenter);
            boxLayout->addStretch(1);
            layout->addWidget(box, 1);
            break;
        }
        case Kind::ready:
            // Kept in header_, unlike the checking header, because updateReadyContent() may have
            // to replace it.
            header_ = new ReviewHeader(shown_, false, content_);
            layout->addWidget(header_);
            divider();
            list_ = new ReviewList(cleanup_, helper_, mapTools_, content_);
            // The list was filled in above, since the ready phase reaches this point only after
            // listPresentation(). A new ReviewList has shown nothing yet, so this first apply()
            // builds every section.
            list_->apply(*list, summary.helper == Status::enabled);
            layout->addWidget(list_, 1);
            break;
        case Kind::running:
            layout->addWidget(new CleanupRunningView(cleanup_, scan_, content_), 1);
            break;
        case Kind::finished:
            // Without a report there is no result, and the content stays empty.
            if (result) layout->addWidget(new CleanupResultView(*result, content_), 1);
            break;
    }
    contentLayout_->addWidget(content_);
}

void CleanupReviewSheet::refreshBar() {
    using Shown = ReviewSheetPresentation::Status;
    footer_->showStatus(shown_.status == Shown::authorizing ? SheetFooter::Status::waiting
                        : shown_.status == Shown::error     ? SheetFooter::Status::failed
                                                            : SheetFooter::Status::none,
                        qtext(shown_.statusText));
    // A hidden button gives up its default mark, so Return can't be tied to a button nobody sees.
    // Its text, enabled state and tooltip stay as they were until it is shown again.
    auto apply = [](QPushButton* button, const SheetButton& state) {
        button->setVisible(state.shown);
        if (!state.shown) {
            button->setDefault(false);
            return;
        }
        button->setText(qtext(state.title));
        button->setEnabled(state.enabled);
        button->setDefault(state.isDefault);
        button->setToolTip(qtext(state.tooltip));
    };
    apply(cancel_, shown_.cancel);
    apply(main_, shown_.main);
    apply(stop_, shown_.stop);
    apply(putBack_, shown_.putBack);
    apply(done_, shown_.done);
}

void CleanupReviewSheet::reject() {
    // Escape: Stop while running, otherwise Cancel (or Done once finished). The sheet closes when
    // the model clears its review.
    if (isRunning()) {
        cleanupFlowCalls().stopCleanup(cleanup_);
        return;
    }
    cleanupFlowCalls().closeCleanupReview(cleanup_);
    // The dialog goes only if the call really left the model without a review; otherwise the sheet
    // stays up.
    if (!cleanup_.review()) QDialog::reject();
}

// Closing the window during a run is ignored and, unlike Escape, does not stop it. At other times
// QDialog::closeEvent() calls reject() on a visible dialog, so the title bar's close button also
// goes through the model.
void CleanupReviewSheet::closeEvent(QCloseEvent* event) {
    if (isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace app

#include "moc_CleanupReviewSheet.cpp"
