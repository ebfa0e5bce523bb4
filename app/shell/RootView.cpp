/*
 * Builds the three columns of a window and keeps them, and the modal dialogs over it, in step with
 * AppModel. The constructor makes the widgets, connects the model's change signals to a few
 * refresh functions and runs these for the first time; from then on a signal leads to a function
 * that compares the model's present value with the widget it holds and makes, changes or closes
 * what differs. User actions go the other way: they write to the model, whose signal then brings
 * the visible change. Dialogs delete themselves on closing, so they are held by QPointer, which
 * turns null by itself.
 */
#include "app/shell/RootView.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/Appearance.h"
#include "app/core/OfferedPages.h"
#include "app/core/RunMode.h"
#include "app/core/SmallControls.h"
#include "app/inspector/InspectorView.h"
#include "app/map/OverviewView.h"
#include "app/monitor/SystemMonitorModel.h"
#include "app/shell/AppModel.h"
#include "app/shell/InspectorActions.h"
#if __has_include("app/shell/SidebarView.h")
#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/Symbols.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/SidebarView.h"
// Set when the sidebar's header can be found; the constructor then makes the real sidebar instead
// of a placeholder with fixed width limits.
#define PARDLE_HAS_SIDEBAR_VIEW 1
#endif

namespace app {
namespace {

// Widths in pixels. The minimum and maximum are enforced on the inspector column, while the ideal
// only feeds the splitter's first sizes.
constexpr int inspectorMinimum = 280, inspectorIdeal = 400, inspectorMaximum = 640;

// Tells from the model alone whether a sheet should be open; refreshSheets() compares this with
// the dialogs it holds. The switch has no default, so a compiler can warn about a new kind without
// a case; the final return is for values outside the listed ones.
bool isPresented(const AppModel& model, SheetKind kind) {
    switch (kind) {
        case SheetKind::onboarding:
            return model.settings().showsOnboarding();
        case SheetKind::accessIssues:
            return model.settings().showsAccessIssues();
        case SheetKind::cleanupReview:
            return model.cleanup().review().has_value();
        case SheetKind::uninstallReview:
            return model.applications().uninstallReview().has_value();
        case SheetKind::itemSheet:
            return model.itemSheet().sheet().has_value();
        // With the confirmation off and a result whose failedPaths is empty this gives false, so
        // an emptying that left nothing behind shows no sheet; one failed path is enough to show
        // it.
        case SheetKind::emptyTrash:
            // The confirmation, or the report of items that stayed in the Trash.
            return model.cleanup().showsEmptyTrashConfirmation() ||
                   (model.cleanup().emptyTrashResult() && !model.cleanup().emptyTrashResult()->failedPaths.empty());
    }
    return false;
}

// The counterpart of isPresented(): it resets what that function reads for the kind. The two
// switches must change together, or a sheet the user closed would still count as presented and
// open again at the next refresh.
void dismiss(AppModel& model, SheetKind kind) {
    switch (kind) {
        case SheetKind::onboarding:
            model.settings().setShowsOnboarding(false);
            return;
        case SheetKind::accessIssues:
            model.settings().setShowsAccessIssues(false);
            return;
        case SheetKind::cleanupReview:
            model.cleanup().setReview(std::nullopt);
            return;
        case SheetKind::uninstallReview:
            model.applications().setUninstallReview(std::nullopt);
            return;
        case SheetKind::itemSheet:
            model.itemSheet().setSheet(std::nullopt);
            return;
        case SheetKind::emptyTrash:
            // Both values are reset, as either one alone can keep isPresented() true for this
            // kind.
            model.cleanup().setShowsEmptyTrashConfirmation(false);
            model.cleanup().setEmptyTrashResult(std::nullopt);
            return;
    }
}

// refreshSheets() walks this list and nothing else, so a kind left out would neither open nor
// close. Sheets that become due in the same pass open in this order.
constexpr SheetKind allSheets[] = {SheetKind::onboarding,      SheetKind::accessIssues, SheetKind::cleanupReview,
                                   SheetKind::uninstallReview, SheetKind::itemSheet,    SheetKind::emptyTrash};

}  // namespace

SidebarItem RootView::shownSection(const AppModel& model) {
    return model.section().value_or(SidebarItem::overview);
}

// The answer rests on the section and on the scan's activity, which is why the constructor runs
// refreshInspector() on the signals of both.
bool RootView::showsScanProgress(const AppModel& model) {
    return shownSection(model) == SidebarItem::overview &&
           (model.scan().activity() == Activity::scanning || model.scan().activity() == Activity::analyzing);
}

// Both references are kept, so the model and the actions must outlive this widget. The columns
// join the splitter from left to right, and the stretch factors and sizes further down address
// them by that index.
RootView::RootView(AppModel& model, WindowActions& actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(actions) {
    registerMapPage();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    // Without this the splitter's handles could drag a column down to nothing, past its minimum
    // width.
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);

    // The sidebar column: always there, 250 to 360 wide (wider where its texts need it).
#ifdef PARDLE_HAS_SIDEBAR_VIEW
    auto* sidebar = new SidebarView(model_, splitter_);
    // The callback is looked up at the moment of the request, so it may be filled in after this
    // constructor has run; while it is empty the request is dropped.
    connect(sidebar, &SidebarView::openWindowRequested, this, [this](const QString& id) {
        if (actions_.openWindow) actions_.openWindow(id.toStdString());
    });
    // The highlight section is optional: with no factory registered the sidebar is simply not
    // given one.
    if (auto& make = viewFactories().highlightSection) sidebar->setHighlightSection(make(model_, sidebar));
    sidebar_ = sidebar;
#else
    constexpr int sidebarMinimum = 250, sidebarMaximum = 360;
    sidebar_ = makePlaceholder(QCoreApplication::translate("Shell", "Sidebar"), splitter_);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
#endif
    sidebar_->installEventFilter(this);
    splitter_->addWidget(sidebar_);

    // The detail column: the section's title, the status line and the page, at least 360 by 420.
    detail_ = new QWidget(splitter_);
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    auto* header = new QWidget(detail_);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 8, 14, 6);
    headerLayout->setSpacing(1);
    title_ = new QLabel(header);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    // A 10 point font becomes 11.5 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title_->setFont(titleFont);
    title_->setAccessibleName(QCoreApplication::translate("Shell", "Page title"));
    status_ = new QLabel(header);
    status_->setObjectName(QStringLiteral("pageSubtitle"));
    // A label otherwise guesses from the content whether it is rich text; this way characters that
    // look like markup are shown as they are.
    status_->setTextFormat(Qt::PlainText);
    showAsSecondaryText(status_);
    status_->setAccessibleName(QCoreApplication::translate("Shell", "Scan status"));
    headerLayout->addWidget(title_);
    headerLayout->addWidget(status_);
    detailLayout->addWidget(header);
    pages_ = new QStackedWidget(detail_);
    pages_->setMinimumSize(360, 420);
    detailLayout->addWidget(pages_, 1);
    mapPage_ = new OverviewView(model_.scan(), model_.mapTools(), model_.settings(), model_, model_, model_.defaults(),
                                pages_);
    pages_->addWidget(mapPage_);
    splitter_->addWidget(detail_);

