/*
 * Builds a stack of two pages, an invitation to scan and a progress bar with a label, and brings
 * one to the front according to a state derived from the scan. The constructor makes both pages
 * before it connects the scan's signals to the refresh and runs it once by hand. The refresh alone
 * picks the page, and it keeps the state it picked by.
 */
#include "app/hubs/NoScanView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/EmptyState.h"
#include "app/core/FeatureServices.h"
#include "app/scan/ScanFeature.h"

namespace app {

NoScanView::NoScanView(const HubPageContext& context, QWidget* parent) : QStackedWidget(parent), context_(context) {
    setObjectName(QStringLiteral("noScan"));
    invitation_ = new EmptyState("internaldrive", QCoreApplication::translate("Hubs", "No Scan Yet"),
                                 QCoreApplication::translate("Hubs", "Scan your system disk to see this."),
                                 {{QCoreApplication::translate("Hubs", "Scan System Disk").toStdString(), true,
                                   [this] { context_.scan.scan(context_.services.environment().places.scanRoot); }}},
                                 this);
    addWidget(invitation_);

    progress_ = new QWidget(this);
    auto* layout = new QVBoxLayout(progress_);
    layout->addStretch(1);
    busy_ = new QProgressBar(progress_);
    // Equal ends of 0 put the bar in Qt's busy mode, which shows movement without a share done.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumWidth(200);
    busyLabel_ = new QLabel(progress_);
    busyLabel_->setAlignment(Qt::AlignCenter);
    busyLabel_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(busy_, 0, Qt::AlignHCenter);
    layout->addWidget(busyLabel_);
    layout->addStretch(1);
    addWidget(progress_);

    for (auto signal : {&ScanFeature::activityChanged, &ScanFeature::documentChanged})
        connect(&context_.scan, signal, this, &NoScanView::refresh);
    // No signal has arrived yet, so this call picks the first page; both pages must exist by now.
    refresh();
}

void NoScanView::refresh() {
    state_ = NoScanState::of(context_.scan, context_.requests.statusText);
    if (state_.invitesScan) {
        setCurrentWidget(invitation_);
        setAccessibleName(QCoreApplication::translate("Hubs", "No Scan Yet"));
        return;
    }
    const QString label = QString::fromStdString(state_.label);
    busyLabel_->setText(label);
    busyLabel_->setVisible(!label.isEmpty());
    // An empty status hides the label, but a screen reader still needs a name for the bar.
    busy_->setAccessibleName(label.isEmpty() ? QCoreApplication::translate("Hubs", "Loading") : label);
    setAccessibleName(busy_->accessibleName());
    setCurrentWidget(progress_);
}

}  // namespace app

#include "moc_NoScanView.cpp"
