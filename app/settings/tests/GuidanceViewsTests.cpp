// The path bar, the previewer, the access page, the onboarding and access issues sheets and the
// settings window as widgets over a model with manual executors and clock, offscreen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/core/FinderPathBar.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/PreviewPanel.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/AccessIssuesDialog.h"
#include "app/settings/OnboardingDialog.h"
#include "app/settings/SettingsFeature.h"
#include "app/settings/UpdateFeed.h"
#include "app/shell/SettingsWindow.h"
#include "app/testing/TestEnvironment.h"
#include "app/testing/ViewsHarness.h"
#include "rules/tests/TestSupport.h"
#include "support/Translation.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::application;
using testing::processEvents;

/// The settings window over the model's own features.
SettingsWindow settingsWindowOf(AppModel& model) {
    // The window is built straight into the caller's variable. A QWidget can be neither copied nor
    // moved, so this has to stay one return of an unnamed object.
    return SettingsWindow(model, model.settings(), model.panelAgent(), model.helper(), model.cleanup(),
                          model.applications(), model.snapshots(), model.itemSheet());
}

/// A model whose environment the test fills.
struct Harness : testing::ModelHarness {
    /// A build with the panel agent, so Settings has its Panel tab.
    explicit Harness(const std::function<void(AppModelEnvironment&)>& fill = {})
        : ModelHarness([&fill](AppModelEnvironment& environment) {
              // Set before the test's own fill runs, so a fill that sets the same flag wins.
              environment.settings.offersMenuBarPage = true;
              // The default argument is an empty std::function, and calling one throws, hence the
              // check.
              if (fill) fill(environment);
          }) {}

    // Writes the bytes as given into the harness's folder and returns the full path. Binary mode
    // and the string's own length keep line ends and NUL bytes intact. No subfolder is made, so
    // the name must be a plain file name.
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = folder.path() + "/" + name;
        // The unnamed stream closes at the end of this statement, so the bytes are flushed before
        // the path is handed back.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

}  // namespace
namespace testing {
// A small scan of "/data" with one file and no issues, for tests that only need some document in
// place. It stands outside the unnamed namespaces around it and so has external linkage.
std::shared_ptr<const ScanDocument> WindowModelHarnessDocument() {
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {file("docs/a", 10)}), {}};
    // The scan is moved into the document and must not be read after this call.
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), makeMatcher({}), 1, support::Date{}));
}
}  // namespace testing
namespace {

// The path buttons from left to right, so index 0 is the root. The order comes from their x
// positions, which mean something only once the bar has been laid out: show it and process events
// first.
std::vector<QToolButton*> components(const FinderPathBar& bar) {
    // Found by object name, which keeps any other tool button in the bar out of the count.
    auto buttons = bar.findChildren<QToolButton*>(QStringLiteral("pathComponent"));
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return std::vector<QToolButton*>(buttons.begin(), buttons.end());
}

TEST(FinderPathBarView, ClicksReportTheComponentsURLs) {
    application();
    FinderPathBar bar;
    std::vector<std::string> selected;
    bar.onSelect = [&selected](const std::string& url) { selected.push_back(url); };
    bar.resize(800, 30);
    // Five components: the root, home, bob, the folder with the escape, and the file. The byte E9
    // alone is not valid UTF-8, so the name can be shown only approximately while the URL must
    // keep the exact byte.
    bar.setUrl("file:///home/bob/caf%E9/notes.txt");
    bar.show();
    processEvents();
    auto buttons = components(bar);
    ASSERT_EQ(buttons.size(), 5u);
    // The undecodable byte appears as the replacement character in the label. The clicks below
    // check that the reported URL still says %E9 and was not rebuilt from this label.
    EXPECT_EQ(buttons[3]->text(), QStringLiteral("caf\uFFFD"));
    QTest::mouseClick(buttons[4], Qt::LeftButton);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // In click order: the file's URL comes back unchanged, while each folder above it, the root
    // included, ends in a slash.
    EXPECT_EQ(selected,
              (std::vector<std::string>{"file:///home/bob/caf%E9/notes.txt", "file:///home/bob/caf%E9/", "file:///"}));
    // The same URL again leaves the bar as it is.
    bar.setUrl("file:///home/bob/caf%E9/notes.txt");
    // Compares the button pointers, not their texts: a rebuilt bar could show the same words with
    // new widgets.
    EXPECT_EQ(components(bar)[4], buttons[4]);
    // A shorter path leaves the root and home, so the three surplus buttons have to go.
    bar.setUrl("file:///home/");
    processEvents();  // the old components go once the event that replaced them is done
    EXPECT_EQ(components(bar).size(), 2u);
}

std::string urlOf(const std::string& path) {
    return "file://" + QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
}

// Walks one shared panel through a run of requests, where each step depends on the state the one
// before left: open, switch to another file, close on a repeat, then the same with a sheet over
// the window.
TEST(PreviewPanelView, RequestsOpenSwitchAndClose) {
    Harness harness;
    const std::string text = harness.file("notes.txt", "first line\nsecond line\n");
    const std::string other = harness.file("other.txt", "other\n");
    QWidget window;
    // The window owns the host as its parent, so nothing here deletes it.
    auto* host = new PreviewHost(harness.model->mapTools(), &window);
    window.resize(400, 300);
    window.show();
    auto& panel = PreviewPanel::shared();

    // The second string differs in every request of this test, so two requests for the same file
    // are still different values.
    harness.model->mapTools().setQuickLookRequest(QuickLookRequest{urlOf(text), "1"});
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.controller(), host);
    EXPECT_EQ(panel.content().kind, PreviewKind::text);
    EXPECT_EQ(panel.findChild<QPlainTextEdit*>(QStringLiteral("previewText"))->toPlainText(),
              QStringLiteral("first line\nsecond line\n"));