    // The inspector column: a close button above the content, 280 to 640 wide.
    inspector_ = new QWidget(splitter_);
    inspector_->setObjectName(QStringLiteral("inspector"));
    inspector_->setMinimumWidth(inspectorMinimum);
    inspector_->setMaximumWidth(inspectorMaximum);
    auto* inspectorLayout = new QVBoxLayout(inspector_);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    inspectorLayout->setSpacing(0);
    auto* closeRow = new QHBoxLayout();
    closeRow->setContentsMargins(12, 8, 12, 0);
    closeRow->addStretch(1);
    auto* close = new QToolButton(inspector_);
    close->setObjectName(QStringLiteral("hideInspector"));
    close->setIcon(symbolIcon("xmark"));
    close->setAutoRaise(true);
    close->setToolTip(QCoreApplication::translate("Shell", "Hide the inspector"));
    close->setAccessibleName(QCoreApplication::translate("Shell", "Hide the inspector"));
    // The button does not hide the column itself. It writes the model, and showsInspectorChanged
    // then brings refreshInspector(), so this way of closing and a change from elsewhere take the
    // same path.
    connect(close, &QToolButton::clicked, this, [this] { model_.mapTools().setShowsInspector(false); });
    closeRow->addWidget(close);
    inspectorLayout->addLayout(closeRow);
    splitter_->addWidget(inspector_);
    splitter_->setStretchFactor(0, 0);
    // Only the middle column stretches: when the window grows, the extra width goes to the page,
    // while the sidebar and the inspector keep theirs.
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    // These act as proportions rather than exact widths, since the splitter shares out the width
    // it really has; the columns' minimum and maximum widths still hold.
    splitter_->setSizes({280, 1000, inspectorIdeal});

