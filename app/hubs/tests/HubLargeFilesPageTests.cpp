// The Large & Old Files page over homes made in code and analysed with the shipped catalog, in a
// pinned time zone and locale: the size and age limits against a calendar cut, files opened in
// that time left out and counted (the desktop asked only about files that passed the scan's
// tests), the dates rows show, the groups by home folder and their order, and the page's texts.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>

#include "app/hubs/tests/OwnFilesFixtures.h"

namespace app::own_files::large_files_tests {
namespace {

constexpr std::uint64_t MB = 1'000'000;
const support::Date now = support::Date::fromUnix(1'805'112'000);  // 2027-03-15 12:00 UTC, 08:00 in New York
// The same wall-clock time one and two calendar years back (daylight saving time in New York both times).
const support::Date oneYearBack = support::Date::fromUnix(1'773'576'000);
const support::Date twoYearsBack = support::Date::fromUnix(1'742'040'000);

std::uint32_t daysAgo(double days) {
    return unixSeconds(now.adding(-days * day));
}

/// New York's time and English, for the calendar the page counts years with.
class LargeFilesPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) keptZone_ = zone;
        ::setenv("TZ", "America/New_York", 1);
        ::tzset();
        keptLocale_ = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        if (keptZone_)
            ::setenv("TZ", keptZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(keptLocale_, status);
    }

    /// Inputs whose desktop record says when the files (by path below the home) were opened, and
    /// which counts the questions.
    AppleDataInputs inputs(const Home& h, LargeFileLimits limits, std::map<std::string, support::Date> opened = {}) {
        AppleDataInputs made{limits, true, now, {}};
        made.lastOpened = [this, &h,
                           opened = std::move(opened)](const std::string& path) -> std::optional<support::Date> {
            asked.push_back(path);
            for (const auto& [relative, date] : opened)
                if (h.path(relative) == path) return date;
            return std::nullopt;
        };
        return made;
    }

    std::vector<std::string> asked;

private:
    std::optional<std::string> keptZone_;
    icu::Locale keptLocale_;
};

std::vector<std::string> listedTitles(const HubPage& page) {
    std::vector<std::string> out;
    for (const auto& group : page.rows)
        for (const auto& row : *group.children) out.push_back(row.title);
    return out;
}

TEST_F(LargeFilesPage, LimitsCutAndFilesOpenedInThatTime) {
    struct File {
        std::string path;
        std::uint64_t size;
        std::uint32_t changed;
        std::optional<support::Date> opened;
    };
    struct Case {
        const char* what;
        LargeFileLimits limits;
        std::vector<File> files;
        std::vector<std::string> listed;
        std::int64_t leftOut;
        std::size_t questions;  ///< how many files the desktop was asked about
    };
    const LargeFileLimits halfGigYear{500 * MB, 1};
    const LargeFileLimits halfGigTwoYears{500 * MB, 2};
    const Case cases[] = {
        {"600 MB changed two years ago, never opened",
         halfGigYear,
         {{"Movies/a.mov", 600 * MB, daysAgo(731), {}}},
         {"a.mov"},
         0,
         1},
        {"the same file opened last month",
         halfGigYear,
         {{"Movies/a.mov", 600 * MB, daysAgo(731), now.adding(-30 * day)}},
         {},
         1,
         1},
        {"400 MB: neither listed nor counted, nor asked about",
         halfGigYear,
         {{"Movies/small.mov", 400 * MB, daysAgo(731), now.adding(-30 * day)}},
         {},
         0,
         0},
        {"changed exactly two calendar years ago",
         halfGigTwoYears,
         {{"Docs/at.bin", 600 * MB, unixSeconds(twoYearsBack), {}}},
         {"at.bin"},
         0,
         1},
        {"changed a day after the cut",
         halfGigTwoYears,
         {{"Docs/later.bin", 600 * MB, unixSeconds(twoYearsBack.adding(day)), {}}},
         {},
         0,
         0},
        {"opened exactly at the cut stays",
         halfGigYear,
         {{"Docs/b.bin", 600 * MB, daysAgo(800), oneYearBack}},
         {"b.bin"},
         0,
         1},
        // Five calendar years back hold a leap day: 1,826 days, neither 1,825 nor 1,826.2.
        {"five calendar years: 1,825.5 days ago is inside them",
         LargeFileLimits{500 * MB, 5},
         {{"Docs/c.bin", 600 * MB, daysAgo(1825.5), {}}},
         {},
         0,
         0},
        {"five calendar years: 1,826.1 days ago is before them",
         LargeFileLimits{500 * MB, 5},
         {{"Docs/d.bin", 600 * MB, daysAgo(1826.1), {}}},
         {"d.bin"},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Home h;
        std::vector<Entry> entries;
        for (const auto& f : c.files) entries.push_back(rules::testing::file(f.path, f.size, f.changed));
        h.analyse(entries, now);
        std::map<std::string, support::Date> opened;
        for (const auto& f : c.files)
            if (f.opened) opened.emplace(f.path, *f.opened);
        asked.clear();
        const HubPage page = h.builder().largeFilesPage(inputs(h, c.limits, opened));
        EXPECT_EQ(listedTitles(page), c.listed);
        EXPECT_EQ(asked.size(), c.questions);
        if (c.leftOut == 0) {
            EXPECT_TRUE(page.notices.empty());
        } else {
            ASSERT_EQ(page.notices.size(), 1u);
            EXPECT_EQ(page.notices[0],
                      (HubNotice{"opened", "Left out: 1 file you opened in that time.", {}, "info.circle"}));
        }
    }
}

TEST_F(LargeFilesPage, RowsShowTheLaterOfChangeAndOpening) {
    Home h;
    h.analyse({rules::testing::file("Docs/opened-later.bin", 600 * MB, daysAgo(4 * 365)),
               rules::testing::file("Docs/changed-later.bin", 700 * MB, daysAgo(3 * 365)),
               rules::testing::file("Docs/never-opened.bin", 800 * MB, daysAgo(2 * 365))},
              now);
    const HubPage page = h.builder().largeFilesPage(inputs(h, {500 * MB, 1},
                                                           {{"Docs/opened-later.bin", now.adding(-3 * 365 * day)},
                                                            {"Docs/changed-later.bin", now.adding(-4 * 365 * day)}}));
    ASSERT_EQ(page.rows.size(), 1u);
    struct Expected {
        const char* title;
        support::Date date;
        bool dateIsUse;
    };
    const Expected expected[] = {
        {"opened-later.bin", now.adding(-3 * 365 * day), true},
        {"changed-later.bin", support::Date::fromUnix(daysAgo(3 * 365)), false},
        {"never-opened.bin", support::Date::fromUnix(daysAgo(2 * 365)), false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title);
        const HubRow* row = findTitled(page.rows, e.title);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->date, e.date);
        EXPECT_EQ(row->dateIsUse, e.dateIsUse);
        EXPECT_EQ(row->detail, "~/Docs");
        EXPECT_EQ(row->safety, rules::Rule::Safety::review);
        EXPECT_TRUE(row->removal);
        EXPECT_EQ(row->ruleID, "other.files.large-and-old");
    }
    // Largest first inside the group.
    EXPECT_EQ(titles(*page.rows[0].children),
              (std::vector<std::string>{"never-opened.bin", "changed-later.bin", "opened-later.bin"}));
    EXPECT_EQ(page.useDate, HubPage::UseDate::opened);
}

TEST_F(LargeFilesPage, GroupsByHomeFolderEqualSizesByKey) {
    Home h;
    h.analyse({rules::testing::file("Zeta/x.bin", 700 * MB, daysAgo(800)),
               rules::testing::file("Alpha/y.bin", 700 * MB, daysAgo(800)),
               rules::testing::file("Movies/Trips/2019/trip.mov", 900 * MB, daysAgo(800)),
               rules::testing::file("disk.iso", 600 * MB, daysAgo(800))},
              now);
    const HubPage page = h.builder().largeFilesPage(inputs(h, {500 * MB, 1}));
    // The largest group first; Alpha and Zeta are as large as each other and stand by their keys.
    EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:folder:Movies", "group:folder:Alpha",
                                                        "group:folder:Zeta", "group:folder:Home Folder"}));
    EXPECT_EQ(page.rows[0].title, "Movies");
    EXPECT_EQ(page.rows[0].detail, "1 item");
    EXPECT_EQ(page.rows[0].bytes, 900 * MB);
    EXPECT_EQ(page.rows[0].children->front().detail, "~/Movies/Trips/2019");
    EXPECT_EQ(page.rows[3].title, "Home Folder");
    EXPECT_EQ(page.rows[3].children->front().detail, "Home folder");

