// The inspector column on a real scan of a small folder laid out like a user's home, with the
// catalog the program ships, under the offscreen platform.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cleanup/CleanupFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/BestGuessSection.h"
#include "app/inspector/ExplainRequests.h"
#include "app/inspector/InspectorCards.h"
#include "app/inspector/InspectorFeature.h"
#include "app/inspector/InspectorView.h"
#include "app/inspector/tests/ScriptedExplainerModel.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/InspectorActions.h"
#include "app/testing/PageViewsForTests.h"
#include "explainer/OnDeviceExplainer.h"
#include "explainer/tests/FakeModelServer.h"
#include "scanner/DiskScanner.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using support::testing::TempFolder;

// The file holds the text first and then that many 'x' bytes, so its size is the text length plus
// bytes. With bytes at 0 it holds exactly the text, which the desktop entries written in main rely
// on. Parent folders are made as needed.
void writeFile(const fs::path& path, std::size_t bytes, const std::string& text = {}) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text << std::string(bytes, 'x');
}

// Created in main before the environment is set and deleted there after the last test, so the
// fixture may use it without a null check. The scanned tree lies under "/home" in it and the
// process's own HOME under "/user", so the model's files never land in the scanned folder.
TempFolder* places = nullptr;

/// Now: the files just written are new, so no rule for old temporary files covers the scan.
support::Date now() {
    // Converting to duration<double> turns the clock's own ticks into seconds and keeps the
    // fraction, whatever the tick length is on the platform.
    return support::Date::fromUnix(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}  // HOME, XDG folders and the scanned home

// The scan and the matcher are made once and shared by the tests, while the temporary folder, both
// executors and the asked list are new for each test. Nothing queued on an executor runs until a
// test says so, which lets a test look at the state between a request and its answer.
class InspectorViewTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, because it writes files and scans the disk for real. A failed
    // ASSERT leaves the function at once, and the two static pointers then stay null.
    static void SetUpTestSuite() {
        const fs::path home = places->path() + "/home";
        // Two owners are laid out on purpose: main writes a desktop entry for org.example.Tool and
        // none for com.example.Notes, so one is reported as installed and the other is not.
        writeFile(home / "Library/Caches/com.example.Notes/blob", 100'000);
        writeFile(home / "Library/Application Support/org.example.Tool/data", 20'000);
        writeFile(home / "Projects/site/node_modules/left-pad/index.js", 40'000);
        writeFile(home / "Projects/site/package.json", 100);
        writeFile(home / "Documents/Report.pdf", 10'000);
        // Explained, but no cleanup may offer them: models removed with ollama rm, and a removable
        // kind of folder in a place never removed.
        writeFile(home / ".ollama/models/blobs/sha256-1", 30'000);
        writeFile(home / "OneDrive/site/package.json", 100);
        writeFile(home / "OneDrive/site/node_modules/left-pad/index.js", 40'000);
        auto scanned = scanner::DiskScanner::scan(home.string(), scanner::ScanOptions{});
        ASSERT_TRUE(scanned) << scanned.error().message();
        auto catalog = rules::RuleCatalog::loadBundled();
        ASSERT_TRUE(catalog) << catalog.error().description();
        // The scanned folder is given as the home, so rules about places in a home apply to it and
        // not to the folder that HOME names. Without this, the Library, .ollama and OneDrive paths
        // would not be seen as home folders.
        rules::RuleMatcher matcher(std::move(catalog).value(), rules::PathContext("/", home.string()),
                                   rules::Denylist::builtIn(), now());
        // Heap copies, because the locals end with this function while the tests need both objects
        // until the suite is torn down.
        matcher_ = new rules::RuleMatcher(matcher);
        scan_ = new node_model::DiskScan(std::move(scanned).value());
    }
    // Deleting a null pointer does nothing, so this also holds after a setup that stopped early.
    static void TearDownTestSuite() {
        delete matcher_;
        delete scan_;
    }

    // Each call builds a separate document from the same shared scan. Calling it with 1 and then 2
    // therefore gives a replaced document with equal contents, where the revision is what tells
    // the two apart.
    std::shared_ptr<const ScanDocument> document(std::int64_t revision) const {
        return std::make_shared<const ScanDocument>(ScanDocument::make(*scan_, *matcher_, revision, now()));
    }

    // Fills the environment with the test's defaults and runs seams last, just before the
    // environment is moved into the model. A seam can therefore replace any default, but a change
    // made after this call would not reach the model.
    std::unique_ptr<AppModel> makeModel(const std::function<void(AppModelEnvironment&)>& seams = {}) {
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = std::make_shared<support::ManualClock>(support::Date{0});
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        // The fake last-opened layer: every file was opened, and the test sees which paths it was asked.
        environment.lastOpened = [this](const std::string& path) -> std::optional<support::Date> {
            // The lambda keeps a pointer to the fixture, so the model must not outlive it. Models
            // here are locals of a test body and are destroyed before the fixture is.
            asked.push_back(path);
            return support::Date::fromUnix(1.7e9);
        };
        if (seams) seams(environment);
        // Snapshots and defaults both live in the test's own folder, so a setting or a saved scan
        // from one test cannot change the next.
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                          *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                          std::nullopt, std::move(environment));
    }

    // Looks a node up by its absolute path; an empty relative path means the scanned home itself.
    // A path that is not in the tree is recorded as a failure and answered with the root, so the
    // test goes on without reading an empty optional.
    NodeID at(const ScanDocument& document, const std::string& relative) const {
        auto node = document.scan.tree.nodeAtPath(places->path() + "/home" + (relative.empty() ? "" : "/" + relative));
        EXPECT_TRUE(node) << relative;
        return node.value_or(NodeID::root);
    }

    // Delivers the Qt events that are waiting, such as a queued redraw. It does not run the two
    // manual executors: a load stays pending across any number of calls, so tests run those
    // separately and settle afterwards.
    static void settle() { QCoreApplication::processEvents(); }

    /// Clicks the control of that object name; false when the column has none or it is disabled.
    static bool click(QWidget& view, const char* name) {
        // Searched as QAbstractButton so that the lookup is not tied to one button class. The
        // false for a disabled control is what lets a test show that a second click is refused
        // while a rescan runs.
        auto* control = view.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!control || !control->isEnabled()) return false;
        QTest::mouseClick(control, Qt::LeftButton);
        settle();
        return true;
    }
    /// Whether the column shows a busy bar.
    static bool busy(QWidget& view) {
        // isVisibleTo asks whether the bar would show if the view were shown. Plain isVisible
        // would be false for each bar in a view that was never shown, as in the first test.
        for (auto* bar : view.findChildren<QProgressBar*>())
            if (bar->isVisibleTo(&view)) return true;
        return false;
    }
    // A missing control gives an empty string, so a comparison with an expected title fails
    // cleanly and nothing is read through a null pointer.
    static QString titleOf(QWidget& view, const char* name) {
        auto* control = view.findChild<QAbstractButton*>(QString::fromLatin1(name));
        return control ? control->text() : QString();
    }

    // Finds a button by the text the user reads, for buttons looked up without an object name.
    // Null also serves as the answer "not offered on this page".
    static QPushButton* button(QWidget& view, const QString& title) {
        for (auto* candidate : view.findChildren<QPushButton*>())
            if (candidate->text() == title) return candidate;
        return nullptr;
    }

    TempFolder folder{"pardle-inspector-model"};
    // Shared because the model's environment holds them too; the test keeps its own handle to run
    // the queued work step by step.
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    // The paths the fake last-opened layer was asked about, in order. An empty list after a load
    // has run proves that the load stopped before it asked.
    std::vector<std::string> asked;
    static rules::RuleMatcher* matcher_;
    static node_model::DiskScan* scan_;
};

// Static members that are not inline need a definition outside the class. Both are null until
// SetUpTestSuite has finished.
rules::RuleMatcher* InspectorViewTest::matcher_ = nullptr;
node_model::DiskScan* InspectorViewTest::scan_ = nullptr;

// Two loads are queued by changing the selection before the first has run. They are then run one
// at a time, so the late result of the first has every chance to reach the wrong card.
TEST_F(InspectorViewTest, AnotherSelectionNeverShowsTheOldEvidence) {
    auto model = makeModel();
    const auto doc = document(1);
    model->scan().setDocument(doc);
    const NodeID first = at(*doc, "Documents/Report.pdf");
    const NodeID second = at(*doc, "Projects");
    model->mapTools().setSelection(first);
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    view.resize(320, 700);
    settle();
    ASSERT_EQ(view.content().kind, InspectorContent::Kind::node);
    EXPECT_EQ(background->pendingCount(), 1u);  // the first load waits
    model->mapTools().setSelection(second);
    settle();
    // A card is identified by revision and node together. That is why the same folder under
    // revision 2 counts as another card further down and loses its evidence, while a redraw under
    // revision 1 keeps it.
    EXPECT_EQ(view.content().card, (NodeCardID{1, second}));

    // The first load runs now, stopped: it asks nothing, and what it hands to the GUI thread is dropped.
    ASSERT_TRUE(background->runOne());
    EXPECT_TRUE(asked.empty());
    main->runAll();
    EXPECT_FALSE(view.evidence());
    EXPECT_EQ(view.card().find(CardRow::Kind::labeled, "Last opened"), nullptr);
    // The Modified row is on the card from the start and is only marked busy, while the Last
    // opened row is added when the evidence arrives. Both states have to hold here for the card to
    // count as still loading.
    EXPECT_TRUE(view.card().find(CardRow::Kind::labeled, "Modified")->busy);
    EXPECT_TRUE(busy(view));

    // The second one is applied.
    ASSERT_TRUE(background->runOne());
    main->runAll();
    ASSERT_TRUE(view.evidence());
    // The comparison is with the full list: one question, for the second selection. A question
    // about Report.pdf from the stopped load would make it fail.
    EXPECT_EQ(asked, std::vector<std::string>{places->path() + "/home/Projects"});
    EXPECT_NE(view.card().find(CardRow::Kind::labeled, "Last opened"), nullptr);
    EXPECT_FALSE(busy(view));
    // Items explained inside the folder arrive with it.
    EXPECT_THAT(view.card().lines(), ::testing::Contains(::testing::StartsWith("[Explained inside]")));

    // Redraws keep the evidence; a new revision of the same node loads again.
    model->mapTools().setSizeMode(node_model::SizeMode::logical);
    settle();
    EXPECT_TRUE(view.evidence());
    model->scan().setDocument(document(2));
    settle();
    EXPECT_FALSE(view.evidence());
    EXPECT_EQ(background->pendingCount(), 1u);
}

TEST_F(InspectorViewTest, ButtonsCallTheModel) {
    // Declared before the model and the view, so it is destroyed after both.
    testing::RegisteredPageViews views;  // the pages the rows lead to are offered
    auto model = makeModel();
    const auto doc = document(1);
    model->scan().setDocument(doc);
    // The page and the search text are set away from the map's resting state on purpose, so that
    // "Show in Map" has a section to switch and a filter to clear.
    model->setSection(SidebarItem::systemData);
    model->mapTools().setSearchText("left");
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    view.resize(320, 900);
    view.show();

    // The System Data page's row of an item: the column follows the page's choice, not the map's.
    const NodeID report = at(*doc, "Documents/Report.pdf");
    model->hubs().setSystemDataSelection(BreakdownRowKey{BreakdownRowKey::Item{report}});
    settle();
    EXPECT_EQ(view.content().card.node, report);
    auto* show = button(view, "Show in Map");
    ASSERT_NE(show, nullptr);
    QTest::mouseClick(show, Qt::LeftButton);
    settle();
    EXPECT_EQ(model->section(), SidebarItem::overview);
    EXPECT_EQ(model->mapTools().searchText(), "");
    EXPECT_EQ(model->mapTools().selection(), report);
    EXPECT_EQ(button(view, "Show in Map"), nullptr);  // gone on the map page

    // The root: the scan summary's rows lead to the pages.
    model->mapTools().setSelection(NodeID::root);
    settle();
    NavigationRowButton* developer = nullptr;
    // The row is picked by its text and not by its position, so the order of the summary's rows
    // can change without breaking this.
    for (auto* row : view.findChildren<NavigationRowButton*>())
        if (row->text() == "Developer Data") developer = row;
    ASSERT_NE(developer, nullptr);
    EXPECT_EQ(developer->accessibleName(), "Developer Data");  // the chevron is not read
    QTest::mouseClick(developer, Qt::LeftButton);
    settle();
    EXPECT_EQ(model->section(), SidebarItem::developerData);
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::empty);  // nothing chosen on that page yet
    // The root is still the map's selection, so going back to the overview brings its card back
    // for the heading and path checks below.
    model->setSection(SidebarItem::overview);
    settle();

    // The title is a heading; the path line keeps the whole path as its tooltip.
    auto* title = view.findChild<QLabel*>("cardTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    auto* path = view.findChild<QLabel*>("cardPath");
    ASSERT_NE(path, nullptr);
    // The selected node is the scanned home itself, so even its whole path is shortened to the
    // tilde alone.
    EXPECT_EQ(path->toolTip(), "~");
}

// Follows one guess from hidden section to written text. The reading of availability, the writing
// and the updates of the interface each sit on an executor of their own, so every state in between
// can be held still and checked.
TEST_F(InspectorViewTest, BestGuessIsAskedWrittenAndAnnounced) {
    auto fake = std::make_shared<testing::ScriptedModel>();
    fake->drafts = {testing::draft("A report"), testing::draft("A report someone saved.", true)};
    // A writer apart from the background executor keeps the request waiting after the click, which
    // leaves time to check the "writing" state and to put in a partial answer by hand.
    auto writer = std::make_shared<support::ManualExecutor>();
    std::vector<std::string> announced;
    auto model = makeModel([&](AppModelEnvironment& environment) {
        // Both folders move into the test's own folder. Otherwise a guess stored by another test
        // could be found there, and the button would not start out as "Explain".
        environment.places.supportFolder = environment.places.cacheFolder = folder.path() + "/Support";
        environment.inspector.explainerModel = fake;
        environment.inspector.explainerWriter = writer;
        environment.inspector.refreshExplainerAvailability = [](InspectorFeature& inspector) {
            inspector.refreshExplainerAvailability();
        };
        // Holds a reference to the local list, which is declared before the model and so outlives
        // it.
        environment.announce = [&](const std::string& text) { announced.push_back(text); };
    });
    const auto doc = document(1);
    model->scan().setDocument(doc);
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    view.resize(320, 900);
    view.show();
    const NodeID report = at(*doc, "Documents/Report.pdf");
    model->mapTools().setSelection(report);
    settle();
    // No section before the model answers.
    ASSERT_NE(view.bestGuessSection(), nullptr);
    // The widget is already part of the column and only hidden, so visibility and not the pointer
    // tells whether the model is available.
    EXPECT_FALSE(view.bestGuessSection()->isVisible());
    model->inspector().refreshExplainerAvailability();
    background->runAll();  // the read, off the main thread
    main->runAll();
    settle();
    auto* section = view.bestGuessSection();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible());
    EXPECT_EQ(section->title(), "Best guess");
    EXPECT_EQ(titleOf(view, "explainButton"), "Explain");
    auto* note = section->findChild<QLabel*>("bestGuessNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith("The local model can guess what this file is"));
    // Its secondary lines follow a switch between light and dark.
    for (const QColor& placeholder : {QColor(0xE0, 0xE0, 0xE0), QColor(0x30, 0x30, 0x30)}) {
        // Two colours are tried one after the other, since a single one could happen to equal the
        // colour already in use. The note has to copy the section's PlaceholderText into its own
        // WindowText each time, which a palette read once at construction would not do.
        QPalette switched = section->palette();
        switched.setColor(QPalette::PlaceholderText, placeholder);
        section->setPalette(switched);
        QCoreApplication::processEvents();
        EXPECT_EQ(note->palette().color(QPalette::WindowText), placeholder) << placeholder.name().toStdString();
    }
    // A default palette drops the override, so the section inherits its colours again for the rest
    // of the test.
    section->setPalette(QPalette());

    // An unrelated redraw of the column keeps the section (and what it has seen).
    model->setSection(SidebarItem::overview);
    model->mapTools().setSearchText("re");
    settle();
    model->mapTools().setSearchText("");
    settle();
    // Comparing the pointers shows that the widget was kept and not rebuilt. The child pointers
    // taken from the section above and below depend on this.
    EXPECT_EQ(view.bestGuessSection(), section);

    ASSERT_TRUE(click(view, "explainButton"));
    auto* writing = section->findChild<QWidget*>("bestGuessWriting");
    ASSERT_NE(writing, nullptr);
    EXPECT_TRUE(writing->isVisible());  // "Writing…" with its busy bar
    auto* bar = writing->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar and no
    // percentage.
    EXPECT_EQ(bar->maximum(), 0);
    auto* button = section->findChild<QPushButton*>("explainButton");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());  // no button while its own guess is written
    // A partial answer shows its summary below the progress row, in place.
    const auto path = *model->inspector().explaining().explainingPath;
    // The draft is handed over with the path that the click stored in explainingPath. The writer
    // has not run yet, so this text can only have come from this call.
    model->inspector().showExplanationDraft(testing::draft("A report"), path);
    auto* summary = section->findChild<QLabel*>("bestGuessSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->text(), "A report");
    EXPECT_EQ(view.bestGuessSection(), section);

    // Work on one executor can queue more on the other, so the loop below repeats until a round
    // runs nothing. The sum matters: with || the background executor would be skipped whenever the
    // main one had work.
    writer->runAll();
    while (main->runAll() + background->runAll() > 0) settle();
    settle();
    EXPECT_FALSE(writing->isVisible());
    EXPECT_EQ(summary->text(), "A report someone saved.");
    EXPECT_TRUE(summary->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(titleOf(view, "explainButton"), "Explain Again");
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());  // enabled again once the request ended
    auto* footer = section->findChild<QWidget*>("bestGuessFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_TRUE(footer->toolTip().startsWith("Written ")) << footer->toolTip().toStdString();
    EXPECT_THAT(announced, ::testing::Contains("Best guess written"));

    // Coming back to the written guess stays silent, and its footer needs no new document.
    announced.clear();
    // The root has no best guess, so its card has no section. The section, summary and button
    // pointers taken earlier belong to the old card and must not be used after this; the checks
    // below fetch them again.
    model->mapTools().setSelection(NodeID::root);
    settle();
    EXPECT_EQ(view.bestGuessSection(), nullptr);
    model->mapTools().setSelection(report);
    settle();
    EXPECT_TRUE(announced.empty());
    ASSERT_NE(view.bestGuessSection(), nullptr);
    // The writer has not run since the first guess, so this title shows that the stored guess was
    // found again and not written anew.
    EXPECT_EQ(titleOf(view, "explainButton"), "Explain Again");

    // While another item is written, its button waits with the reason.
    model->inspector().mutateExplaining([](ExplainingState& state) { state.explainingPath = "~/elsewhere"; });
    settle();
    auto* waiting = view.bestGuessSection()->findChild<QPushButton*>("explainButton");
    EXPECT_FALSE(waiting->isEnabled());
    EXPECT_EQ(waiting->toolTip(), "The local model is writing about another item");
    model->inspector().mutateExplaining([](ExplainingState& state) { state.explainingPath.reset(); });
    // Checked without settling first: the button has to follow the change of state at once, not at
    // the next pass of the event loop.
    EXPECT_TRUE(waiting->isEnabled());

    // A replaced document: a new card and section, for the new revision.
    model->scan().setDocument(document(2));
    settle();
    // The node is looked up again in the new document, because an id is only meaningful in the
    // tree it came from.
    model->mapTools().setSelection(at(*model->scan().document(), "Documents/Report.pdf"));
    settle();
    ASSERT_NE(view.bestGuessSection(), nullptr);
    EXPECT_EQ(view.bestGuessSection()->place().revision, 2);
}

// The same path as the scripted test, but with the real explainer talking to a server in this
// process, so the streaming, the parsing of unfinished JSON and the cache file take part as well.
TEST_F(InspectorViewTest, BestGuessEndToEndThroughALocalModelServer) {
    using explainer::testing::FakeModelServer;
    using explainer::testing::piece;
    const std::string answer =
        R"j({"summary":"A report someone saved.","kind":"documents","recreation":"unlikely","details":""})j";
    // Declared before the model, so the server is still there for as long as the explainer that
    // holds its address.
    FakeModelServer server;
    server.on("/api/tags", FakeModelServer::models({"small:latest"}));
    // The cuts fall at awkward places on purpose. The first 24 characters end inside the summary,
    // at "A report som"; the next 20 finish it and stop right after the "kind" key and its colon;
    // the rest starts with the value "documents". The first piece is therefore not valid JSON by
    // itself, nor are the first two joined.
    server.on("/api/generate",
              FakeModelServer::Reply{200,
                                     {FakeModelServer::Step::send(piece(answer.substr(0, 24))),
                                      FakeModelServer::Step::send(piece(answer.substr(24, 20))),
                                      FakeModelServer::Step::send(piece(answer.substr(44)) + piece("", true))}});
    auto writer = std::make_shared<support::ManualExecutor>();
    std::vector<std::string> announced;
    auto model = makeModel([&](AppModelEnvironment& environment) {
        environment.places.supportFolder = environment.places.cacheFolder = folder.path() + "/Support";
        environment.inspector.explainerModel = std::make_shared<const explainer::OnDeviceExplainer>(
            support::durationFromSeconds(60), explainer::LocalModelSettings{server.address(), {}});
        environment.inspector.explainerWriter = writer;
        environment.inspector.refreshExplainerAvailability = [](InspectorFeature& inspector) {
            inspector.refreshExplainerAvailability();
        };
        environment.announce = [&](const std::string& text) { announced.push_back(text); };
    });
    const auto doc = document(1);
    model->scan().setDocument(doc);
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    view.resize(320, 900);
    view.show();
    model->mapTools().setSelection(at(*doc, "Documents/Report.pdf"));
    settle();
    model->inspector().refreshExplainerAvailability();  // the server lists a model: available
    background->runAll();
    main->runAll();
    settle();
    ASSERT_TRUE(click(view, "explainButton"));
    auto* section = view.bestGuessSection();
    ASSERT_NE(section, nullptr);
    auto* writing = section->findChild<QWidget*>("bestGuessWriting");
    auto* summary = section->findChild<QLabel*>("bestGuessSummary");
    EXPECT_TRUE(writing->isVisible());

    // The request runs against the server; each partial answer then reaches the section in order.
    writer->runAll();
    // The writer has finished by now and its updates wait on the main executor. Taking them one by
    // one and settling after each makes every partial text visible; runAll would leave only the
    // last one to see.
    std::vector<std::string> partials;
    while (main->runOne()) {
        settle();
        // Only texts shown while the busy row is up are collected, which keeps the finished
        // summary out of the list.
        if (writing->isVisible() && summary->isVisible()) partials.push_back(summary->text().toStdString());
    }
    while (main->runAll() + background->runAll() > 0) settle();
    // Each partial text must be a beginning of the final one, such as "A report som". JSON
    // punctuation or a piece out of order would break that.
    for (const auto& text : partials) EXPECT_TRUE(std::string("A report someone saved.").starts_with(text)) << text;
    EXPECT_FALSE(writing->isVisible());
    EXPECT_EQ(summary->text(), "A report someone saved.");
    EXPECT_EQ(titleOf(view, "explainButton"), "Explain Again");
    EXPECT_THAT(announced, ::testing::Contains("Best guess written"));
    // One click makes one request, however many pieces the answer arrives in.
    EXPECT_EQ(server.requestsTo("/api/generate"), 1u);

    // The cache holds it under the path key.
    std::ifstream cache(folder.path() + "/Support/Explanations.json");
    // Read only after both executors have been drained, because a save still waiting in a queue
    // would be absent from the file.
    std::stringstream text;
    text << cache.rdbuf();
    EXPECT_THAT(text.str(), ::testing::HasSubstr("A report someone saved."));
    EXPECT_THAT(text.str(), ::testing::HasSubstr("Report.pdf"));
}

// The owner is derived from the folder's name. "org.example.Tool" matches the desktop entry of
// that name, so the card shows the entry's Name and "Installed"; "com.example.Notes" has no entry,
// so the identifier itself is shown. No executor runs here: the owner is there without waiting for
// the evidence.
TEST_F(InspectorViewTest, OwnerFromTheDesktopEntries) {
    auto model = makeModel();
    const auto doc = document(1);
    model->scan().setDocument(doc);
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    model->mapTools().setSelection(at(*doc, "Library/Application Support/org.example.Tool"));
    settle();
    EXPECT_EQ(view.card().find(CardRow::Kind::labeled, "Owner")->describe(), "Owner: Example Tool | Installed");
    model->mapTools().setSelection(at(*doc, "Library/Caches/com.example.Notes"));
    settle();
    // Kept in a variable so that both iterators of the search below belong to the same list.
    const auto lines = view.card().lines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "[Evidence] Owner: com.example.Notes | Not installed on this computer"),
        lines.end());

    // No document: the empty state; a hub page with two rows selected: the summary.
    model->scan().setDocument(nullptr);
    settle();
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::empty);
    model->setSection(SidebarItem::caches);
    // The summary counts the selected row keys and needs no document: "a" and "b" name nothing in
    // a scan, yet the card reads "2 Rows Selected".
    model->hubs().setHubSelection({{SidebarItem::caches, {"a", "b"}}});
    settle();
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::summary);
    EXPECT_EQ(view.card().lines().front(), "[checklist] 2 Rows Selected (headline)");
}

TEST_F(InspectorViewTest, EveryButtonCallsTheModel) {
    // One list for all the fakes, so the order of calls across the different seams can be checked
    // at the end.
    std::vector<std::string> calls;
    const auto doc = document(1);
    const NodeID cache = at(*doc, "Library/Caches/com.example.Notes");
    // Recording fakes for the desktop's seams and the rescan; what is removable is the catalog's
    // own answer.
    auto model = makeModel([&](AppModelEnvironment& environment) {
        environment.revealInFileManager = [&](const std::string& url) { calls.push_back("reveal " + url); };
        environment.copyToClipboard = [&](const std::string& text) { calls.push_back("copy " + text); };
        environment.scan.rescanScannedFolder = [&](const node_model::DiskScan&, NodeID node,
                                                   const scanner::ScanOptions&, std::stop_token)
            -> support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError> {
            // Answering "cancelled" ends the rescan without a new tree. The document stays as it
            // is, so the node ids taken from it remain usable for the rest of the test.
            calls.push_back("rescan " + std::to_string(node.value));
            return support::unexpected(scanner::ScanError::cancelled());
        };
    });
    model->scan().setDocument(doc);
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    view.resize(340, 1000);
    view.show();
    const std::string home = places->path() + "/home";

    // The removable item: review, tray, and the item actions.
    model->mapTools().setSelection(cache);
    settle();
    EXPECT_EQ(titleOf(view, "reviewButton"), "Move to Trash…");
    EXPECT_TRUE(click(view, "reviewButton"));
    // The click only starts the review. Its plan is made on the background executor and set on the
    // main one, so both must run, in this order, before the review can be read.
    background->runAll();
    main->runAll();
    ASSERT_TRUE(model->cleanup().review());
    std::vector<std::int64_t> reviewed;
    // Steps that belong to no item carry no index and are passed over. What remains must be
    // exactly the index of the selected cache, so a plan that also took in another item would
    // fail.
    for (const auto& step : model->cleanup().review()->plan.steps)
        if (step.itemIndex) reviewed.push_back(*step.itemIndex);
    EXPECT_EQ(reviewed, std::vector<std::int64_t>{doc->index.itemByNode.at(cache)});
    // Closes the review so that the following clicks start from the plain card.
    model->cleanup().setReview(std::nullopt);
    settle();
    EXPECT_EQ(titleOf(view, "trayButton"), "Add to Cleanup Tray");
    EXPECT_TRUE(click(view, "trayButton"));
    EXPECT_EQ(model->mapTools().state().trayPaths,
              std::vector<std::string>{home + "/Library/Caches/com.example.Notes"});
    EXPECT_EQ(titleOf(view, "trayButton"), "Remove from Cleanup Tray");  // at once
    EXPECT_TRUE(click(view, "revealButton"));
    EXPECT_TRUE(click(view, "copyPathButton"));
    EXPECT_TRUE(click(view, "previewButton"));
    ASSERT_TRUE(model->mapTools().quickLookRequest());
    // The address of a folder ends in a slash, while the path kept in the tray and the one copied
    // to the clipboard do not.
    EXPECT_EQ(model->mapTools().quickLookRequest()->url, "file://" + home + "/Library/Caches/com.example.Notes/");
    EXPECT_EQ(view.findChild<QAbstractButton*>("showDetailsButton"), nullptr);  // explained: no sheet offer here

    // Explained but removed by hand, a removable kind in a place never removed, what no rule
    // explains: none offers a cleanup or the tray.
    for (const char* path : {".ollama/models", "OneDrive/site/node_modules", "Documents/Report.pdf"}) {
        model->mapTools().setSelection(at(*doc, path));
        settle();
        EXPECT_EQ(view.findChild<QAbstractButton*>("reviewButton"), nullptr) << path;
        EXPECT_EQ(view.findChild<QAbstractButton*>("trayButton"), nullptr) << path;
    }

    // An unexplained file offers the item sheet; a folder the rescan, whose title follows the model.
    model->mapTools().setSelection(at(*doc, "Documents/Report.pdf"));
    settle();
    EXPECT_EQ(view.findChild<QAbstractButton*>("reviewButton"), nullptr);
    EXPECT_EQ(view.findChild<QAbstractButton*>("rescanButton"), nullptr);  // a file
    EXPECT_TRUE(click(view, "showDetailsButton"));
    ASSERT_TRUE(model->itemSheet().sheet());
    EXPECT_EQ(model->itemSheet().sheet()->path, home + "/Documents/Report.pdf");
    model->itemSheet().setSheet(std::nullopt);
    model->mapTools().setSelection(at(*doc, "Documents"));
    settle();
    EXPECT_EQ(titleOf(view, "rescanButton"), "Rescan This Folder");
    EXPECT_TRUE(click(view, "rescanButton"));
    // Nothing has run on the background executor yet, so the rescan stays in progress for as long
    // as the title and the refused click are checked.
    EXPECT_TRUE(model->scan().isUpdatingScan());
    EXPECT_EQ(titleOf(view, "rescanButton"), "Scanning…");
    EXPECT_FALSE(click(view, "rescanButton"));  // disabled while it runs
    // Runs the fake, which reports the cancelled rescan; the main executor then applies the result
    // and the button goes back to its first title.
    background->runAll();
    main->runAll();
    settle();
    EXPECT_FALSE(model->scan().isUpdatingScan());
    EXPECT_EQ(titleOf(view, "rescanButton"), "Rescan This Folder");

    // The root's summary lights what is safe on the map.
    model->setSection(SidebarItem::developerData);
    model->mapTools().setSelection(NodeID::root);
    model->setSection(SidebarItem::overview);
    settle();
    // Settling waits until the loop is over, because the list holds plain pointers to rows that a
    // redraw may replace. A missing row shows up as a failure of the highlight check below.
    for (auto* row : view.findChildren<NavigationRowButton*>())
        if (row->text() == "Show what's safe on the map") QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->mapTools().state().active.contains(HighlightID::safeToRemove()));

    // An exact list in order. The refused second click on the rescan button adds no entry, and
    // neither do the tray, review and preview buttons, which change the model's state without
    // using these seams.
    EXPECT_THAT(calls, ::testing::ElementsAre("reveal file://" + home + "/Library/Caches/com.example.Notes/",
                                              "copy " + home + "/Library/Caches/com.example.Notes",
                                              "rescan " + std::to_string(at(*doc, "Documents").value)));
}