    // A change of section can change the inspector too, as the scan progress belongs to the Map
    // page only.
    connect(&model_, &AppCore::sectionChanged, this, [this] {
        showSection();
        refreshInspector();
    });
    // A new document or space report can take away the data a page needs, so the current section
    // is checked again. If it is still offered, showSection() keeps the existing page and does not
    // build another.
    connectEach(&model_.scan(), this, &RootView::showSection, &ScanFeature::documentChanged,
                &ScanFeature::spaceReportChanged);
    connect(&model_.scan(), &ScanFeature::activityChanged, this, [this] {
        refreshInspector();
        refreshStatus();
    });
    connect(&model_.mapTools(), &MapToolsFeature::showsInspectorChanged, this, &RootView::refreshInspector);
    connectEach(&model_.scan(), this, &RootView::refreshStatus, &ScanFeature::documentChanged,
                &ScanFeature::liveChanged, &ScanFeature::changesChanged, &ScanFeature::meterChanged);
    connect(&model_.mapTools(), &MapToolsFeature::sizeModeChanged, this, &RootView::refreshStatus);
    connectEach(&model_, this, &RootView::refreshStatus, &AppCore::statusChanged, &AppCore::sectionChanged);
    // The System Monitor page's line names the machine once its first sample is in: read it again with
    // each sample, as the moment the window's status does.
    if (const auto& monitor = model_.systemMonitor())
        connect(monitor.get(), &SystemMonitorModel::sampleChanged, this, &RootView::refreshStatus);
    // Each value that isPresented() reads has its change signal tied to refreshSheets() in these
    // connections. A new sheet kind needs the same, or it would appear only when some other signal
    // happens to fire.
    connectEach(&model_.settings(), this, &RootView::refreshSheets, &SettingsFeature::showsOnboardingChanged,
                &SettingsFeature::showsAccessIssuesChanged);
    connectEach(&model_.cleanup(), this, &RootView::refreshSheets, &CleanupFeature::reviewChanged,
                &CleanupFeature::showsEmptyTrashConfirmationChanged, &CleanupFeature::emptyTrashResultChanged);
    connect(&model_.itemSheet(), &ItemSheetFeature::sheetChanged, this, &RootView::refreshSheets);
    connect(&model_.applications(), &ApplicationsFeature::uninstallReviewChanged, this, &RootView::refreshSheets);
    connect(&model_.settings(), &SettingsFeature::showsFolderPickerChanged, this, &RootView::refreshFolderChooser);
    connect(&model_, &AppCore::alertChanged, this, &RootView::refreshAlert);

    // Signals report later changes only, so the state the model already has is read once by hand.
    showSection();
    refreshStatus();
    refreshInspector();
    // The window's server of preview requests (it draws nothing).
    if (auto& make = viewFactories().previewer) make(model_, this);
    // The presentations wait until the window is on screen, as sheets need one.
    QTimer::singleShot(0, this, [this] {
        refreshSheets();
        refreshFolderChooser();
        refreshAlert();
    });
}