    // Another file while the panel is open replaces the content and keeps the panel up.
    harness.model->mapTools().setQuickLookRequest(QuickLookRequest{urlOf(other), "2"});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.url(), urlOf(other));

    // The same file as the request before: asking again for what is shown closes the panel.
    harness.model->mapTools().setQuickLookRequest(QuickLookRequest{urlOf(other), "3"});
    EXPECT_FALSE(panel.isVisible());

    // A window with a sheet leaves the request to the sheet's own host.
    QDialog sheet(&window);
    // Set before the sheet is shown, since Qt does not apply a change of modality to a window that
    // is already visible.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    // The sheet has no host yet and the window's host holds back, so nobody opens the panel.
    harness.model->mapTools().setQuickLookRequest(QuickLookRequest{urlOf(text), "4"});
    EXPECT_FALSE(panel.isVisible());
    // With a host of its own the sheet takes the next request, and the controller check tells the
    // two hosts apart.
    auto* sheetHost = new PreviewHost(harness.model->mapTools(), &sheet);
    harness.model->mapTools().setQuickLookRequest(QuickLookRequest{urlOf(text), "5"});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.controller(), sheetHost);
    sheet.hide();

    // Space and Escape close it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        // The key's number goes into the string, so the two passes send different requests for the
        // same file.
        harness.model->mapTools().setQuickLookRequest(QuickLookRequest{urlOf(text), "k" + std::to_string(key)});
        ASSERT_TRUE(panel.isVisible());
        // The key is sent to the text view inside the panel, not to the panel itself, because that
        // child is the one that would receive it first when it has the focus.
        QTest::keyClick(panel.findChild<QPlainTextEdit*>(QStringLiteral("previewText")), key);
        EXPECT_FALSE(panel.isVisible());
    }
}

