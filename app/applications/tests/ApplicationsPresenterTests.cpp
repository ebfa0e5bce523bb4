// The Applications page's texts, states, sort and menus, from the page's edge cases.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/applications/AppCardPresenter.h"
#include "app/applications/ApplicationsPresenter.h"
#include "app/core/Labels.h"

namespace app {
namespace {

using P = ApplicationsPresenter;
using node_model::NodeSizes;
using node_model::SizeMode;
using uninstaller::Leftover;
using uninstaller::RemovedApp;

// Gives hand-built pages, rows and removed apps to the presenters and compares the texts, states,
// orders and menus they return, with no model, disk or event loop. The presenters take all they
// need as arguments, so a test changes a page in place and asks again. The page builders below
// give each item sizes that differ by mode, which lets an expected text show which size was used.
// The tests share a fixture that sets ICU's default locale to US English before each of them,
// since the expected texts are English and the setting is shared by the whole process.
struct EnglishLocale : ::testing::Test {
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
};

// The sizes are allocated, then logical at twice that, then half. 500 therefore reads as 500 bytes
// in allocated mode and 1 KB in logical mode. No value means not measured, which differs from 0.
Leftover pageLeftover(std::string path, std::optional<std::uint64_t> bytes) {
    Leftover item;
    // Copied before the next line moves the string away, so these two must stay in this order.
    item.path = path;
    item.logicalPath = std::move(path);
    if (bytes) item.sizes = NodeSizes{*bytes, *bytes * 2, *bytes / 2};
    return item;
}

// Logical is three times allocated here and twice in a leftover, so a total that mixed up the two
// kinds of item would give a different number.
AppRow pageRow(std::string name, std::optional<std::uint64_t> bytes, std::string path = {}) {
    AppRow row;
    row.app.name = name;
    // Rows are identified by path, so rows made without one need different names to stay apart.
    row.app.path = path.empty() ? "/Applications/" + name + ".app" : std::move(path);
    row.app.bundleID = "com.example." + name;
    if (bytes) row.appSizes = NodeSizes{*bytes, *bytes * 3, *bytes};
    return row;
}

// A removal counts as recorded when it has an identity, even an empty one. The date is separate
// and may be absent either way.
RemovedApp pageRemoved(std::string name, std::vector<Leftover> leftovers, bool recorded = true,
                       std::optional<double> removedAt = std::nullopt) {
    RemovedApp app;
    // Built before the name is moved on the next line.
    app.id = "com.example." + name;
    app.name = std::move(name);
    if (recorded) app.identity = app_evidence::AppIdentity{};
    if (removedAt) app.removedAt = support::Date{*removedAt};
    app.leftovers = std::move(leftovers);
    return app;
}

using ApplicationsPresenterTest = EnglishLocale;

TEST_F(ApplicationsPresenterTest, HeaderTitlesTotalsAndAccessNote) {
    ApplicationsPage page;
    EXPECT_FALSE(P::header(page, SizeMode::allocated)) << "no header over an empty list";
    page.rows = {pageRow("One", 1000)};
    // The second leftover has no size and adds nothing, so the total below is 500 bytes and not an
    // unknown amount.
    page.rows[0].leftovers = {pageLeftover("/a", 500), pageLeftover("/b", std::nullopt)};
    auto header = P::header(page, SizeMode::allocated);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title, "1 App");
    EXPECT_EQ(header->subtitle, "1 KB in the apps, and 500 bytes in their files in the data folders.");
    EXPECT_FALSE(header->showsAccessNote);
    page.rows.push_back(pageRow("Two", std::nullopt));
    page.fullDiskAccess = false;
    // In logical mode the app counts 1000 x 3 = 3 KB and its leftover 500 x 2 = 1 KB. The second
    // app is not measured: it raises the number in the title but not the sum.
    header = P::header(page, SizeMode::logical);
    EXPECT_EQ(header->title, "2 Apps");
    EXPECT_EQ(header->subtitle, "3 KB in the apps, and 1 KB in their files in the data folders.");
    EXPECT_TRUE(header->showsAccessNote);