RootView::~RootView() = default;

QWidget* RootView::currentPage() const {
    return pages_->currentWidget();
}

// Uses find() because operator[] would add an entry and is not available on a const map. An entry
// can remain after its dialog was deleted; its QPointer is null then, so the caller gets nullptr
// in that case as well.
QDialog* RootView::sheet(SheetKind kind) const {
    auto found = sheets_.find(kind);
    return found == sheets_.end() ? nullptr : found->second.data();
}

// Brings the title and the page stack in line with the model's section. The Map page is only
// raised, while another section gets a new page unless its page is already there. Going from one
// such section to the Map and back therefore builds that page twice, as the visit to the Map drops
// it.
void RootView::showSection() {
    const SidebarItem section = shownSection(model_);
    // A page that is not offered (no view, or the scan no longer holds its data) gives way to the Map.
    if (!isPageOffered(model_, section)) {
        // Nothing is drawn in this pass: the sectionChanged signal that follows the write runs
        // this function again with the Map.
        model_.setSection(SidebarItem::overview);
        return;
    }
    title_->setText(QString::fromUtf8(title(section).data(), static_cast<qsizetype>(title(section).size())));
    if (section == SidebarItem::overview) {
        // page_ is a QPointer, so a page destroyed from elsewhere counts as missing in the next
        // condition and is made anew even if the section is the same.
        pages_->setCurrentWidget(mapPage_);
    } else if (section != pageSection_ || !page_) {
        // Every other page starts afresh with each change of section; the model keeps its state.
        QWidget* page = makeOrPlaceholder(viewFactories().pages[section], model_, title_->text(), pages_);
        pages_->addWidget(page);
        // The new page is raised before the old one leaves; removing the current page first would
        // make the stack show some other page in between.
        pages_->setCurrentWidget(page);
        if (page_) {
            pages_->removeWidget(page_);
            // removeWidget() leaves the page alive as a child of the stack. Its deletion is
            // deferred because this code may be running inside a signal that the page itself set
            // off.
            page_->deleteLater();
        }
        page_ = page;
    } else {
        pages_->setCurrentWidget(page_);
    }
    if (section == SidebarItem::overview && page_) {
        // The Map is already raised here, so the page that goes is no longer the current one.
        pages_->removeWidget(page_);
        page_->deleteLater();
        page_ = nullptr;
    }
    // Left empty for the Map, matching the dropped page_, so the next other section differs from
    // it and gets a page.
    pageSection_ = section == SidebarItem::overview ? std::nullopt : std::optional<SidebarItem>(section);
}

void RootView::refreshStatus() {
    // The one-line scan status of the model, the same on every page.
    status_->setText(QString::fromStdString(model_.statusText()));
}

// Shows or hides the column and makes its content on demand. The content is replaced only when it
// must switch between scan progress and the inspector; otherwise it stays, with whatever state it
// holds.
void RootView::refreshInspector() {
    inspector_->setVisible(model_.mapTools().showsInspector());
    // While hidden, the content is left as it was, even if a scan starts. The check is made up for
    // when the column is shown again.
    if (!model_.mapTools().showsInspector()) return;
    const bool progress = showsScanProgress(model_);
    // The optional starts empty and an empty one equals neither true nor false, so it cannot match
    // before a content has been made.
    if (inspectorContent_ && inspectorShowsProgress_ == progress) return;
    if (inspectorContent_) retireWidget(inspectorContent_);
    auto& factories = viewFactories();
    // Scan progress comes first, then an inspector registered with the factories; failing both,
    // InspectorView is made directly from the model's features.
    if (progress)
        inspectorContent_ = makeOrPlaceholder(factories.scanProgress, model_,
                                              QCoreApplication::translate("Shell", "Scan Progress"), inspector_);
    else if (factories.inspector)
        inspectorContent_ = makeOrPlaceholder(factories.inspector, model_,
                                              QCoreApplication::translate("Shell", "Inspector"), inspector_);
    else
        inspectorContent_ =
            new InspectorView(model_.scan(), model_.mapTools(), model_.settings(), model_.cleanup(), model_.itemSheet(),
                              model_.inspector(), model_.hubs(), model_.spaceHistory(), model_.applications(), model_,
                              inspectorPage(model_), inspectorContext(model_), inspector_);
    // Clears a minimum size the content may have been given, so that the column's own limits of
    // 280 to 640 decide.
    inspectorContent_->setMinimumSize(0, 0);
    inspectorShowsProgress_ = progress;
    // The cast relies on the constructor having given this column a QVBoxLayout. The stretch of 1
    // lets the content take the height below the close button.
    static_cast<QVBoxLayout*>(inspector_->layout())->addWidget(inspectorContent_, 1);
}