// Covers which kind of preview a path gets, then how much of an image or a long text is loaded,
// then a file the reader has no right to open.
TEST(PreviewPanelView, OnlyRegularFilesAreReadAndOnlyWhatIsShown) {
    Harness harness;
    const QSize bounds(400, 300);
    QImage image(1200, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const std::string png = harness.folder.path() + "/wide.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    const std::string fifo = harness.folder.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = harness.file("a.txt", "hello");
    const std::string link = harness.folder.path() + "/link.txt";
    fs::create_symlink(text, link);
    // 200 KiB is 204800 bytes, more than the preview's text limit, so the cut can be checked
    // further down.
    const std::string big = harness.file("big.log", std::string(200 * 1024, 'x'));

    struct Case {
        std::string path;
        PreviewKind kind;
    };
    // The file calls inside the list create their files while the array is built. The binary
    // sample passes its length, 7, because it holds NUL bytes. Its literal is split after \x7F
    // since the E that follows is a hexadecimal digit and would be read as part of the escape.
    const Case cases[] = {
        {png, PreviewKind::image},
        {text, PreviewKind::text},
        {fifo, PreviewKind::facts},  // a pipe would block a read: never opened
        {link, PreviewKind::facts},  // a link is not followed
        {harness.file("empty.txt", ""), PreviewKind::facts},
        {harness.file("blob.bin", std::string("\x7F"
                                              "ELF\0\0\1",
                                              7)),
         PreviewKind::facts},
        {harness.folder.path(), PreviewKind::facts},
        {harness.folder.path() + "/missing", PreviewKind::facts},
        {big, PreviewKind::text},
    };
    for (const auto& c : cases) {
        const auto content = loadPreviewContent(c.path, bounds);
        EXPECT_EQ(content.kind, c.kind) << c.path;
    }
    const auto scaled = loadPreviewContent(png, bounds);
    // The image keeps its proportions: 1200 by 600 into 400 by 300 gives factors of 1/3 and 1/2,
    // the smaller one applies, and the result is 400 by 200.
    EXPECT_EQ(scaled.image.size(), QSize(400, 200));
    // The text stops at the limit, yet the size below still reports the whole file. The content is
    // plain ASCII, so characters and bytes count the same here.
    EXPECT_EQ(loadPreviewContent(big, bounds).text.size(), static_cast<qsizetype>(previewTextLimit));
    EXPECT_EQ(loadPreviewContent(big, bounds).size, 200u * 1024);
    // A folder gets the same facts kind as a missing path or a pipe; this flag is what sets it
    // apart.
    EXPECT_TRUE(loadPreviewContent(harness.folder.path(), bounds).isFolder);

    // A file its reader may not open shows the facts only.
    ::chmod(harness.folder.path().c_str(), 0755);
    ::chmod(text.c_str(), 0600);
    // The folder is opened to others while the file stays with its owner, so it is the file that
    // refuses and not the path to it. The outcome comes back as an exit code, where 0 means only
    // the facts were shown.
    EXPECT_EQ(support::testing::exitCodeAsNobody(
                  [&text, bounds] { return loadPreviewContent(text, bounds).kind == PreviewKind::facts ? 0 : 1; }),
              0);
}

// The sheet must outlast every ordinary way of closing it until the model says onboarding is over.
TEST(OnboardingDialogView, ThePanelPageEndsOnlyWithContinue) {
    Harness harness;
    auto& model = *harness.model;
    // The pages and the flag are set before the dialog is built, so it starts on the panel page.
    model.settings().setOnboardingPages({OnboardingPage::menuBar});
    model.settings().setShowsOnboarding(true);
    QWidget window;
    window.show();
    OnboardingDialog dialog(model.settings(), model.scan(), &window);
    dialog.open();
    ASSERT_EQ(dialog.page(), OnboardingPage::menuBar);
    // Escape, close and reject are three separate ways into closing a QDialog, so each is tried,
    // and the model must not change through any of them.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    dialog.reject();
    processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(model.settings().showsOnboarding());

    auto* page = dialog.findChild<MenuBarOnboardingView*>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->toggle()->isChecked());
    page->toggle()->setChecked(false);
    // Return pressed on the check box has to act as Continue, even though the check box has the
    // key first.
    QTest::keyClick(page->toggle(), Qt::Key_Return);
    // Continue ends onboarding in the model: the flag drops, the list of pages empties and the
    // page is recorded as seen, although the switch was turned off.
    EXPECT_FALSE(model.settings().showsOnboarding());
    EXPECT_TRUE(model.settings().onboardingPages().empty());
    EXPECT_EQ(harness.defaults().boolValue("menuBarOnboardingSeen"), true);
    // Once the model let it go, the sheet may close.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(OnboardingDialogView, TheAccessPageFollowsAccessAndItsKeys) {
    std::vector<std::string> opened;
    Harness harness([&opened](AppModelEnvironment& environment) {
        // Replaces the real opening of the system settings with a record of the URLs, and reports
        // success to the caller.
        environment.settings.openSettingsURL = [&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        };
    });
    auto& model = *harness.model;
    model.scan().setDocument(testing::WindowModelHarnessDocument());
    model.settings().setAccess(FullDiskAccessStatus::denied);
    // Two pages in this order, so that ending the first can be seen to lead to the second in the
    // same dialog.
    model.settings().setOnboardingPages({OnboardingPage::fullDiskAccess, OnboardingPage::menuBar});
    model.settings().setShowsOnboarding(true);
    QWidget window;
    window.show();
    OnboardingDialog dialog(model.settings(), model.scan(), &window);
    dialog.open();
    auto* page = dialog.findChild<FullDiskAccessView*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cancelButton()->text(), QStringLiteral("Not Now"));
    EXPECT_EQ(page->defaultButton()->text(), QStringLiteral("Open Settings"));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("accessSteps"))->isVisible());

    // Return opens the settings and the page stays.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dialog.page(), OnboardingPage::fullDiskAccess);

    // Access granted while the page shows.
    model.settings().setAccess(FullDiskAccessStatus::granted);
    // The page pointer was taken before access changed, so this also shows that the existing page
    // updates itself and isn't replaced.
    EXPECT_EQ(page->defaultButton()->text(), QStringLiteral("Scan System Disk"));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("accessOn"))->isVisible());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("accessSteps"))->isVisible());

    // Escape is "Not Now": the page ends without a scan and the panel page follows in the same sheet.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Only the finished page leaves the list, and the dialog then shows the first one that
    // remains.
    EXPECT_EQ(model.settings().onboardingPages(), std::vector<OnboardingPage>{OnboardingPage::menuBar});
    EXPECT_EQ(dialog.page(), OnboardingPage::menuBar);
    EXPECT_TRUE(dialog.isVisible());
    // The default button now offers a scan, so an Escape that triggered it would have left the
    // model busy.
    EXPECT_EQ(model.scan().activity(), Activity::idle);
}

