#pragma once
// The onboarding sheet: a window-modal dialog whose page follows the first entry of the settings'
// onboarding pages (the access page when none is listed). The access page (FullDiskAccessView)
// explains why the scan needs Full Disk Access and ends with or without a scan; the panel page
// (MenuBarOnboardingView) offers the panel agent. While the panel page shows, Escape and closing
// are ignored and only "Continue" (Return) ends it.

#include <QDialog>
#include <QPointer>

#include "app/core/ModelTypes.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ScanFeature;
class SettingsFeature;

/// The Full Disk Access page, 540 wide; it reads the settings' access and the scan's document and
/// refreshes the access each time it is shown.
class FullDiskAccessView final : public QWidget {
    Q_OBJECT

public:
    FullDiskAccessView(SettingsFeature& settings, const ScanFeature& scan, QWidget* parent = nullptr);
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* defaultButton() const { return default_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    SettingsFeature& settings_;
    const ScanFeature& scan_;
    QGroupBox* box_ = nullptr;
    QWidget* granted_ = nullptr;
    QWidget* steps_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* default_ = nullptr;
};

/// The panel page, 540 wide; its switch starts on each time the page is made.
class MenuBarOnboardingView final : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarOnboardingView(SettingsFeature& settings, QWidget* parent = nullptr);
    QPushButton* continueButton() const { return continue_; }
    QCheckBox* toggle() const { return toggle_; }

private:
    SettingsFeature& settings_;
    QCheckBox* toggle_ = nullptr;
    QPushButton* continue_ = nullptr;
};

class OnboardingDialog final : public QDialog {
    Q_OBJECT

public:
    OnboardingDialog(SettingsFeature& settings, const ScanFeature& scan, QWidget* parent = nullptr);
    OnboardingPage page() const { return page_; }
    QWidget* currentPage() const;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void followPages();
    bool mayDismiss() const;
    SettingsFeature& settings_;
    OnboardingPage page_ = OnboardingPage::fullDiskAccess;
    QStackedWidget* stack_ = nullptr;
    FullDiskAccessView* access_ = nullptr;
    QPointer<MenuBarOnboardingView> menuBar_;
};

/// The application's name for texts ("Pardle" when the bundle names none).
QString shownAppName();

}  // namespace app