    const std::pair<const char*, const char*> keys[] = {
        {"~/Movies/Trips/a.mov", "Movies"}, {"~/a.mov", "Home Folder"}, {"~//Docs//x", "Docs"},
        {"/Volumes/x/y/z", "Home Folder"},  {"~", "Home Folder"},       {"~/Documents/x", "Documents"},
    };
    for (const auto& [path, key] : keys) EXPECT_EQ(HubBuilder::largeFileGroupKey(path), key) << path;
}

/// The page's rule decides what it lists: an old large archive or disk image in Downloads is one of
/// the user's large files although a more specific rule explains it, and its row keeps that rule
/// (the inspector files it under "Archives in Downloads"). A file inside another rule's item goes
/// with that item.
TEST_F(LargeFilesPage, FilesAMoreSpecificRuleExplainsAreListedToo) {
    Home h;
    // 2021-06-01, as the archive of the home this was found on.
    const std::uint32_t in2021 = 1'622'505'600;
    h.analyse({rules::testing::file("Downloads/photos-2020.tar.gz", 681'600'000, in2021),
               rules::testing::file("Downloads/debian-11.iso", 650 * MB, daysAgo(900)),
               rules::testing::file("Downloads/fresh.zip", 800 * MB, daysAgo(30)),
               rules::testing::file("Downloads/small.zip", 200 * MB, daysAgo(900)),
               rules::testing::file("code/web/package.json", 10, daysAgo(900)),
               rules::testing::file("code/web/node_modules/cache/blob.tgz", 900 * MB, daysAgo(900)),
               rules::testing::file("Videos/old.mkv", 700 * MB, daysAgo(800))},
              now);
    asked.clear();
    const HubPage page = h.builder().largeFilesPage(inputs(h, {500 * MB, 1}));
    EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:folder:Downloads", "group:folder:Videos"}));
    EXPECT_EQ(listedTitles(page), (std::vector<std::string>{"photos-2020.tar.gz", "debian-11.iso", "old.mkv"}));
    EXPECT_EQ(asked.size(), 3u) << "only the files that passed the scan's tests";
    const struct {
        const char* title;
        const char* rule;
    } expected[] = {{"photos-2020.tar.gz", "downloads.folder.archives"},
                    {"debian-11.iso", "downloads.folder.installers"},
                    {"old.mkv", "other.files.large-and-old"}};
    for (const auto& e : expected) {
        const HubRow* row = findTitled(page.rows, e.title);
        ASSERT_TRUE(row) << e.title;
        EXPECT_EQ(row->ruleID, e.rule);
        EXPECT_EQ(row->bytes, h.document->scan.tree.size(*row->node, SizeMode::allocated)) << e.title;
        EXPECT_TRUE(row->removal) << e.title;
    }
    EXPECT_EQ(findTitled(page.rows, "photos-2020.tar.gz")->detail, "~/Downloads");
    EXPECT_EQ(findTitled(page.rows, "photos-2020.tar.gz")->date, support::Date::fromUnix(in2021));
    EXPECT_EQ(page.rows[0].detail, "2 items");
}