/// A scan of "/data" with one unreadable folder and one skipped one.
std::shared_ptr<const ScanDocument> issuesDocument() {
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {dir("private"), dir("mnt/usb"), file("docs/a", 10)}), {}};
    // The nodes are looked up while the tree is still in the local scan, which is moved away
    // below. The results are dereferenced unchecked, so these paths must match the ones the tree
    // was built from.
    const auto priv = *scan.tree.nodeAtPath("/data/private");
    const auto usb = *scan.tree.nodeAtPath("/data/mnt/usb");
    // One issue of each sort, so each of the dialog's two lists has exactly one row and its row 0
    // exists.
    scan.info.issues = {{priv, node_model::ScanIssue::Reason::permissionDenied, 13},
                        {usb, node_model::ScanIssue::Reason::mountPoint, std::nullopt}};
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), makeMatcher({}), 1, support::Date{}));
}

TEST(AccessIssuesDialogView, ListsShareTheSelectionAndDoneIsTheDefault) {
    std::vector<std::string> revealed;
    Harness harness([&revealed](AppModelEnvironment& environment) {
        environment.revealInFileManager = [&revealed](const std::string& url) { revealed.push_back(url); };
    });
    auto& model = *harness.model;
    model.settings().setAccess(FullDiskAccessStatus::granted);
    model.scan().setDocument(issuesDocument());
    QWidget window;
    window.show();
    // One dialog for each closing key, over the same model. The list of revealed URLs spans both
    // passes, which is why the expected counts differ between them.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        AccessIssuesDialog dialog(model, model.settings(), model.scan(), &window);
        dialog.open();
        EXPECT_EQ(dialog.size(), QSize(680, 480));
        EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("Couldn't Read (1)"));
        EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("Skipped on Purpose (1)"));
        EXPECT_FALSE(dialog.settingsButton()->isVisible());
        // Nothing is selected yet. On the second pass this also shows that a new dialog doesn't
        // inherit the selection of the one before.
        EXPECT_FALSE(dialog.revealButton()->isEnabled());
        // With access granted the explanation names no setting this system lacks; it follows the
        // access live.
        const auto explanation = [&dialog] {
            // Looks the text up afresh on each call, so the checks below see live changes. The
            // first label mentioning "scan" is taken; with none, the empty result fails the
            // comparison.
            for (auto* label : dialog.findChildren<QLabel*>())
                if (label->text().contains(QStringLiteral("scan"))) return label->text();
            return QString();
        };
        EXPECT_EQ(explanation(), QString::fromStdString(AccessIssuesView::explanation(
                                     AccessIssuesView::Kind::unreadable, FullDiskAccessStatus::granted)));
        EXPECT_FALSE(explanation().contains(QStringLiteral("Full Disk Access")));
        // Access is taken away and given back while the dialog is open, and the text must follow
        // without reopening it.
        model.settings().setAccess(FullDiskAccessStatus::denied);
        EXPECT_TRUE(explanation().contains(QStringLiteral("Full Disk Access")));
        model.settings().setAccess(FullDiskAccessStatus::granted);
        dialog.table()->selectRow(0);
        ASSERT_TRUE(dialog.revealButton()->isEnabled());
        QTest::mouseClick(dialog.revealButton(), Qt::LeftButton);
        // The node is a folder, so its URL ends in a slash.
        EXPECT_EQ(revealed.back(), "file:///data/private/");
        // The other list keeps the selection; revealing there does nothing.
        dialog.tabs()->setCurrentIndex(1);
        EXPECT_EQ(dialog.kind(), AccessIssuesView::Kind::skipped);
        // The selection made in the first list still counts here and keeps the button enabled,
        // though its node is not a row of this list.
        EXPECT_TRUE(dialog.revealButton()->isEnabled());
        QTest::mouseClick(dialog.revealButton(), Qt::LeftButton);
        // Each pass reveals once, from the first list: 1 in total after the first pass and 2 after
        // the second. A higher number would mean that the click in the other list revealed
        // something too.
        EXPECT_EQ(revealed.size(), key == Qt::Key_Return ? 1u : 2u);
        QTest::keyClick(&dialog, key);
        EXPECT_FALSE(dialog.isVisible());
        // Return goes through the default button and accepts; Escape rejects.
        EXPECT_EQ(dialog.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

/// A catalog that gives every text of one context back marked «…», through both layers the
/// windows read (the program's own and Qt's), while a test runs; English again after it.
class MarkingCatalog final : public QTranslator {
public:
    // Needs the application object to exist, since Qt's translators are installed on it. Create it
    // before the windows under test, so that texts fetched while they are built are marked too.
    explicit MarkingCatalog(std::string context) : context_(std::move(context)) {
        // The context is copied into the callback, which therefore holds no reference to this
        // object.
        support::installTranslations(
            [context = context_](const char* asked, const char* english) -> std::optional<std::string> {
                // Nothing for other contexts, so their texts stay unmarked and show up in the
                // results.
                if (context != asked) return std::nullopt;
                return "«" + std::string(english) + "»";
            });
        QCoreApplication::installTranslator(this);
    }
    ~MarkingCatalog() override {
        QCoreApplication::removeTranslator(this);
        support::installTranslations({});
    }
    // No translation file is loaded, so the base class would call itself empty, and
    // installTranslator returns false for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string tells Qt that this translator has no entry, and the lookup goes on
        // elsewhere.
        if (context_ != context) return {};
        return QStringLiteral("«%1»").arg(QString::fromUtf8(source));
    }

private:
    std::string context_;
};

