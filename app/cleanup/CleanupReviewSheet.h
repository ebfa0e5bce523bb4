#pragma once
// The cleanup review sheet: a window-modal dialog over the model's open review. It shows the review
// while its items are checked again, the header and the list once it is ready, the running view,
// and the result with Put Back. It keeps no state of its own: every model change redraws it from
// the review (only the parts a change touches), and every button calls one operation of the
// cleanup flow. While the run is under way
// the sheet cannot be closed, and Escape is Stop.

#include <QDialog>
#include <QLabel>
#include <optional>
#include <string>

#include "app/cleanup/CleanupResultPresenter.h"
#include "app/cleanup/ReviewSheetPresenter.h"
#include "app/core/AppIcon.h"
#include "app/core/SheetFooter.h"

class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class CleanupFeature;
class HelperFeature;
class MapToolsFeature;
class ReviewList;
class ScanFeature;

/// The title, subtitle and lines above the list.
class ReviewHeader final : public QWidget {
    Q_OBJECT
public:
    ReviewHeader(const ReviewSheetPresentation& presentation, bool isChecking, QWidget* parent = nullptr);
};

class CleanupReviewSheet final : public QDialog {
    Q_OBJECT
public:
    CleanupReviewSheet(CleanupFeature& cleanup, HelperFeature& helper, const MapToolsFeature& mapTools,
                       const ScanFeature& scan, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* putBackButton() const { return putBack_; }
    QPushButton* doneButton() const { return done_; }
    const ReviewSheetPresentation& presentation() const { return shown_; }
    /// Redraws from the model (the model's signals call it).
    void refresh();
    /// The list of a ready review, or nullptr.
    ReviewList* list() const { return list_; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildContent(const CleanupReview& review, const ReviewSummary& summary);
    /// Shows a ready review in the content already made for it: a new header if its texts
    /// changed, and only the sections of the list that changed.
    bool updateReadyContent(const CleanupReview& review, const ReviewSummary& summary, const std::string& header);
    ReviewListPresentation listPresentation(const CleanupReview& review, const ReviewSummary& summary) const;
    void helperStateChanged();
    void refreshBar();
    void mainAction();
    bool isRunning() const;

    CleanupFeature& cleanup_;
    HelperFeature& helper_;
    const MapToolsFeature& mapTools_;
    const ScanFeature& scan_;
    QVBoxLayout* contentLayout_;
    QWidget* content_ = nullptr;
    ReviewHeader* header_ = nullptr;
    ReviewList* list_ = nullptr;
    std::optional<SheetFooter> footer_;
    QPushButton* cancel_;
    QPushButton* main_;
    QPushButton* stop_;
    QPushButton* putBack_;
    QPushButton* done_;
    ReviewSheetPresentation shown_;
    // What the content was built from, to rebuild only when it changes.
    std::optional<CleanupReview::Phase::Kind> builtPhase_;
    std::string builtReview_;
    std::optional<CleanupResultPresentation> builtResult_;
    std::optional<std::string> builtHeader_;
    // The review's summary, kept until the review, the running apps, the size mode or the helper's
    // status changes; whether the list's sections are to be compared again (else only the
    // administrator section follows the helper's state).
    std::optional<ReviewSummary> summary_;
    bool listStale_ = true;
    helper_client::HelperDaemon::Status summaryHelper_ = helper_client::HelperDaemon::Status::unavailable;
};

/// Registers the review sheet and the Empty Trash alerts with the
/// window's factories.
void registerCleanupViews();

}  // namespace app