// Opens what the model presents and has no dialog, and closes what has a dialog but is no longer
// presented. The other two combinations need nothing, so it can run on any related signal.
void RootView::refreshSheets() {
    for (SheetKind kind : allSheets) {
        // The first visit adds a null entry. References into a std::map stay valid when entries
        // are added, so a nested call does not disturb this one.
        auto& open = sheets_[kind];
        const bool presented = isPresented(model_, kind);
        if (presented && !open) {
            // A factory that makes its own dialog (its size, default button and Escape rules) is
            // shown as it is; any other content goes into a plain dialog.
            QWidget* made = nullptr;
            // The parent is the top-level window, which is what a window-modal dialog blocks. With
            // no factory, made stays null and a placeholder is shown.
            if (auto& make = viewFactories().sheets[kind]) made = make(model_, window());
            auto* dialog = qobject_cast<QDialog*>(made);
            const bool ownDialog = dialog != nullptr;
            if (!dialog) dialog = new QDialog(window());
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            if (dialog->windowTitle().isEmpty()) dialog->setWindowTitle(sheetTitle(kind));
            if (!ownDialog && made) {
                auto* layout = new QVBoxLayout(dialog);
                // The factory made the content as a child of the window; here it moves into the
                // dialog and is destroyed with it.
                made->setParent(dialog);
                layout->addWidget(made);
            } else if (!ownDialog) {
                auto* layout = new QVBoxLayout(dialog);
                layout->addWidget(makePlaceholder(sheetTitle(kind), dialog));
                auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
                connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
                layout->addWidget(buttons);
            }
            // Closing the sheet in any way clears its model property.
            connect(dialog, &QDialog::finished, this, [this, kind] {
                // The test tells the two directions apart: after a close by the user the model
                // still presents the sheet and must be reset, but after a close by the model there
                // is nothing left to write.
                if (isPresented(model_, kind)) dismiss(model_, kind);
            });
            // Recorded before opening, so that a nested refresh finds the dialog and does not make
            // a second one.
            open = dialog;
            dialog->open();
        } else if (!presented && open) {
            // The entry is emptied first, because close() emits finished and its handlers may lead
            // back here; they then find no open dialog to close again.
            QPointer<QDialog> closing = open;
            open = nullptr;
            closing->close();
        }
    }
}

