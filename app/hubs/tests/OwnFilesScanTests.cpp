// The pages of the user's own files on real scans: homes laid out on the disk (property lists by
// libplist, large files sparse, dates set back), scanned by the real scanner and analysed with the
// shipped catalog; a home shaped like a Mac user's offers all five pages, one shaped like this
// computer's only Installers and Large & Old Files, whose texts name nothing of the Mac. The
// desktop's record of opened files is a fixture under a temporary data folder.

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>

#include "app/core/OfferedPages.h"
#include "app/hubs/tests/OwnFilesFixtures.h"
#include "app/testing/ModelFixture.h"
#include "platform/recent/RecentlyUsed.h"
#include "scanner/DiskScanner.h"

namespace app::own_files::scan_tests {
namespace {

// Decimal megabytes, so 2000 * MB below is 2,000,000,000 bytes; the sizes and the limits use the
// same unit.
constexpr std::uint64_t MB = 1'000'000;

/// A home on the disk, scanned for real.
struct ScannedHome {
    // Declared before home, whose initialiser calls folder.path(); members are initialised in the
    // order of declaration.
    support::testing::TempFolder folder{"pardle-own-home"};
    std::string home = folder.path() + "/home";
    // Taken once, so that the dates set on files, the analysis and the page inputs all count from
    // the same moment.
    support::Date now = support::SystemClock::shared().now();
    // Null until scan() succeeds; pages() and offered() are meant to be called after that.
    std::shared_ptr<const ScanDocument> document;

    std::string path(const std::string& relative) const { return home + "/" + relative; }
    void write(const std::string& relative, std::size_t bytes) { writeFile(path(relative), std::string(bytes, 'x')); }
    /// A file whose length is `bytes` with no data written (it takes almost no room on the disk).
    void sparse(const std::string& relative, std::uint64_t bytes) {
        // Creates the parent folders and an empty file, because resize_file needs a file that
        // exists.
        writeFile(path(relative), "");
        std::filesystem::resize_file(path(relative), bytes);
    }
    // Call this after the file has its final content and before scan(): writing or resizing would
    // set the date to the present again, and the scan reads the dates as it finds them.
    void changedDaysAgo(const std::string& relative, double days) {
        // Days become seconds: 3 * 365 days is 1,095 * 86,400 = 94,608,000 seconds before now.
        const double when = now.unixTime() - days * day;
        // utimes takes the access time first and the modification time second; both get the same
        // moment, with no microseconds.
        const timeval times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
        ASSERT_EQ(::utimes(path(relative).c_str(), times), 0) << relative;
    }
    void scan() {
        auto scanned = scanner::DiskScanner::scan(home, scanner::ScanOptions{});
        // A failed assertion returns from this helper only, so the calling test goes on with a
        // null document.
        ASSERT_TRUE(scanned) << scanned.error().message();
        // Given the same home and the same now as pages() and changedDaysAgo(), so that rules and
        // pages agree on paths and ages.
        rules::RuleMatcher matcher(testing::realCatalog(), rules::PathContext("/", home), rules::Denylist::builtIn(),
                                   now);
        document =
            std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scanned).value(), matcher, 3, now));
    }
    // Builds the pages directly, without a model. The mode chooses which size the rows show, by
    // default the length of the files.
    HubPages pages(const AppleDataInputs& inputs, SizeMode mode = SizeMode::logical) const {
        return HubBuilder::buildPages(document, HubLive{}, inputs, rules::PathContext("/", home), mode);
    }
};

const SidebarItem ownPages[] = {SidebarItem::backups, SidebarItem::messages, SidebarItem::mail, SidebarItem::installers,
                                SidebarItem::largeFiles};

/// The titles of the page's file rows, by name.
std::vector<std::string> listed(const HubPage& page) {
    // Goes exactly two levels down, from groups to files, and dereferences children, so each top
    // row of the page must have them.
    std::vector<std::string> names;
    for (const auto& group : page.rows)
        for (const auto& row : *group.children) names.push_back(row.title);
    // Sorted by name, so that a comparison doesn't depend on the order in which the page shows its
    // groups and files.
    std::sort(names.begin(), names.end());
    return names;
}