/// The words a window shows that are not its catalog's: titles, labels, buttons, tabs, table
/// headers, tool tips and accessible names. A tab bar's scroll buttons are Qt's own, in its catalog.
std::vector<std::string> unmarkedTexts(const QWidget& root) {
    std::vector<std::string> out;
    const auto check = [&out](const QString& text) {
        // Empty texts pass. Only the two ends are looked at: «General» passes and a bare General
        // is listed, but a text made of two marked parts with plain words between them would pass
        // as well.
        if (!text.isEmpty() && !(text.startsWith(QStringLiteral("«")) && text.endsWith(QStringLiteral("»"))))
            out.push_back(text.toStdString());
    };
    // Recognises a widget by its direct parent, so the tab bar itself is still checked.
    const auto isQtsOwn = [](const QWidget* widget) {
        return widget->parentWidget() && widget->parentWidget()->inherits("QTabBar");
    };
    // findChildren returns descendants only, so the root's title has to be asked for separately.
    check(root.windowTitle());
    for (auto* tabs : root.findChildren<QTabBar*>()) {
        check(tabs->accessibleName());
        for (int i = 0; i < tabs->count(); ++i) check(tabs->tabText(i));
    }
    for (auto* table : root.findChildren<QTableView*>())
        for (int column = 0; column < table->model()->columnCount(); ++column)
            check(table->model()->headerData(column, Qt::Horizontal).toString());
    // Visibility plays no part here, so texts on tabs that aren't in front and on hidden controls
    // are checked too.
    for (auto* widget : root.findChildren<QWidget*>()) {
        if (isQtsOwn(widget)) continue;
        check(widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            check(label->text());
            check(label->accessibleName());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            check(button->text());
            check(button->accessibleName());
        }
    }
    return out;
}

TEST(SettingsWindowView, EveryWordOfTheSheetsAndTheWindowComesFromTheCatalog) {
    Harness harness([](AppModelEnvironment& environment) {
        environment.settings.openSettingsURL = [](const std::string&) { return true; };
    });
    auto& model = *harness.model;
    // Lives until the end of the test, while each window below sits in a narrower scope and is
    // gone before the translations are removed.
    const MarkingCatalog catalog("Settings");
    model.settings().setAccess(FullDiskAccessStatus::denied);
    model.scan().setDocument(issuesDocument());
    QWidget parent;
    parent.show();
    {
        auto window = settingsWindowOf(model);
        window.show();
        processEvents();
        EXPECT_THAT(unmarkedTexts(window), ::testing::IsEmpty()) << "the settings window";
    }
    {
        AccessIssuesDialog dialog(model, model.settings(), model.scan(), &parent);
        dialog.open();
        EXPECT_THAT(unmarkedTexts(dialog), ::testing::IsEmpty()) << "the access issues sheet";
    }
    // One page at a time, each in a dialog of its own, because a dialog shows a single page and
    // the other's texts would be missed.
    for (const auto page : {OnboardingPage::fullDiskAccess, OnboardingPage::menuBar}) {
        model.settings().setOnboardingPages({page});
        model.settings().setShowsOnboarding(true);
        OnboardingDialog dialog(model.settings(), model.scan(), &parent);
        dialog.open();
        ASSERT_EQ(dialog.page(), page);
        EXPECT_THAT(unmarkedTexts(dialog), ::testing::IsEmpty()) << "onboarding page " << static_cast<int>(page);
        model.settings().setShowsOnboarding(false);
    }
}