/// The summary says the page leaves out app data and cloud storage folders: on a Linux home that
/// means the hidden folders of applications and the folders that sync clients keep.
TEST_F(LargeFilesPage, AppDataAndCloudStorageFoldersAreLeftOutAsTheSummarySays) {
    Home h;
    std::vector<rules::testing::Entry> files = {rules::testing::file("Videos/old.mkv", 900 * MB, daysAgo(800))};
    for (const char* folder : {"Dropbox", "Nextcloud", "ownCloud", "pCloudDrive", "MEGA", "Seafile", "Yandex.Disk",
                               "Google Drive", "OneDrive", "Sync", ".local/share/app", ".var/app/org.example.App/data"})
        files.push_back(rules::testing::file(std::string(folder) + "/old.iso", 900 * MB, daysAgo(800)));
    h.analyse(files, now);
    const HubPage page = h.builder().largeFilesPage(inputs(h, {500 * MB, 1}));
    EXPECT_NE(page.summary.find("outside app data and cloud storage folders"), std::string::npos);
    EXPECT_EQ(listedTitles(page), (std::vector<std::string>{"old.mkv"}));
}

TEST_F(LargeFilesPage, AFileWithoutAChangeDateIsNeverOld) {
    // A catalog whose rule asks nothing of the age, so that the page alone decides.
    auto rule = rules::testing::makeRule("other.files.large-and-old", {"~/**/*"}, rules::Rule::Safety::review);
    rule.match.kind = rules::RuleMatchOptions::Kind::file;
    Home h;
    h.analyse({rules::testing::file("Docs/undated.bin", 900 * MB, 0),
               rules::testing::file("Docs/dated.bin", 900 * MB, daysAgo(800))},
              now, rules::testing::makeCatalog({rule}));
    asked.clear();
    const HubPage page = h.builder().largeFilesPage(inputs(h, {500 * MB, 1}));
    EXPECT_EQ(listedTitles(page), (std::vector<std::string>{"dated.bin"}));
    EXPECT_EQ(asked, (std::vector<std::string>{h.path("Docs/dated.bin")}));
}