/// Which of the five pages a model with the document offers.
std::map<SidebarItem, bool> offered(std::shared_ptr<const ScanDocument> document) {
    testing::ModelFixture fixture;
    auto env = fixture.environment();
    // The replacement never calls back, so the model gets no built pages from it and the offers
    // are judged on the installed document.
    env.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs, std::function<void(HubPages)>) {};
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, env);
    testing::ModelFixture::install(model, std::move(document));
    // The lookup is set outside the model and says yes for every page, so a missing view can't be
    // the reason for a false answer.
    setPageViewLookup([](SidebarItem) { return true; });
    std::map<SidebarItem, bool> answers;
    for (const SidebarItem page : ownPages) answers[page] = isPageOffered(model, page);
    // Put back to empty, or later tests in the same process would still see the lookup that says
    // yes to everything.
    setPageViewLookup({});
    return answers;
}

/// Points the desktop's record of opened files at a fixture for the life of the object.
struct OpenedFilesRecord {
    // Members are destroyed after the destructor's body has run, so the variable stops pointing at
    // this folder before the folder goes.
    support::testing::TempFolder data{"pardle-xdg-data"};
    // Empty when the variable wasn't set at all, which is different from being set to an empty
    // string.
    std::optional<std::string> kept;

    OpenedFilesRecord(const std::string& path, support::Date visited) {
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* value = std::getenv("XDG_DATA_HOME")) kept = value;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        // The path goes into the address as it is, with no percent encoding or XML escaping, so it
        // must hold only characters that need neither.
        data.write("recently-used.xbel",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
                   "  <bookmark href=\"file://" +
                       path + "\" added=\"2020-01-01T00:00:00Z\" visited=\"" + support::formatISO8601(visited) +
                       "\">\n    <info/>\n  </bookmark>\n</xbel>\n");
    }
    // Restores the earlier value, or removes the variable if there was none, so that other tests
    // find the environment unchanged.
    ~OpenedFilesRecord() {
        if (kept)
            ::setenv("XDG_DATA_HOME", kept->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
};

TEST(OwnFilesOnARealScan, AMacShapedHomeOffersAllFivePages) {
    ScannedHome h;
    // Ends with a slash, since file names are appended to it directly.
    const std::string backup = "Library/Application Support/MobileSync/Backup/00008030-001A2B3C4D5E6F70/";
    // These values come back in the expected row: the device name as its title, the product type
    // and version in its detail. The date lies 200 days before now, which puts the backup in the
    // old group.
    writeFile(
        h.path(backup + "Info.plist"),
        binaryPlist(PlistValue{PlistDictionary{
            {"Device Name", PlistValue{std::string("Anna's iPhone")}},
            {"Product Type", PlistValue{std::string("iPhone15,2")}},
            {"Product Version", PlistValue{std::string("17.5")}},
            {"Last Backup Date", PlistValue{platform::PlistDate{h.now.adding(-200 * day).sinceReferenceDate}}}}}));
    // The false value is what the detail shows as "Not encrypted".
    writeFile(h.path(backup + "Manifest.plist"),
              binaryPlist(PlistValue{PlistDictionary{{"IsEncrypted", PlistValue{false}}}}));
    h.write(backup + "ab/abcdef0123", 200'000);
    // One attachment of each kind, told apart by extension. The sizes of 500,000, 300,000 and
    // 20,000 bytes match the order expected below: videos, photos, audio.
    h.write("Library/Messages/Attachments/0a/00/IMG_0001.jpeg", 300'000);
    h.write("Library/Messages/Attachments/0b/01/clip.mov", 500'000);
    h.write("Library/Messages/Attachments/0c/02/voice.mp3", 20'000);
    h.write("Library/Mail/V10/ACCOUNT/INBOX.mbox/Messages/1.emlx", 50'000);
    h.write("Library/Containers/com.apple.mail/Data/Library/Mail Downloads/5F2A/Invoice.pdf", 30'000);
    // The version in this property list is the one expected in the installer's detail, "Version
    // 14.5".
    writeFile(h.path("Applications/Install macOS Sonoma.app/Contents/Info.plist"),
              binaryPlist(PlistValue{PlistDictionary{{"DTPlatformVersion", PlistValue{std::string("14.5")}}}}));
    h.write("Applications/Install macOS Sonoma.app/Contents/SharedSupport/SharedSupport.dmg", 1'000'000);
    h.write("Library/iTunes/iPhone Software Updates/iPhone15,2_17.5_21F79_Restore.ipsw", 900'000);
    h.write("Downloads/Example-2.3.dmg", 100'000);
    h.sparse("Movies/Trips/holiday.mov", 2000 * MB);
    // Must follow sparse(), which changes the modification time when it sets the length.
    h.changedDaysAgo("Movies/Trips/holiday.mov", 3 * 365);
    h.scan();

    for (const auto& [page, isOffered] : offered(h.document)) EXPECT_TRUE(isOffered) << rawValue(page);

    // The last input is left empty, so no record of opened files takes part in this test.
    const auto pages = h.pages(AppleDataInputs{{}, true, h.now, {}});
    const HubPage& backups = pages.at(SidebarItem::backups);
    // An assertion that stops the test, because the lines after it index the first row.
    ASSERT_EQ(ids(backups.rows), (std::vector<std::string>{"group:old-backups"}));
    EXPECT_EQ(backups.rows[0].children->front().title, "Anna's iPhone");
    EXPECT_EQ(backups.rows[0].children->front().detail, "iPhone15,2 \u00B7 iOS 17.5 \u00B7 Not encrypted");
    EXPECT_TRUE(backups.rows[0].children->front().dateIsUse);

    EXPECT_EQ(ids(pages.at(SidebarItem::messages).rows),
              (std::vector<std::string>{"group:videos", "group:photos", "group:audio"}));
    // The order here isn't by size: the downloads hold 30,000 bytes and the mailbox 50,000, yet
    // the downloads come first.
    EXPECT_EQ(ids(pages.at(SidebarItem::mail).rows),
              (std::vector<std::string>{"group:mail-downloads", "group:mailboxes"}));
    // The files sit one level deeper than on the other pages: group, then a row within it, then
    // the files.
    EXPECT_EQ(titles(*pages.at(SidebarItem::mail).rows[0].children->front().children),
              (std::vector<std::string>{"Invoice.pdf"}));

    const HubPage& installers = pages.at(SidebarItem::installers);
    ASSERT_EQ(ids(installers.rows), (std::vector<std::string>{"group:macos-installers", "group:device-software",
                                                              "group:downloaded-installers"}));
    EXPECT_EQ(installers.rows[0].children->front().title, "Install macOS Sonoma");
    EXPECT_EQ(installers.rows[0].children->front().detail, "Version 14.5");

    const HubPage& large = pages.at(SidebarItem::largeFiles);
    // The group is named after the first folder below the home, while the row's detail gives the
    // whole folder with the home shortened to a tilde.
    ASSERT_EQ(ids(large.rows), (std::vector<std::string>{"group:folder:Movies"}));
    EXPECT_EQ(large.rows[0].children->front().detail, "~/Movies/Trips");
}

TEST(OwnFilesOnARealScan, AHomeLikeThisComputersOffersOnlyInstallersAndLargeFiles) {
    ScannedHome h;
    h.write("Downloads/tool_1.0_amd64.deb", 100'000);
    h.write("Downloads/Krita-5.2.AppImage", 300'000);
    h.write("Downloads/report.pdf", 10'000);
    h.write("Documents/notes.txt", 1'000);
    h.sparse("Videos/holiday-2019.mkv", 2000 * MB);
    h.changedDaysAgo("Videos/holiday-2019.mkv", 3 * 365);
    h.sparse("Documents/db-dump.sql", 700 * MB);
    h.changedDaysAgo("Documents/db-dump.sql", 2 * 365);
    // At 900 MB and two years old this file passes both the size and the age limit, so only the
    // record of opened files can keep it off the page.
    h.sparse("Documents/disk.iso", 900 * MB);
    h.changedDaysAgo("Documents/disk.iso", 2 * 365);
    h.sparse("Documents/sparse.img", 1000 * MB);
    h.changedDaysAgo("Documents/sparse.img", 2 * 365);
    h.scan();
    // The desktop says the disk image was opened last month.
    OpenedFilesRecord record(h.path("Documents/disk.iso"), h.now.adding(-30 * day));
    // Created after the record, because the default path has to be worked out while XDG_DATA_HOME
    // points at the fixture.
    platform::RecentlyUsed recentlyUsed(platform::RecentlyUsed::defaultRecordPath());
    // The function holds recentlyUsed by reference, so that object must live as long as these
    // inputs are used.
    AppleDataInputs inputs{
        {500 * MB, 1}, true, h.now, [&](const std::string& path) { return recentlyUsed.lastOpened(path); }};

    const auto offers = offered(h.document);
    EXPECT_EQ(offers, (std::map<SidebarItem, bool>{{SidebarItem::backups, false},
                                                   {SidebarItem::messages, false},
                                                   {SidebarItem::mail, false},
                                                   {SidebarItem::installers, true},
                                                   {SidebarItem::largeFiles, true}}));

    auto pages = h.pages(inputs);
    const HubPage& installers = pages.at(SidebarItem::installers);
    // The PDF in the same Downloads folder must not bring a row or a group of its own.
    ASSERT_EQ(ids(installers.rows), (std::vector<std::string>{"group:downloaded-installers"}));
    EXPECT_EQ(titles(*installers.rows[0].children),
              (std::vector<std::string>{"Krita-5.2.AppImage", "tool_1.0_amd64.deb"}));

    const HubPage& large = pages.at(SidebarItem::largeFiles);
    // Videos lists 2,000 MB and Documents 1,000 + 700 = 1,700 MB. If disk.iso counted, Documents
    // would have 2,600 MB and be the larger.
    ASSERT_EQ(ids(large.rows), (std::vector<std::string>{"group:folder:Videos", "group:folder:Documents"}));
    // The logical size is tested whatever the page shows: the sparse files take almost no room.
    EXPECT_EQ(titles(*large.rows[1].children), (std::vector<std::string>{"sparse.img", "db-dump.sql"}));
    ASSERT_EQ(large.notices.size(), 1u);
    EXPECT_EQ(large.notices[0].text, "Left out: 1 file you opened in that time.");

    // No Mac words on the two pages this computer shows.
    for (const SidebarItem page : {SidebarItem::installers, SidebarItem::largeFiles})
        for (const std::string& text : pageTexts(pages.at(page)))
            for (const char* word : {"Mac", "Finder", "iPhone", "iPad", "Library", "iCloud"})
                EXPECT_EQ(text.find(word), std::string::npos) << rawValue(page) << ": " << text;

    // Under a 1 GB limit the sparse gigabyte still counts by its length.
    inputs.largeFiles = {1000 * MB, 1};
    // The assignment replaces the earlier pages, so the references installers and large must not
    // be used from here on.
    pages = h.pages(inputs, SizeMode::allocated);
    EXPECT_EQ(listed(pages.at(SidebarItem::largeFiles)), (std::vector<std::string>{"holiday-2019.mkv", "sparse.img"}));
    // In this mode the row shows the room taken on the disk, which is below the length that let
    // the file onto the page.
    EXPECT_LT(findTitled(pages.at(SidebarItem::largeFiles).rows, "sparse.img")->bytes, 1000 * MB);
}

}  // namespace
}  // namespace app::own_files::scan_tests
