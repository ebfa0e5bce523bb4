/*
 * Builds the onboarding sheet and its two pages, and keeps them in step with the settings and the
 * scan. followPages() picks the page when the dialog is made and at each onboardingPagesChanged;
 * the access page lives as long as the dialog, while the panel page is made when needed and
 * dropped afterwards. The pages' buttons don't close the dialog themselves: they hand an action or
 * a choice to the settings, and the sheet follows what the settings then report. The settings and
 * the scan are held by reference, so both must outlive the dialog.
 */
#include "app/settings/OnboardingDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

#include "app/core/AppAppearance.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/AccessGuidance.h"
#include "app/settings/GuidanceParts.h"
#include "app/settings/SettingsFeature.h"
#include "platform/bundle/BundleInfo.h"
#include "support/Translation.h"

namespace app {

using namespace guidance;

// The bundle's name comes first; the support library's name stands in only when that one is empty,
// so a text with the name in it doesn't depend on the bundle having one.
QString shownAppName() {
    const std::string name = appDisplayName();
    return name.empty() ? qs(support::applicationDisplayName()) : qs(name);
}

namespace {

constexpr int pageWidth = 540;

/// The number badge in front of a step: decorative, the step's text carries the meaning.
class StepNumber final : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) {
        setFixedSize(22, 22);
        setAccessibleName(QString());
    }

protected:
    // The colours are read from the palette at each paint, so the badge follows a change between
    // light and dark. The disc is the highlight colour at 15% opacity, which keeps the number on
    // it readable in the normal text colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(rect());
        QFont font = this->font();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        // The pen was switched off so that the disc has no outline; text is drawn with the pen, so
        // it must be set again before the number.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, QLocale().toString(number_));
    }

private:
    int number_;
};

/// The application's icon; dragging it offers the bundle's file URL.
class DraggableAppIcon final : public QLabel {
public:
    explicit DraggableAppIcon(QWidget* parent) : QLabel(parent) {
        QIcon icon = QApplication::windowIcon();
        // A program without a window icon still needs something to drag, so the style's computer
        // icon takes its place.
        if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
        setPixmap(icon.pixmap(36, 36));
        setFixedSize(36, 36);
        setToolTip(QCoreApplication::translate("Settings", "Drag this icon into the Full Disk Access list"));
        setAccessibleName(QCoreApplication::translate("Settings", "App icon, drag it into the list"));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    // Keeps where the press began, in the label's own coordinates; mouseMoveEvent() measures the
    // drag distance from this point.
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Small movements during a click don't start a drag. With a start distance of 10, a move
        // of 6 across and 3 down counts as 9 and is passed over, while 6 and 4 make 10 and start
        // it.
        if ((event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) return;
        auto* mime = new QMimeData();
        const auto bundle = platform::BundleInfo::main().bundlePath();
        // Without a bundle the drag offers an empty item.
        if (!bundle.empty()) mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(bundle.string()))});
        // The drag object must be on the heap and isn't deleted here: Qt disposes of it after the
        // drag, and it owns the mime data from setMimeData() on.
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(pixmap());
        // Only copy and link are offered, not move, so a drop target isn't invited to take the
        // bundle away from its place. The call returns when the drag has ended.
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }

private:
    QPoint pressed_;
};

// Push buttons in a dialog are auto-default unless told otherwise, and one with the focus would
// then take Return. Switching that off leaves the choice of the default button to
// FullDiskAccessView::refresh().
QPushButton* button(const QString& title, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setAutoDefault(false);
    return made;
}

}  // namespace