TEST(SettingsWindowView, ThePanelTabOnlyWithThePanelAgent) {
    for (const bool agent : {false, true}) {
        // Uses the base harness, because the derived one turns the page on by default and here the
        // flag is what varies.
        testing::ModelHarness harness(
            [agent](AppModelEnvironment& environment) { environment.settings.offersMenuBarPage = agent; });
        // Declared after the harness, so the window is destroyed before the model it refers to.
        auto window = settingsWindowOf(*harness.model);
        QStringList titles;
        for (int i = 0; i < window.tabs()->count(); ++i) titles << window.tabs()->tabText(i);
        EXPECT_EQ(titles, agent ? QStringList({"General", "Panel", "Helper"}) : QStringList({"General", "Helper"}));
        // Without the agent the view isn't merely hidden: it doesn't exist in the window.
        EXPECT_EQ(window.findChild<MenuBarSettingsView*>() != nullptr, agent);
    }
}

/// An update controller that records what the settings asked of it.
class RecordingController final : public UpdaterController {
public:
    bool canCheck = true;
    // Empty stands for no check so far, which the window shows as "Never".
    std::optional<support::Date> last;
    bool automatic = false;
    int checks = 0;
    std::function<void()> changed;

    bool canCheckForUpdates() const override { return canCheck; }
    std::optional<support::Date> lastCheck() const override { return last; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    void checkForUpdates() override { ++checks; }
    // Keeps only the latest callback. The returned pointer is a non-null token with nothing behind
    // it: releasing it doesn't clear the callback, so a test may call changed only while the
    // window that registered it is alive.
    std::shared_ptr<void> observe(std::function<void()> callback) override {
        changed = std::move(callback);
        return std::make_shared<int>(0);
    }
};

TEST(SettingsWindowView, TheUpdatesSectionSaysWhereUpdatesComeFromOrDrivesTheUpdater) {
    Harness harness;
    auto& model = *harness.model;
    {
        // This system's build names no feed: the package manager updates it, and nothing is offered.
        auto previous = replaceAppUpdater(nullptr);
        auto window = settingsWindowOf(model);
        auto* text = window.findChild<QLabel*>(QStringLiteral("updatesText"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(
            text->text().endsWith(QStringLiteral(" gets its updates from the package manager that installed it.")));
        // The explanation and the controls exclude each other: with no updater there is no button,
        // and with one there is no such label.
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("checkNow")));
        // The updater is shared by the whole program, so the one that was there is put back before
        // the second half swaps in its own.
        replaceAppUpdater(std::move(previous));
    }
    // A build with a feed: the switches, the date and "Check Now" drive the updater and follow it.
    auto defaults = std::make_unique<platform::UserDefaults>(model.defaults());
    // Filled in by the factory below when the updater makes its controller. The updater owns the
    // object and this is only a way to look inside it.
    RecordingController* controller = nullptr;
    auto updater = std::make_unique<AppUpdater>(*defaults, false, true, [&](const UpdateChannels&) {
        auto made = std::make_unique<RecordingController>();
        controller = made.get();
        return made;
    });
    // Taken before the updater is moved away on the next line; the local pointer is null after
    // that.
    AppUpdater* live = updater.get();
    auto previous = replaceAppUpdater(std::move(updater));
    {
        // The inner block ends the window while its updater is still installed.
        auto window = settingsWindowOf(model);
        window.show();
        processEvents();
        EXPECT_FALSE(window.findChild<QLabel*>(QStringLiteral("updatesText")));
        auto* automatic = window.findChild<QCheckBox*>(QStringLiteral("automaticUpdates"));
        auto* betas = window.findChild<QCheckBox*>(QStringLiteral("betaUpdates"));
        auto* last = window.findChild<QLabel*>(QStringLiteral("lastChecked"));
        auto* checkNow = window.findChild<QPushButton*>(QStringLiteral("checkNow"));
        ASSERT_TRUE(automatic && betas && last && checkNow);
        ASSERT_TRUE(automatic->isVisible()) << "the General tab shows the updater's controls";
        EXPECT_EQ(last->text(), QStringLiteral("Never"));
        // A click on the box itself (a check box takes clicks on its box and its words only).
        QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
        // The click reached the controller itself, not just the check box.
        EXPECT_TRUE(controller->automatic);
        QTest::mouseClick(betas, Qt::LeftButton, {}, QPoint(8, betas->height() / 2));
        EXPECT_TRUE(live->receivesBetas());
        // The choice of betas is also stored in the defaults, so both the running updater and the
        // saved value are checked.
        EXPECT_EQ(defaults->boolValue("BetaUpdates"), true);
        QTest::mouseClick(checkNow, Qt::LeftButton);
        EXPECT_EQ(controller->checks, 1);
        // The check runs, then ends with a date.
        controller->canCheck = false;
        // Setting a field on the recorder tells nobody; this call plays the notification that
        // makes the window read it again.
        controller->changed();
        EXPECT_FALSE(checkNow->isEnabled());
        controller->canCheck = true;
        controller->last = support::Date::fromUnix(1.8e9);
        controller->changed();
        EXPECT_TRUE(checkNow->isEnabled());
        // Compared with the updater's own wording, so the test doesn't repeat the date format and
        // any fixed date would do.
        EXPECT_EQ(last->text().toStdString(), AppUpdater::lastCheckText(controller->last));
    }
    // Putting the old updater back drops the one under test, so live and controller must not be
    // used afterwards. It happens here, before the local defaults that updater was given go out of
    // scope.
    replaceAppUpdater(std::move(previous));
}

// Visits every tab, checks that the window fits it closely, then returns to the first to see that
// the height comes back.
TEST(SettingsWindowView, TheHeightFollowsTheShownTab) {
    Harness harness;
    auto& model = *harness.model;
    auto window = settingsWindowOf(model);
    window.show();
    processEvents();
    std::vector<int> heights;
    for (int i = 0; i < window.tabs()->count(); ++i) {
        window.tabs()->setCurrentIndex(i);
        // The new size is read only after pending events ran, as layouts may settle through them.
        processEvents();
        EXPECT_EQ(window.width(), 520);
        heights.push_back(window.height());
        // Sized to the pane: not cut (at least as tall and wide as the pane wants), and no taller
        // than the tabs and the pane.
        QWidget* pane = window.tabs()->currentWidget();
        // A pane with wrapped text needs a height that depends on its width, so its plain size
        // hint would be the wrong measure.
        const int wanted = pane->hasHeightForWidth() ? pane->heightForWidth(pane->width()) : pane->sizeHint().height();
        // One pixel short is tolerated.
        EXPECT_GE(pane->height(), wanted - 1) << "tab " << i;
        // Allows 8 pixels beyond the tab bar and the pane: with a bar of 30 and a pane that wants
        // 200, the window may be at most 238 high.
        EXPECT_LE(window.height(), window.tabs()->tabBar()->height() + wanted + 8) << "tab " << i;
        EXPECT_LE(pane->minimumSizeHint().width(), pane->width()) << "tab " << i;
        const QRect inWindow(pane->mapTo(&window, QPoint(0, 0)), pane->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << "tab " << i;
    }
    // Indexes 0 and 2 are General and Helper. This relies on the harness offering the Panel tab;
    // without it there would be only two entries.
    EXPECT_NE(heights[0], heights[2]);
    window.tabs()->setCurrentIndex(0);
    processEvents();
    // The window has to shrink as well as grow, so the height depends on the tab and not on the
    // tabs visited before.
    EXPECT_EQ(window.height(), heights[0]);
}

/// Every shown label, button and picker of the pane lies wholly inside the window and apart from
/// the others, and every wrapped label gets the height its text needs.
void expectWhollyShown(const QWidget& window, QWidget* pane, const std::string& what) {
    std::vector<std::pair<QWidget*, QRect>> shown;
    for (auto* widget : pane->findChildren<QWidget*>()) {
        // Skips controls hidden in the current state; they take no room on screen.
        if (!widget->isVisible()) continue;
        auto* label = qobject_cast<QLabel*>(widget);
        // Containers are left out on purpose: their rectangles cover their own children and would
        // count as overlaps.
        if (!label && !qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)) continue;
        // A label with neither text nor picture shows nothing, so its place doesn't matter.
        if (label && label->text().isEmpty() && label->pixmap().isNull()) continue;
        const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        // Names the widget in a failure message by class and the first 30 characters of its text.
        // A combo box has no text property, so its quotes stay empty.
        const std::string name = what + ": " + widget->metaObject()->className() + " \"" +
                                 (label ? label->text() : widget->property("text").toString()).left(30).toStdString() +
                                 "\"";
        EXPECT_TRUE(window.rect().contains(inWindow)) << name << " reaches below the window";
        // A wrapped label squeezed too low loses its last lines while its rectangle still lies
        // inside the window, so its height is checked separately, at the width it really has.
        if (label && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        }
        // Compares with the widgets already seen, which covers each pair once. Rectangles that
        // only touch don't intersect: one ending at x 99 and the next starting at 100 pass.
        for (const auto& [other, rect] : shown) {
            EXPECT_FALSE(rect.intersects(inWindow)) << name << " overlaps " << other->metaObject()->className();
        }
        shown.emplace_back(widget, inWindow);
    }
    // With no widgets found, all the checks above would pass without having tested anything.
    EXPECT_FALSE(shown.empty()) << what;
}

TEST(SettingsWindowView, EveryTabShowsItsLastLineForEachHelperStatus) {
    using Status = helper_client::HelperDaemon::Status;
    // The failed flag separates two cases that share a status: not registered yet, and not
    // registered after an attempt that ended in an error.
    struct Case {
        const char* name;
        Status status;
        bool failed;
    };
    const Case cases[] = {{"not set up", Status::notRegistered, false},
                          {"set-up failed", Status::notRegistered, true},
                          {"waiting", Status::waitingForApproval, false},
                          {"on", Status::enabled, false},
                          {"unavailable", Status::unavailable, false}};
    Harness harness;
    auto& model = *harness.model;
    // One window serves all the cases, so each layout also has to recover from the state before
    // it, such as the long error text going away again.
    auto window = settingsWindowOf(model);
    window.show();
    processEvents();
    for (const auto& c : cases) {
        for (int tab = 0; tab < window.tabs()->count(); ++tab) {
            window.tabs()->setCurrentIndex(tab);
            processEvents();
            // The status arrives after the tab is shown, as the helper's answer does.
            model.helper().mutateHelperState([&c](HelperState& state) {
                state.status = c.status;
                // The error is written for every case, with nullopt where there is none, so the
                // message of the failed case doesn't carry over into the next ones.
                state.setupError = c.failed ? std::optional<std::string>(
                                                  "The system didn't register the helper. "
                                                  "Try again, or look in the system log.")
                                            : std::nullopt;
            });
            processEvents();
            // Five cases over three tabs make fifteen checks; the case and tab in the text tell
            // which one failed.
            expectWhollyShown(window, window.tabs()->currentWidget(),
                              std::string(c.name) + ", tab " + std::to_string(tab));
        }
    }
}

TEST(SettingsWindowView, PanelControlsFollowTheAgentAndHelperTextNamesTheCause) {
    Harness harness;
    auto& model = *harness.model;
    // This window is not shown, so isVisible would be false for everything in it. The test asks
    // isVisibleTo instead, which tells whether a widget would appear if its ancestor did.
    auto window = settingsWindowOf(model);
    auto* panel = window.findChild<MenuBarSettingsView*>();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->historyToggle()->isChecked());
    EXPECT_FALSE(panel->itemPicker()->isEnabled());
    // No events are processed before the next checks, so the controls have to follow the agent's
    // state within this call.
    model.panelAgent().mutateAgent([](AgentState& agent) { agent.status = AgentState::Status::running; });
    EXPECT_TRUE(panel->historyToggle()->isChecked());
    EXPECT_TRUE(panel->itemPicker()->isEnabled());
    auto* helper = window.findChild<HelperSettingsView*>();
    EXPECT_EQ(helper->findChild<QLabel*>(QStringLiteral("helperNote"))->text(),
              QStringLiteral("The helper isn't available in this build."));
    EXPECT_FALSE(helper->actionButton()->isVisibleTo(helper));

    // Only a Mac records a waiting system update that the alert could read: elsewhere the switch
    // would never fire, and it is not offered.
    QCheckBox* update = nullptr;
    // The switch is found by its words; if none matched, the pointer stays null and the assertion
    // stops the test.
    for (auto* box : panel->findChildren<QCheckBox*>())
        if (box->text().contains(QStringLiteral("system update"))) update = box;
    ASSERT_TRUE(update);
#if defined(__APPLE__)
    EXPECT_TRUE(update->isVisibleTo(panel));
#else
    EXPECT_FALSE(update->isVisibleTo(panel));
    // The heading over the switch must be gone too. The label may exist, as long as it is hidden.
    for (auto* label : panel->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisibleTo(panel) && label->text() == QStringLiteral("App and Update Alerts"));
#endif
}

}  // namespace
}  // namespace app
