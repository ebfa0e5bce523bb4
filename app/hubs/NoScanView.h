#pragma once
// The placeholder of a page without data: "No Scan Yet" with "Scan System Disk" while there is no
// scan, else a busy indicator labelled with the model's status while a scan runs or the page's rows
// are being built.

#include <QStackedWidget>

#include "app/hubs/BreakdownPresenter.h"
#include "app/hubs/HubPageContext.h"

class QLabel;
class QProgressBar;

namespace app {

class EmptyState;
class ScanFeature;

class NoScanView final : public QStackedWidget {
    Q_OBJECT
public:
    /// The context's scan, its scan root and its status line; whoever makes the view calls `refresh`
    /// when the status line changes for a reason the scan doesn't show.
    explicit NoScanView(const HubPageContext& context, QWidget* parent = nullptr);

    /// Shows the model's current state.
    void refresh();
    const NoScanState& state() const { return state_; }
    EmptyState* invitation() const { return invitation_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QLabel* busyLabel() const { return busyLabel_; }

private:
    HubPageContext context_;
    NoScanState state_;
    EmptyState* invitation_;
    QWidget* progress_;
    QProgressBar* busy_;
    QLabel* busyLabel_;
};

}  // namespace app