TEST_F(LargeFilesPage, TextsAndAnEmptyPage) {
    Home h;
    h.analyse({}, now);
    const HubPage one = h.builder().largeFilesPage(inputs(h, {500 * MB, 1}));
    EXPECT_EQ(one.summary,
              "Files of 500 MB or more that you haven't opened or changed in the last year, outside app data and cloud "
              "storage folders. They may be the only copy of something you want to keep.");
    const HubPage three = h.builder().largeFilesPage(inputs(h, {2000 * MB, 3}));
    EXPECT_NE(three.summary.find("Files of 2 GB or more that you haven't opened or changed in the last 3 years,"),
              std::string::npos)
        << three.summary;
    EXPECT_TRUE(one.rows.empty() && one.notices.empty() && one.actions.empty());
    EXPECT_EQ(one.emptyText, "The last scan found no files this large that have gone unused this long.");
    EXPECT_FALSE(one.emptyTitle || one.needsAccess);
    EXPECT_TRUE(one.offersRemoval);
}

TEST_F(LargeFilesPage, CutFallsBackToAverageYearsWithoutACalendarDate) {
    // Without a calendar date the cut is not now (which would make every file old) but the years
    // in average Gregorian years.
    const struct {
        std::int64_t years;
        std::optional<support::Date> calendar;
        support::Date cut;
    } cases[] = {
        {1, oneYearBack, oneYearBack},
        {3, std::nullopt, now.adding(-3 * 365.2425 * day)},
        {5, std::nullopt, now.adding(-5 * 365.2425 * day)},
    };
    for (const auto& c : cases) EXPECT_EQ(HubBuilder::largeFileCut(now, c.years, c.calendar), c.cut) << c.years;
}

}  // namespace
}  // namespace app::own_files::large_files_tests