    page.tab = ApplicationsPage::Tab::removed;
    // The page still has two installed rows here, so the header depends on the list of the tab
    // shown and not on the page as a whole.
    EXPECT_FALSE(P::header(page, SizeMode::allocated)) << "the removed tab's list is empty";
    page.removed = {pageRemoved("Gone", {pageLeftover("/x", 2000), pageLeftover("/y", std::nullopt)})};
    header = P::header(page, SizeMode::allocated);
    // One app with two leftovers: the title counts apps, and the subtitle adds up the measured
    // files alone.
    EXPECT_EQ(header->title, "Left Behind by 1 App");
    EXPECT_EQ(header->subtitle, "2 KB in files of apps that aren't on this computer any more.");
}

TEST_F(ApplicationsPresenterTest, ContentStatesInOrder) {
    using C = ApplicationsContent;
    struct Case {
        ApplicationsPage::Tab tab;
        ApplicationsPage::Phase phase;
        bool rows, removed;
        C expected;
    };
    using T = ApplicationsPage::Tab;
    using Ph = ApplicationsPage::Phase;
    // While a load runs, the installed rows decide whether the search is shown, even on the
    // removed tab: with no rows it shows loading although a removed app is listed, and with rows
    // it shows the removed table. A reload thus keeps the table on screen. The two empty states
    // need a finished load.
    const Case cases[] = {
        {T::installed, Ph::notLoaded, false, false, C::loading},
        {T::removed, Ph::loading, false, true, C::loading},
        {T::removed, Ph::loaded, true, false, C::nothingLeftBehind},
        {T::removed, Ph::loading, true, true, C::removedTable},
        {T::installed, Ph::loaded, false, false, C::noApps},
        {T::installed, Ph::loading, true, false, C::installedTable},
    };
    for (const auto& c : cases) {
        ApplicationsPage page;
        page.tab = c.tab;
        page.phase = c.phase;
        if (c.rows) page.rows = {pageRow("A", 1)};
        if (c.removed) page.removed = {pageRemoved("B", {})};
        EXPECT_EQ(P::content(page), c.expected) << static_cast<int>(c.expected);
    }
    // The empty page says which applications it lists and every place it looked in: the folders the
    // discovery reads, and the home folder's own search where it ran.
    EXPECT_EQ(P::noAppsText(true),
              "This page lists Flatpak apps and AppImages; programs installed from packages are the package "
              "manager's.\nNone were found in ~/Applications, ~/.local/share/flatpak/app, /Applications, "
              "/var/lib/flatpak/app or elsewhere in your home folder.");
    // Without the home folder search its phrase goes, and "or" moves to the last folder named.
    EXPECT_TRUE(P::noAppsText(false).ends_with(", /Applications or /var/lib/flatpak/app."));
}

TEST_F(ApplicationsPresenterTest, DetailLines) {
    struct Case {
        const char* what;
        std::optional<std::string> version;
        std::string path;
        std::optional<AppRow::Blocked> blocked;
        std::string expected;
    };
    // The version comes first, then what kind of app it is or why it is blocked, with a middle dot
    // between them when both are there. With neither, the line is an empty string and has no stray
    // separator.
    const Case cases[] = {
        {"nothing known", std::nullopt, "/Applications/A.app", std::nullopt, ""},
        {"version", "2.1", "/Applications/A.app", std::nullopt, "Version 2.1"},
        {"flatpak", "1.0", "/home/u/.local/share/flatpak/app/org.example.App", std::nullopt,
         "Version 1.0 \u00b7 Flatpak"},
        {"appimage", std::nullopt, "/home/u/Applications/Tool.AppImage", std::nullopt, "AppImage"},
        {"this app", "3", "/Applications/Pardle.app", AppRow::Blocked::thisApp, "Version 3 \u00b7 This app"},
        {"system", std::nullopt, "/Applications/Sys.app", AppRow::Blocked::macOS, "Part of the system"},
    };
    for (const auto& c : cases) {
        // The cases use full paths because the kind of app is told from the path: the AppImage
        // case gives nothing else to go by.
        AppRow r = pageRow("A", 1, c.path);
        r.app.bundleID = c.path.substr(c.path.rfind('/') + 1);  // a Flatpak's folder is named by its id
        r.app.version = c.version;
        r.blocked = c.blocked;
        EXPECT_EQ(P::detailLine(r), c.expected) << c.what;
    }
}

TEST_F(ApplicationsPresenterTest, BarProgressRefreshAndMainButtonPerSelection) {
    ApplicationsPage page;
    // The second argument tells whether a review may begin now. It affects the main button and
    // leaves refresh alone.
    auto bar = P::bar(page, true);
    EXPECT_FALSE(bar.showsProgress);
    EXPECT_TRUE(bar.refreshEnabled);
    EXPECT_EQ(bar.mainTitle, "Uninstall\u2026");
    EXPECT_FALSE(bar.mainEnabled) << "nothing selected";

    page.phase = ApplicationsPage::Phase::loading;
    EXPECT_FALSE(P::bar(page, true).showsProgress) << "the first load has no rows: the content shows the search";
    EXPECT_FALSE(P::bar(page, true).refreshEnabled);
    // With rows on screen the content no longer shows the search, so the same loading phase now
    // puts its progress in the bar.
    page.rows = {pageRow("Open", 10), pageRow("Self", 10), pageRow("Sys", 10)};
    page.rows[1].blocked = AppRow::Blocked::thisApp;
    page.rows[2].blocked = AppRow::Blocked::macOS;
    bar = P::bar(page, true);
    EXPECT_TRUE(bar.showsProgress);
    EXPECT_EQ(bar.progressText, "Looking again\u2026");
    page.phase = ApplicationsPage::Phase::loaded;
    page.isMeasuring = true;
    // The phase is already loaded here: measuring keeps the progress visible with a text of its
    // own.
    EXPECT_EQ(P::bar(page, true).progressText, "Measuring what the last scan didn't include\u2026");

    struct Case {
        int selected;
        bool canBegin;
        bool enabled;
        std::string help;
    };
    const std::string plain = "Review the app and its files in the data folders before anything moves (Ctrl+Return)";
    // An open row is disabled when no review may begin, yet keeps the plain help. A blocked row is
    // disabled even when one may begin, and its help gives the reason.
    const Case cases[] = {
        {0, true, true, plain},
        {0, false, false, plain},
        {1, true, false, "To remove this app, quit it, then drag it to the Trash in Files."},
        {2, true, false, "The system protects its own apps; they can't be removed."},
    };
    for (const auto& c : cases) {
        page.selection = page.rows[static_cast<std::size_t>(c.selected)].id();
        bar = P::bar(page, c.canBegin);
        EXPECT_EQ(bar.mainEnabled, c.enabled) << c.selected;
        EXPECT_EQ(bar.mainHelp, c.help) << c.selected;
    }

    page.tab = ApplicationsPage::Tab::removed;
    page.removed = {pageRemoved("Gone", {})};
    bar = P::bar(page, true);
    EXPECT_EQ(bar.mainTitle, "Review\u2026");
    // An installed row is still selected from the loop above, but this tab looks at its own
    // selection, which is empty.
    EXPECT_FALSE(bar.mainEnabled);
    page.removedSelection = "com.example.Gone";
    EXPECT_TRUE(P::bar(page, true).mainEnabled);
    EXPECT_FALSE(P::bar(page, false).mainEnabled);
}

TEST_F(ApplicationsPresenterTest, SizeTextStates) {
    // The fields are the text shown, the text for assistive technology, and a flag that is true
    // when there is no size. 1500 bytes round to whole kilobytes, giving 2 KB.
    EXPECT_EQ(SizeTextPresentation::make(1500, true), (SizeTextPresentation{"2 KB", "2 KB", false}));
    // Without a size, the second argument decides between a size still to come and one that was
    // not taken.
    EXPECT_EQ(SizeTextPresentation::make(std::nullopt, true),
              (SizeTextPresentation{"Measuring\u2026", "Measuring", true}));
    EXPECT_EQ(SizeTextPresentation::make(std::nullopt, false), (SizeTextPresentation{"\u2014", "Not measured", true}));
    // Zero is a real size and must not fall into the dash shown for an absent one.
    EXPECT_EQ(SizeTextPresentation::make(0, false).text, formatBytes(0));
}

TEST_F(ApplicationsPresenterTest, InstalledAndRemovedRowTexts) {
    // A fixed moment in seconds, passed to the presenter, so that the relative dates below do not
    // depend on when the test runs.
    const support::Date now{1'000'000};
    // The byte 0xff can't occur in UTF-8, so the presenter has to put U+FFFD in its place. The
    // literal is split so that the escape ends where it should.
    AppRow r = pageRow(
        "Bad\xff"
        "Name",
        std::nullopt);
    auto text = P::installedRow(r, SizeMode::allocated, true, now);
    EXPECT_EQ(text.name, "Bad\ufffdName") << "names that are not UTF-8 show repaired";
    EXPECT_EQ(text.appSize.text, "Measuring\u2026");
    EXPECT_FALSE(text.libraryFiles) << "no leftovers: \"None\"";
    EXPECT_EQ(text.lastOpened, "\u2014");
    EXPECT_EQ(text.lastOpenedAccessible, "Not known");
    r.leftovers = {pageLeftover("/a", std::nullopt)};
    // 86400 seconds is one day, which gives "yesterday" below.
    r.lastOpened = support::Date{now.sinceReferenceDate - 86400};
    text = P::installedRow(r, SizeMode::allocated, false, now);
    EXPECT_EQ(text.appSize.text, "\u2014") << "measuring ended without a size";
    ASSERT_TRUE(text.libraryFiles);
    EXPECT_EQ(text.libraryFiles->text, formatBytes(0)) << "unmeasured leftovers total 0";
    // The help counts items whether or not they are measured, so it says 1 while the size beside
    // it is 0.
    EXPECT_EQ(text.libraryHelp, "1 item in the data folders");
    EXPECT_EQ(text.lastOpened, "yesterday");

    auto gone = P::removedRow(pageRemoved("Gone", {pageLeftover("/a", 10), pageLeftover("/b", 20)}, false),
                              SizeMode::allocated, now);
    // With no recorded identity the detail line says how the files were matched. A recorded
    // removal shows the bundle ID there instead.
    EXPECT_EQ(gone.detail, "Matched by name only");
    EXPECT_EQ(gone.items, "2");
    EXPECT_EQ(gone.removed, "Not recorded");
    EXPECT_EQ(gone.removedHelp,
              "Its removal wasn't recorded: its files are named after an app that isn't on this computer.");
    // Three days are 259,200 seconds, so the removal lies at 740,800 against a present of
    // 1,000,000.
    gone = P::removedRow(pageRemoved("Gone", {}, true, now.sinceReferenceDate - 3 * 86400), SizeMode::allocated, now);
    EXPECT_EQ(gone.detail, "com.example.Gone");
    EXPECT_EQ(gone.removed, "3 days ago");
    EXPECT_EQ(gone.removedHelp, "The panel app recorded it when it was removed.");
}

// The sorts return indexes into the list and leave the list itself as it was. This turns such an
// order into names that a failure message can show.
std::vector<std::string> names(const std::vector<AppRow>& rows, const std::vector<std::size_t>& order) {
    std::vector<std::string> out;
    for (auto i : order) out.push_back(rows[i].app.name);
    return out;
}

TEST_F(ApplicationsPresenterTest, InstalledSortIsStableMultiKeyCaseBlindWithAbsentDatesFirst) {
    // Alpha and alpha have the same size and differ in case alone, so their order in a result
    // shows whether ties keep the order of the list. beta stands first so that an unsorted result
    // is noticed.
    std::vector<AppRow> rows = {pageRow("beta", 10), pageRow("Alpha", 30), pageRow("alpha", 30),
                                pageRow("Gamma", std::nullopt)};
    // Two of the four rows get a date. The other two test where absent dates go and whether they
    // keep their order among themselves.
    rows[0].lastOpened = support::Date{50};
    rows[1].lastOpened = support::Date{10};
    using N = std::vector<std::string>;
    EXPECT_EQ(names(rows, P::sortInstalled(rows, SizeMode::allocated, P::defaultSort())),
              (N{"Alpha", "alpha", "beta", "Gamma"}))
        << "size descending; equal sizes keep the list order; absent counts 0";
    EXPECT_EQ(names(rows, P::sortInstalled(rows, SizeMode::allocated, {{P::name, true}})),
              (N{"Alpha", "alpha", "beta", "Gamma"}))
        << "names lowercased; names equal but for case keep the list order";
    // Descending turns the comparison round but not the ties: Alpha still comes before alpha.
    // Reversing a finished ascending order would swap them.
    EXPECT_EQ(names(rows, P::sortInstalled(rows, SizeMode::allocated, {{P::name, false}})),
              (N{"Gamma", "beta", "Alpha", "alpha"}));
    EXPECT_EQ(names(rows, P::sortInstalled(rows, SizeMode::allocated, {{P::lastOpened, true}})),
              (N{"alpha", "Gamma", "Alpha", "beta"}))
        << "absent dates come first ascending";
    EXPECT_EQ(names(rows, P::sortInstalled(rows, SizeMode::allocated, {{P::lastOpened, false}})),
              (N{"beta", "Alpha", "alpha", "Gamma"}))
        << "and last descending";
    // A click makes its column the first key; the others stay behind it.
    auto sort = P::sortedBy(P::defaultSort(), P::lastOpened, true);
    // The default key, size descending, moves to second place and goes on deciding between rows
    // with equal dates.
    EXPECT_EQ(sort, (std::vector<SortDescriptor>{{P::lastOpened, true}, {P::appSize, false}}));
    sort = P::sortedBy(sort, P::appSize, true);
    // Size was already a key. It moves to the front with its new direction instead of being added
    // twice, so the list does not grow with clicks.
    EXPECT_EQ(sort, (std::vector<SortDescriptor>{{P::appSize, true}, {P::lastOpened, true}}));
    // Ascending sizes are 0 for Gamma, 10 for beta and 30 for both alphas. The tie goes to the
    // second key: alpha has no date and so comes before Alpha, whose date is 10.
    EXPECT_EQ(names(rows, P::sortInstalled(rows, SizeMode::allocated, sort)), (N{"Gamma", "beta", "alpha", "Alpha"}));
}

TEST_F(ApplicationsPresenterTest, RemovedSizeSortsByAllocatedWhateverTheMode) {
    // Allocated 100 vs 60; logical (twice) would not change the order, so make the modes disagree.
    std::vector<RemovedApp> list = {pageRemoved("Small", {pageLeftover("/a", 60)}),
                                    pageRemoved("Big", {pageLeftover("/b", 100)})};
    // Small now has 60 allocated but 10,000 logical, against 100 and 200 for Big. A sort by
    // logical size would put Small last when ascending and first here, where Big is expected.
    list[0].leftovers[0].sizes->logical = 10'000;
    const auto order = P::sortRemoved(list, P::defaultSort());
    EXPECT_EQ(list[order[0]].name, "Big");
    EXPECT_EQ(P::leftoverTotal(list[0], SizeMode::logical), 10'000u) << "while the cell shows the mode's size";
    // Both have one item, so the second key decides, and Big comes before Small by name.
    const auto byItems = P::sortRemoved(list, {{P::items, true}, {P::removedName, true}});
    EXPECT_EQ(list[byItems[0]].name, "Big");
}

TEST_F(ApplicationsPresenterTest, ContextMenus) {
    std::vector<AppRow> rows = {pageRow("Open", 1), pageRow("Self", 1)};
    rows[1].blocked = AppRow::Blocked::thisApp;
    using A = ApplicationsMenuItem::Action;
    EXPECT_TRUE(P::installedMenu(rows, {}, true).empty()) << "empty space offers no Show in Files of nothing";
    auto menu = P::installedMenu(rows, {rows[0].id()}, true);
    ASSERT_EQ(menu.size(), 2u);
    // The uninstall entry carries the row's id and no paths, while the show entry carries paths
    // and no id. What an action needs travels in the menu item itself.
    EXPECT_EQ(menu[0], (ApplicationsMenuItem{A::uninstall, "Uninstall\u2026", true, rows[0].id(), {}}));
    EXPECT_EQ(menu[1], (ApplicationsMenuItem{A::show, "Show in Files", true, {}, {rows[0].id()}}));
    // Index 0 is the uninstall entry. It stays in the menu greyed out, both for a blocked row and
    // while no review may begin.
    EXPECT_FALSE(P::installedMenu(rows, {rows[1].id()}, true)[0].enabled) << "blocked";
    EXPECT_FALSE(P::installedMenu(rows, {rows[0].id()}, false)[0].enabled) << "a review is open";
    // The menu is asked for with a path that no row has, as can happen when the rows change under
    // a selection.
    menu = P::installedMenu(rows, {"/gone.app"}, true);
    ASSERT_EQ(menu.size(), 1u) << "a row gone after a reload: only Show in Files";

    std::vector<RemovedApp> list = {pageRemoved("A", {pageLeftover("/a1", 1), pageLeftover("/a2", 1)}),
                                    pageRemoved("B", {})};
    menu = P::removedMenu(list, {"com.example.A"}, true);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].action, A::review);
    // A removed app has no bundle to show, so the paths of its leftovers are used, in the order of
    // the list.
    EXPECT_EQ(menu[1].paths, (std::vector<std::string>{"/a1", "/a2"}));
    menu = P::removedMenu(list, {"com.example.B"}, false);
    ASSERT_EQ(menu.size(), 1u) << "no files: no Show in Files";
    // Two separate effects in one call: having no files takes Show in Files away, and the false
    // argument disables the review entry without removing it.
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_TRUE(P::removedMenu(list, {}, true).empty());
}