// Walks one view through several pages without building it again, so each check also shows that
// nothing of the previous page's subject is left.
TEST_F(InspectorViewTest, FollowsTheModelsSubjectPerPage) {
    auto model = makeModel();
    const auto doc = document(1);
    model->scan().setDocument(doc);
    InspectorView view(model->scan(), model->mapTools(), model->settings(), model->cleanup(), model->itemSheet(),
                       model->inspector(), model->hubs(), model->spaceHistory(), model->applications(), *model,
                       inspectorPage(*model), inspectorContext(*model));
    settle();
    // The map page without a selection: the map's focus (the root).
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::node);
    EXPECT_EQ(view.content().card.node, NodeID::root);
    // The snapshots page: the count of the space meter, 0 before it is measured.
    model->setSection(SidebarItem::snapshots);
    settle();
    // The whole content is compared, not only its kind, so a node card left over from the map page
    // would fail here too.
    EXPECT_EQ(view.content(), (InspectorContent{InspectorContent::Kind::snapshots, {}, {}, 0, 0}));
    SpaceMeter meter;
    meter.snapshotCount = 3;
    // The page does not change here; the new meter alone has to bring the column up to date.
    model->scan().setMeter(meter);
    settle();
    EXPECT_EQ(view.content().count, 3);
    // A breakdown page's rows: a rule, a group, the unexplained space.
    model->setSection(SidebarItem::systemData);
    model->hubs().setSystemDataSelection(BreakdownRowKey{BreakdownRowKey::Group{"no-such-group"}});
    settle();
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::group);
    // The identifier itself is the heading, so a group key that is not known still gives a
    // readable card.
    EXPECT_EQ(view.card().lines().front(), "# no-such-group");
    model->hubs().setSystemDataSelection(BreakdownRowKey{BreakdownRowKey::Unexplained{}});
    settle();
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::unexplained);
    // The system monitor has nothing to inspect.
    model->setSection(SidebarItem::systemMonitor);
    settle();
    // The System Data selection is still set at this point, so an empty column shows that the
    // current page decides the subject and not the last selection made.
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::empty);
}

}  // namespace
}  // namespace app

// The order matters: GoogleTest takes its own arguments out first, the environment is set before
// the application and the model can read it, and the entries are on disk before a test looks up an
// owner.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app::places = new support::testing::TempFolder("pardle-inspector");
    const std::string root = app::places->path();
    ::setenv("HOME", (root + "/user").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/user/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/user/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/user/.cache").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
    // The file name gives the identifier that the owner lookup matches. No filler bytes are added,
    // since they would run on after the last line of the entry.
    app::writeFile(root + "/share/applications/org.example.Tool.desktop", 0,
                   "[Desktop Entry]\nType=Application\nName=Example Tool\nExec=/bin/true\n");
    // Bytes that are not valid UTF-8, and no entry header: reading the folder has to get past this
    // file and still find the Tool entry. The space after \xfe also ends the hex escape.
    app::writeFile(root + "/share/applications/broken.desktop", 0, "\xff\xfe not an entry");
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. Offscreen lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    // A plain pointer has no destructor to call at exit, so the folder object is released by hand
    // once the suite no longer needs its path. The result is stored first so that it can still be
    // returned.
    delete app::places;
    return result;
}