// Lays out every part once, for both states of the access. Nothing is rebuilt later: refresh()
// only shows or hides parts and changes the button titles.
FullDiskAccessView::FullDiskAccessView(SettingsFeature& settings, const ScanFeature& scan, QWidget* parent)
    : QWidget(parent), settings_(settings), scan_(scan) {
    setObjectName(QStringLiteral("fullDiskAccessPage"));
    setFixedWidth(pageWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(header("lock.shield", QCoreApplication::translate("Settings", "Allow Full Disk Access"),
                             QCoreApplication::translate("Settings", "So the scan can see all of your computer."),
                             this));
    column->addWidget(
        paragraph(QCoreApplication::translate("Settings",
                                              "The system keeps some folders private, like other apps' mail, "
                                              "messages and browser data. With Full Disk Access, the scan includes "
                                              "them, so the numbers add up."),
                  this));
    column->addWidget(
        secondary(QCoreApplication::translate("Settings",
                                              "Without it, the scan skips Desktop, Documents and Downloads, because "
                                              "the system would stop it to ask about each one."),
                  this));
    auto* notes = new QVBoxLayout();
    notes->setSpacing(6);
    notes->addWidget(
        labelRow("doc.text.magnifyingglass",
                 QCoreApplication::translate("Settings",
                                             "The scan reads names, sizes and dates, never your documents. To name a "
                                             "few things, it reads small files apps keep about their own data, such "
                                             "as a phone backup's device name."),
                 true, this));
    notes->addWidget(labelRow("lock.laptopcomputer",
                              QCoreApplication::translate("Settings", "Nothing about your files leaves your computer."),
                              true, this));
    column->addLayout(notes);

    box_ = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(6 + 6, 6 + 6, 6 + 6, 6 + 6);
    // This row and the steps below share the box, and refresh() shows exactly one of them,
    // depending on whether access is granted.
    granted_ = labelRow("checkmark.circle.fill", QCoreApplication::translate("Settings", "Full Disk Access is on."),
                        false, box_);
    granted_->setObjectName(QStringLiteral("accessOn"));
    boxLayout->addWidget(granted_);
    steps_ = new QWidget(box_);
    steps_->setObjectName(QStringLiteral("accessSteps"));
    auto* grid = new QGridLayout(steps_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->addWidget(new StepNumber(1, steps_), 0, 0, Qt::AlignTop);
    grid->addWidget(paragraph(QCoreApplication::translate(
                                  "Settings", "Open Privacy & Security in Settings, then Full Disk Access."),
                              steps_),
                    0, 1);
    grid->addWidget(new StepNumber(2, steps_), 1, 0, Qt::AlignVCenter);
    auto* drag = new QWidget(steps_);
    auto* dragRow = new QHBoxLayout(drag);
    dragRow->setContentsMargins(0, 0, 0, 0);
    dragRow->setSpacing(10);
    dragRow->addWidget(new DraggableAppIcon(drag));
    dragRow->addWidget(
        paragraph(QCoreApplication::translate(
                      "Settings", "Drag this icon into the list and turn it on, or click + and choose the app."),
                  drag),
        1);
    grid->addWidget(drag, 1, 1);
    grid->addWidget(new StepNumber(3, steps_), 2, 0, Qt::AlignTop);
    grid->addWidget(
        paragraph(QCoreApplication::translate("Settings",
                                              "Come back here. The app notices by itself, though the system may ask "
                                              "you to quit and reopen it first."),
                  steps_),
        2, 1);
    // The text column takes all the spare width, so the number badges keep their size and the
    // texts wrap beside them.
    grid->setColumnStretch(1, 1);
    boxLayout->addWidget(steps_);
    column->addWidget(box_);

    auto* buttons = new QHBoxLayout();
    // Both buttons start without a title, because title and action depend on the state; the
    // refresh() at the end of the constructor fills them in.
    cancel_ = button(QString(), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    default_ = button(QString(), this);
    default_->setObjectName(QStringLiteral("defaultButton"));
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(default_);
    column->addLayout(buttons);

    // The page is worked out again at the click instead of being kept from the last refresh(), so
    // the action fits the settings and the scan as they are at that moment.
    connect(cancel_, &QPushButton::clicked, this,
            [this] { FullDiskAccessPage::perform(settings_, FullDiskAccessPage::of(settings_, scan_).cancel.action); });
    connect(default_, &QPushButton::clicked, this, [this] {
        // The state may have changed since the button was last drawn; when the page has no default
        // button any more, the click does nothing.
        if (auto shown = FullDiskAccessPage::of(settings_, scan_).defaultButton)
            FullDiskAccessPage::perform(settings_, shown->action);
    });
    connect(&settings_, &SettingsFeature::accessChanged, this, &FullDiskAccessView::refresh);
    connect(&scan_, &ScanFeature::documentChanged, this, &FullDiskAccessView::refresh);
    // The signals report only later changes, so the first state has to be fetched here.
    refresh();
}

// Asks FullDiskAccessPage for the whole page and applies it, so it can run any number of times and
// in any order of signals. A hidden default button keeps its old title, which is replaced before
// it is shown again.
void FullDiskAccessView::refresh() {
    const auto page = FullDiskAccessPage::of(settings_, scan_);
    granted_->setVisible(page.granted);
    steps_->setVisible(!page.granted);
    cancel_->setText(qs(page.cancel.title));
    default_->setVisible(page.defaultButton.has_value());
    if (page.defaultButton) default_->setText(qs(page.defaultButton->title));
    // Return presses the default button; without one, the cancel button.
    default_->setDefault(page.defaultButton.has_value());
    cancel_->setDefault(!page.defaultButton.has_value());
}

void FullDiskAccessView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Access can be granted in the system's settings while this page is hidden, so it is looked up
    // again at each showing. The parts on screen change through accessChanged, which leads to
    // refresh().
    settings_.refreshAccess();
}

// The switch has no effect by itself: its state is read once, when Continue is clicked, and passed
// to continueMenuBarOnboarding(). Until then this page changes nothing in the settings.
MenuBarOnboardingView::MenuBarOnboardingView(SettingsFeature& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("menuBarPage"));
    setFixedWidth(pageWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(
        header("chart.line.uptrend.xyaxis", QCoreApplication::translate("Settings", "See What Changes"),
               QCoreApplication::translate("Settings", "Available space in the panel, and a daily history."), this));
    column->addWidget(paragraph(
        QCoreApplication::translate("Settings",
                                    "%1 can keep a small item in the panel that shows available space. Once a day it "
                                    "also measures caches, developer tools, AI models and backups, so What Changed "
                                    "can show what grew, and when.")
            .arg(shownAppName()),
        this));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const std::pair<std::string_view, QString> rows[] = {
        {"eye", QCoreApplication::translate("Settings", "It only reads. It never moves or deletes anything.")},
        {"clock", QCoreApplication::translate("Settings", "It measures in the background, at low priority.")},
        {"bell", QCoreApplication::translate(
                     "Settings", "It tells you when space is low, or when something grows by 10 GB or more in a day.")},
        {"lock.laptopcomputer",
         QCoreApplication::translate("Settings", "Nothing about your files leaves your computer.")},
    };
    int at = 0;
    for (const auto& [symbol, text] : rows) {
        auto* picture = symbolLabel(symbol, 16, this);
        grid->addWidget(picture, at, 0, Qt::AlignCenter);
        grid->addWidget(secondary(text, this), at, 1);
        ++at;
    }
    // The symbols are 16 wide and centred in a column of at least 20, so the texts beside them
    // start at one common edge.
    grid->setColumnMinimumWidth(0, 20);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(4);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    toggle_ = new QCheckBox(
        QCoreApplication::translate("Settings", "Show available space in the panel and keep a daily history"), box);
    // Starting switched on means that pressing Return at once accepts the panel item; declining
    // takes a deliberate click.
    toggle_->setChecked(true);
    boxLayout->addWidget(toggle_);
    auto* note = secondary(
        QCoreApplication::translate("Settings",
                                    "It's added to the programs that start with your session. You can turn it "
                                    "off in Settings at any time."),
        box);
    QFont small = note->font();
    // The note is set relative to the font in use, so it follows the user's text size: 10 points
    // become 9.2.
    small.setPointSizeF(small.pointSizeF() * 0.92);
    note->setFont(small);
    boxLayout->addWidget(note);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    continue_ = new QPushButton(QCoreApplication::translate("Settings", "Continue"), this);
    continue_->setObjectName(QStringLiteral("defaultButton"));
    continue_->setDefault(true);
    buttons->addWidget(continue_);
    column->addLayout(buttons);
    connect(continue_, &QPushButton::clicked, this,
            [this] { continueMenuBarOnboarding(settings_, toggle_->isChecked()); });
}

OnboardingDialog::OnboardingDialog(SettingsFeature& settings, const ScanFeature& scan, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("onboardingSheet"));
    setWindowTitle(QCoreApplication::translate("Settings", "Welcome"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout holds the dialog at its size hint, so the user can't resize it and a change of
    // page changes the window's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    stack_ = new QStackedWidget(this);
    access_ = new FullDiskAccessView(settings_, scan, stack_);
    stack_->addWidget(access_);
    layout->addWidget(stack_);
    connect(&settings_, &SettingsFeature::onboardingPagesChanged, this, &OnboardingDialog::followPages);
    // The dialog isn't visible yet, so this first call gets past the check for a closing sheet and
    // picks a page whatever the settings say.
    followPages();
}

QWidget* OnboardingDialog::currentPage() const {
    return stack_->currentWidget();
}

// Sets page_ and the stack's current widget together; mayDismiss() and keyPressEvent() rely on
// page_ matching what is shown. A stack is as large as its largest page, but a page with an
// ignored size policy counts as nothing, so the loop below marks the hidden pages that way to keep
// a tall one from stretching a short one.
void OnboardingDialog::followPages() {
    // Once the sheet is being closed it keeps the page it showed.
    if (!settings_.showsOnboarding() && isVisible()) return;
    page_ = shownOnboardingPage(settings_.onboardingPages());
    if (page_ == OnboardingPage::menuBar) {
        // menuBar_ is a QPointer and becomes null once a dropped page has been deleted, so a later
        // visit makes a new page with its switch on again.
        if (!menuBar_) {
            menuBar_ = new MenuBarOnboardingView(settings_, stack_);
            stack_->addWidget(menuBar_);
        }
        stack_->setCurrentWidget(menuBar_);
        access_->hide();
    } else {
        stack_->setCurrentWidget(access_);
        if (menuBar_) {
            stack_->removeWidget(menuBar_);
            // Deletion waits for the event loop, because a change of pages may arrive while the
            // Continue button of this very page is still handling its click.
            menuBar_->deleteLater();
        }
    }
    // Only the shown page counts for the size.
    for (int i = 0; i < stack_->count(); ++i)
        stack_->widget(i)->setSizePolicy(QSizePolicy::Preferred, stack_->widget(i) == stack_->currentWidget()
                                                                     ? QSizePolicy::Preferred
                                                                     : QSizePolicy::Ignored);
    // The stack goes first, so that the dialog then fits itself around the new page.
    stack_->adjustSize();
    adjustSize();
}

// The page has a say only while the settings still ask for the onboarding. Once they don't,
// closing is allowed from either page, which lets the sheet go away after its last step.
bool OnboardingDialog::mayDismiss() const {
    return !settings_.showsOnboarding() || isOnboardingDismissable(page_);
}

// QDialog's own ways of cancelling end here, so a page that may not be dismissed holds against
// those too, not just against the window's close button.
void OnboardingDialog::reject() {
    if (mayDismiss()) QDialog::reject();
}

void OnboardingDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is the access page's cancel button; the panel page ignores it.
        if (page_ == OnboardingPage::fullDiskAccess && settings_.showsOnboarding()) access_->cancelButton()->click();
        // Accepting the key on both pages keeps it from QDialog, which would answer Escape with
        // reject(). Other keys go on to QDialog, where Return finds the default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OnboardingDialog::closeEvent(QCloseEvent* event) {
    if (!mayDismiss()) {
        // An ignored close event leaves the window open. When closing is allowed,
        // QDialog::closeEvent() calls reject() on a visible dialog, so mayDismiss() is asked a
        // second time and must still agree.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace app

#include "moc_OnboardingDialog.cpp"