TEST_F(ApplicationsPresenterTest, AppCardRows) {
    // The home folder given here is what turns the path of the row below into one that starts with
    // ~.
    const rules::PathContext context("/", "/home/u");
    AppRow r = pageRow("Bare", std::nullopt, "/home/u/Applications/Bare.app");
    // After the size mode come whether measuring is going on and whether a review may begin.
    auto card = AppCardPresenter::appCard(r, SizeMode::allocated, true, true, &context);
    EXPECT_EQ(card.where, "~/Applications/Bare.app");
    EXPECT_FALSE(card.version);
    EXPECT_FALSE(card.lastOpened);
    EXPECT_EQ(card.signer, "Not signed");
    EXPECT_EQ(card.signerTooltip, "") << "no team, no tooltip";
    EXPECT_EQ(card.appSize.text, "Measuring\u2026");
    EXPECT_EQ(card.files.text, formatBytes(0)) << "never measuring";
    // A card without leftovers still has its section with the heading and no rows, so a reader of
    // the card can count on one being there.
    ASSERT_EQ(card.leftovers.size(), 1u);
    EXPECT_EQ(card.leftovers[0].title, "Its Files");
    EXPECT_TRUE(card.leftovers[0].rows.empty());
    EXPECT_TRUE(card.uninstallEnabled);

    r.app.teamID = "ABCDE12345";
    r.app.signer = app_evidence::AppIdentity::Signer::developer("Acme Ltd");
    r.blocked = AppRow::Blocked::macOS;
    card = AppCardPresenter::appCard(r, SizeMode::allocated, false, true, &context);
    EXPECT_EQ(card.signer, "Acme Ltd");
    EXPECT_EQ(card.signerTooltip, "Team ID ABCDE12345");
    EXPECT_EQ(card.blockedNote, "The system protects its own apps; they can't be removed.");
    // Blocked by itself is enough: the argument that allows a review is true in this call.
    EXPECT_FALSE(card.uninstallEnabled);
    r.blocked = AppRow::Blocked::thisApp;
    EXPECT_EQ(AppCardPresenter::appCard(r, SizeMode::allocated, false, true, &context).blockedNote,
              "To remove this app, quit it, then drag it to the Trash in Files.");

    // A Flatpak has no signer row (no code signing here).
    AppRow flatpak = pageRow("Player", 10, "/home/u/.local/share/flatpak/app/org.example.Player");
    // The builder made the id com.example.Player. It has to equal the last folder of the path for
    // the row to count as a Flatpak app.
    flatpak.app.bundleID = "org.example.Player";
    EXPECT_FALSE(AppCardPresenter::appCard(flatpak, SizeMode::allocated, false, true, &context).signer);

    // Files by section, in the sections' order; closed ones are not measured; weak-only ones are
    // "Similar Names"; data may hold the user's work.
    auto cache = pageLeftover("~/.cache/x", 100);
    cache.kind = app_evidence::LeftoverKind::caches;
    cache.evidence = {uninstaller::Evidence::bundleID("x")};
    auto data = pageLeftover("~/.local/share/x", std::nullopt);
    data.kind = app_evidence::LeftoverKind::appData;
    data.evidence = {uninstaller::Evidence::bundleID("x")};
    // This leftover is given a size of 100 although it is closed. The card is expected to say "Not
    // measured" all the same, so isClosed outweighs a size that is present.
    auto closed = pageLeftover("~/.var/app/x", 100);
    closed.kind = app_evidence::LeftoverKind::container;
    closed.isClosed = true;
    closed.evidence = {uninstaller::Evidence::bundleID("x")};
    // Same kind as the real cache above but backed by a similar name alone. The evidence, not the
    // kind, decides that it goes under "Similar Names".
    auto weak = pageLeftover("~/.cache/xy", 5);
    weak.kind = app_evidence::LeftoverKind::caches;
    weak.evidence = {uninstaller::Evidence::similarName("x")};
    // The order given is deliberately not that of the sections: data stands first here, yet the
    // cache has to come out on top and the weak match last.
    const auto sections = AppCardPresenter::leftoverList({data, weak, cache, closed}, SizeMode::allocated);
    std::vector<std::string> titles;
    for (const auto& s : sections) titles.push_back(s.title);
    ASSERT_GE(sections.size(), 3u);
    EXPECT_EQ(sections.front().rows.front().logicalPath, "~/.cache/x");
    EXPECT_EQ(sections.back().title, "Similar Names");
    // Both start false and change when the row is met with the right text, so a leftover dropped
    // from the list fails the test just as a wrong text does.
    bool sawClosed = false, sawData = false;
    for (const auto& s : sections)
        for (const auto& row : s.rows) {
            if (row.logicalPath == "~/.var/app/x") sawClosed = row.size.text == "Not measured";
            if (row.logicalPath == "~/.local/share/x") sawData = s.footer == "May hold your own work.";
        }
    EXPECT_TRUE(sawClosed);
    EXPECT_TRUE(sawData);
    const auto onlyWeak = AppCardPresenter::leftoverList({weak}, SizeMode::allocated);
    // With nothing but weak matches there is one section: the empty "Its Files" heading is for a
    // list with no leftovers and is not put in front of this one.
    ASSERT_EQ(onlyWeak.size(), 1u);
    EXPECT_EQ(onlyWeak[0].title, "Similar Names");
    // Weak evidence still has to give the user a reason for the row.
    EXPECT_EQ(onlyWeak[0].rows[0].reason.empty(), false);

    // No leftovers and no record: the card shows a total of zero and the empty section, and a
    // review can still be opened from it.
    const auto gone = AppCardPresenter::removedCard(pageRemoved("Gone", {}, false), SizeMode::allocated, true);
    EXPECT_EQ(gone.total.text, formatBytes(0));
    EXPECT_EQ(gone.note, "Its removal wasn't recorded, so its files are matched by name only. Look at each one.");
    EXPECT_TRUE(gone.reviewEnabled);
    EXPECT_EQ(gone.leftovers[0].title, "Its Files");
}

}  // namespace
}  // namespace app