// Follows the pattern of refreshSheets() for a single dialog: the model's flag opens and closes
// it, and finishing the dialog resets the flag.
void RootView::refreshFolderChooser() {
    if (model_.settings().showsFolderPicker() && !chooser_) {
        auto* chooser = new QFileDialog(window(), QCoreApplication::translate("Shell", "Choose a Folder to Scan"));
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setWindowModality(Qt::WindowModal);
        chooser->setFileMode(QFileDialog::Directory);
        chooser->setOption(QFileDialog::ShowDirsOnly);
        chooser->setAcceptMode(QFileDialog::AcceptOpen);
        chooser->setLabelText(QFileDialog::Accept, QCoreApplication::translate("Shell", "Scan"));
        // It opens in the home folder, not in the folder the program was started from.
        chooser->setDirectory(QString::fromStdString(std::string(model_.environment().places.context.home())));
        if (!model_.environment().nativeFileDialogs) chooser->setOption(QFileDialog::DontUseNativeDialog);
        // Only an accepted choice emits this signal; cancelling reaches just the finished handler,
        // which lowers the flag in both cases.
        connect(chooser, &QFileDialog::fileSelected, this, &RootView::scanChosenFolder);
        connect(chooser, &QFileDialog::finished, this, [this] {
            if (model_.settings().showsFolderPicker()) model_.settings().setShowsFolderPicker(false);
        });
        chooser_ = chooser;
        chooser->open();
    } else if (!model_.settings().showsFolderPicker() && chooser_) {
        // As with the sheets, the member is cleared before close() so that a nested call sees no
        // chooser.
        QPointer<QFileDialog> closing = chooser_;
        chooser_ = nullptr;
        closing->close();
    }
}

// Whether a scan can start is asked now, since that may have changed while the dialog was open; if
// it cannot, the choice is dropped.
void RootView::scanChosenFolder(const QString& path) {
    if (path.isEmpty() || !model_.scan().canScan()) return;
    // The file system's own bytes of the name, as the dialog decoded them.
    model_.scan().scan(QFile::encodeName(path).toStdString());
}

// Unlike the sheets, an open box is reused: when a new alert replaces the present one, its texts
// change in place and no second box is stacked on it.
void RootView::refreshAlert() {
    const auto& alert = model_.alert();
    if (alert) {
        if (!alert_) {
            auto* box = new QMessageBox(window());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->setIcon(QMessageBox::NoIcon);
            // The single button is both the default and the escape button, so Enter and Escape
            // dismiss the alert alike.
            QPushButton* ok = box->addButton(QCoreApplication::translate("Shell", "OK"), QMessageBox::RejectRole);
            box->setDefaultButton(ok);
            box->setEscapeButton(ok);
            // Dismissing the alert in any way clears the model's alert.
            connect(box, &QMessageBox::finished, this, [this, box] {
                // Only the box still on record clears the member. This happens before the model is
                // written, so the refresh that follows finds neither alert nor box and does
                // nothing.
                if (alert_ == box) alert_ = nullptr;
                if (model_.alert()) model_.setAlert(std::nullopt);
            });
            alert_ = box;
        }
        alert_->setWindowTitle(QString::fromStdString(alert->title));
        alert_->setText(QString::fromStdString(alert->title));
        // The desktop draws the title in its title bar, in a bolder font beside its buttons: the
        // box's text is at least that wide, so that the title is never cut ("Could… e Scan").
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
        // A title that measures 240 pixels in this font asks for a text at least 400 wide.
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(alert_->windowTitle()) + 160;
        // This is the object name Qt gives the text label inside a message box. If no such label
        // is found, the width is left alone and the alert still shows.
        if (auto* text = alert_->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            text->setMinimumWidth(titleWidth);
        alert_->setInformativeText(QString::fromStdString(alert->message));
        if (!alert_->isVisible()) alert_->open();
    } else if (alert_) {
        QPointer<QMessageBox> closing = alert_;
        alert_ = nullptr;
        closing->close();
    }
}

// A Hide event also reaches the sidebar when the whole window is hidden; the isVisible() test
// leaves that case alone. Showing is put off until the hiding has finished, and the timer is bound
// to the sidebar so that it lapses if that is destroyed. The event itself is passed on.
bool RootView::eventFilter(QObject* watched, QEvent* event) {
    // The sidebar cannot be hidden away: a hidden sidebar comes back at once.
    if (watched == sidebar_ && event->type() == QEvent::Hide && isVisible())
        QTimer::singleShot(0, sidebar_, [sidebar = sidebar_] { sidebar->show(); });
    return QWidget::eventFilter(watched, event);
}

}  // namespace app

#include "moc_RootView.cpp"
