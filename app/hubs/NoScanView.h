#pragma once
// The placeholder of a page without data: "No Scan Yet" with "Scan System Disk" while there is no
// scan, else a busy indicator labelled with the model's status while a scan runs or the page's rows
// are being built.

#include <QStackedWidget>

#include "app/hubs/BreakdownPresenter.h"

class QLabel;
class QProgressBar;

namespace app {

class AppCore;
class EmptyState;
class ScanFeature;

class NoScanView final : public QStackedWidget {
    Q_OBJECT
public:
    /// `model`: the status line and the scan root.
    NoScanView(ScanFeature& scan, AppCore& model, QWidget* parent = nullptr);

    /// Shows the model's current state.
    void refresh();
    const NoScanState& state() const { return state_; }
    EmptyState* invitation() const { return invitation_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QLabel* busyLabel() const { return busyLabel_; }

private:
    ScanFeature& scan_;
    AppCore& model_;
    NoScanState state_;
    EmptyState* invitation_;
    QWidget* progress_;
    QProgressBar* busy_;
    QLabel* busyLabel_;
};

}  // namespace app
