// The path bar, the previewer, the access page, the onboarding and access issues sheets and the
// settings window as widgets over a model with manual executors and clock, offscreen.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/model/tests/TestEnvironment.h"
#include "app/views/FinderPathBar.h"
#include "app/views/PreviewPanel.h"
#include "app/views/tests/ViewsHarness.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::application;
using testing::processEvents;

/// A model whose environment the test fills.
struct Harness {
    // Members are destroyed in reverse order, so the model goes first and the folder that holds
    // its snapshots and defaults goes last.
    support::testing::TempFolder folder{"pardle-h33-views"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::unique_ptr<AppModel> model;

    explicit Harness(const std::function<void(AppModelEnvironment&)>& fill = {}) {
        application();
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = clock;
        environment.isRunningTests = true;
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        environment.bundleIdentifier = "org.example.Pardle";
        // Runs after the values above are set and before the environment is moved into the model,
        // so a test can override any of them. An empty function is skipped, since calling it would
        // throw.
        if (fill) fill(environment);
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"}, defaults(), std::nullopt,
                                           std::move(environment));
    }
    platform::UserDefaults defaults() const {
        return *platform::UserDefaults::suite("org.example.Pardle", folder.path());
    }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = folder.path() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the path is returned. Binary mode and the string's own length keep zero bytes and
        // line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

std::vector<QToolButton*> components(const FinderPathBar& bar) {
    auto buttons = bar.findChildren<QToolButton*>(QStringLiteral("pathComponent"));
    // findChildren follows the object tree and not the screen, so the buttons are sorted by x:
    // index 0 is the leftmost, the root. The positions mean something only once the bar has been
    // laid out.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return std::vector<QToolButton*>(buttons.begin(), buttons.end());
}

TEST(FinderPathBarView, ClicksReportTheComponentsURLs) {
    application();
    FinderPathBar bar;
    std::vector<std::string> selected;
    bar.onSelect = [&selected](const std::string& url) { selected.push_back(url); };
    bar.resize(800, 30);
    // %E9 alone is not valid UTF-8. The label therefore shows the replacement character, while the
    // reported URL must keep the escape unchanged, or it would name another file.
    bar.setUrl("file:///home/bob/caf%E9/notes.txt");
    bar.show();
    processEvents();
    auto buttons = components(bar);
    // The root, home, bob, the folder with the escape and notes.txt make five.
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[3]->text(), QStringLiteral("caf\uFFFD"));
    QTest::mouseClick(buttons[4], Qt::LeftButton);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Folders are reported with a trailing slash and the file without one.
    EXPECT_EQ(selected,
              (std::vector<std::string>{"file:///home/bob/caf%E9/notes.txt", "file:///home/bob/caf%E9/", "file:///"}));
    // The same URL again leaves the bar as it is.
    bar.setUrl("file:///home/bob/caf%E9/notes.txt");
    EXPECT_EQ(components(bar)[4], buttons[4]);
    bar.setUrl("file:///home/");
    EXPECT_EQ(components(bar).size(), 2u);
}

std::string urlOf(const std::string& path) {
    return "file://" + QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
}

TEST(PreviewPanelView, RequestsOpenSwitchAndClose) {
    Harness harness;
    const std::string text = harness.file("notes.txt", "first line\nsecond line\n");
    const std::string other = harness.file("other.txt", "other\n");
    QWidget window;
    auto* host = new PreviewHost(*harness.model, &window);
    window.resize(400, 300);
    window.show();
    // The panel is one shared object, so what a request does depends on what the steps before it
    // left open.
    auto& panel = PreviewPanel::shared();

    harness.model->setQuickLookRequest(QuickLookRequest{urlOf(text), "1"});
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.controller(), host);
    EXPECT_EQ(panel.content().kind, PreviewKind::text);
    EXPECT_EQ(panel.findChild<QPlainTextEdit*>(QStringLiteral("previewText"))->toPlainText(),
              QStringLiteral("first line\nsecond line\n"));

    // With the panel open, a request for another URL switches its content and keeps it visible.
    harness.model->setQuickLookRequest(QuickLookRequest{urlOf(other), "2"});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.url(), urlOf(other));

    // The URL is the one already shown and only the second value is new: such a request closes the
    // panel.
    harness.model->setQuickLookRequest(QuickLookRequest{urlOf(other), "3"});
    EXPECT_FALSE(panel.isVisible());

    // A window with a sheet leaves the request to the sheet's own host.
    QDialog sheet(&window);
    // The sheet is declared after its parent window and so is destroyed first, which takes it off
    // the window's list of children before the window deletes them.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    harness.model->setQuickLookRequest(QuickLookRequest{urlOf(text), "4"});
    EXPECT_FALSE(panel.isVisible());
    auto* sheetHost = new PreviewHost(*harness.model, &sheet);
    harness.model->setQuickLookRequest(QuickLookRequest{urlOf(text), "5"});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.controller(), sheetHost);
    sheet.hide();

    // Space and Escape close it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        // The key's number makes the second value differ in each turn, for example "k32" for
        // Space. In the second turn the panel has just been closed, so the same URL opens it
        // again.
        harness.model->setQuickLookRequest(QuickLookRequest{urlOf(text), "k" + std::to_string(key)});
        ASSERT_TRUE(panel.isVisible());
        // The key is sent to the text view and not to the panel, so the panel has to react even
        // when its child receives the key.
        QTest::keyClick(panel.findChild<QPlainTextEdit*>(QStringLiteral("previewText")), key);
        EXPECT_FALSE(panel.isVisible());
    }
}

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
    // The target is a readable text file that gives a text preview under its own path, so the
    // facts expected for the link can only come from it being a link.
    fs::create_symlink(text, link);
    const std::string big = harness.file("big.log", std::string(200 * 1024, 'x'));

    struct Case {
        std::string path;
        PreviewKind kind;
    };
    // The blob's length is passed explicitly because the string would otherwise end at its first
    // zero byte. Its literal is split because the hex escape would take the E that follows as
    // another digit.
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
    // The image keeps its proportions: 400/1200 is a third and 300/600 a half, so the smaller
    // factor applies and 1200 by 600 becomes 400 by 200.
    EXPECT_EQ(scaled.image.size(), QSize(400, 200));
    // The text is cut at the limit, while the size reported next is still that of the whole file,
    // 204800 bytes.
    EXPECT_EQ(loadPreviewContent(big, bounds).text.size(), static_cast<qsizetype>(previewTextLimit));
    EXPECT_EQ(loadPreviewContent(big, bounds).size, 200u * 1024);
    EXPECT_TRUE(loadPreviewContent(harness.folder.path(), bounds).isFolder);

    // A file its reader may not open shows the facts only.
    ::chmod(harness.folder.path().c_str(), 0755);
    ::chmod(text.c_str(), 0600);
    // The check runs as another user because the file's owner, or root, could open it despite mode
    // 0600. The folder is opened to 0755 so that the file can be reached and only reading it is
    // refused. The lambda returns 0 when just the facts are shown.
    EXPECT_EQ(support::testing::exitCodeAsNobody(
                  [&text, bounds] { return loadPreviewContent(text, bounds).kind == PreviewKind::facts ? 0 : 1; }),
              0);
}

}  // namespace
}  // namespace app
