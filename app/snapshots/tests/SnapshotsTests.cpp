// The local snapshots page's values: its rows and date stamps, the wording of outcomes, the page's
// presenter, and the model's runs over a fixture report, the helper client's in-process fake
// helper, the fake authority and scripted free-space readings on the manual clock.

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "app/snapshots/SnapshotsPresenter.h"
#include "app/testing/CleanupHarness.h"
#include "helper-protocol/HelperWire.h"
#include "support/SerialQueue.h"
#include "support/Translation.h"

namespace app {
namespace snapshots_tests {

using helper_client_testing::Frame;
using helper_client_testing::Response;
using helper_protocol::HelperFailure;
using helper_protocol::HelperReply;
using testing::CleanupHarness;
using testing::FakeHelperRig;
using Maker = SnapshotRow::Maker;
using P = SnapshotsPresenter;
using Status = helper_client::HelperDaemon::Status;

/// Pins the locale to en_US and the zone to Berlin for the process's C library and for ICU, and
/// puts them back afterwards.
class SnapshotsTest : public ::testing::Test {
protected:
    // The C library and ICU keep separate default zones, so both are set: TZ with tzset() for the
    // first, adoptDefault() for the second. Each old value is saved before its replacement goes
    // in, since TearDown() restores from these fields.
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // The text is copied into a std::string at once because getenv() returns a pointer into
        // the environment, which the setenv() call below may invalidate. An unset TZ becomes
        // nullopt, which stays distinct from a TZ set to an empty string.
        savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        // createDefault() returns a copy that the caller owns, so the unique_ptr holds it until
        // TearDown() gives it back to ICU.
        savedICUZone_.reset(icu::TimeZone::createDefault());
        // adoptDefault() takes ownership of the zone passed in, so nothing here deletes it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
        savedLocale_ = icu::Locale::getDefault();
        // ICU calls return without doing anything when the status passed in already holds a
        // failure, so it has to start at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // Restores in the same terms as the saving: a TZ that was absent is removed again instead of
    // being left as an empty value, and tzset() makes the C library read the change.
    void TearDown() override {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        // release() gives up ownership because ICU now owns the zone; keeping it in the unique_ptr
        // as well would free it twice.
        icu::TimeZone::adoptDefault(savedICUZone_.release());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale_, status);
    }

private:
    // Holds nullopt when TZ was not set at all before the test.
    std::optional<std::string> savedZone_;
    std::unique_ptr<icu::TimeZone> savedICUZone_;
    icu::Locale savedLocale_;
};

// Builds a listed snapshot from its name alone. The middle field stays empty, and purgeable
// defaults to nullopt, meaning the report doesn't know, which the page treats differently from
// false when it displays the mark.
space_accounting::LocalSnapshot snapshot(std::string name, std::optional<bool> purgeable = std::nullopt) {
    return {std::move(name), std::nullopt, purgeable};
}

// Wraps the snapshots in a report without an error. The list keeps the order given, which matters
// to the tests of sorting and of ties.
space_accounting::SpaceReport reportOf(std::vector<space_accounting::LocalSnapshot> snapshots) {
    space_accounting::SpaceReport report;
    report.path = "/";
    report.volumeName = "Macintosh HD";
    report.snapshots = std::move(snapshots);
    return report;
}

// The shape the tests rely on is the prefix "com.apple.TimeMachine.", a stamp of 17 bytes such as
// 2026-03-04-050607, then a suffix. This one is a day older than tmB, so it comes second when rows
// are sorted newest first.
const std::string tmA = "com.apple.TimeMachine.2026-03-04-050607.local";
const std::string tmB = "com.apple.TimeMachine.2026-03-05-101500.local";
const std::string update = "com.apple.os.update-4F3A";
// Carries the same stamp as tmA under a foreign prefix, so a test that tells the two apart proves
// that the prefix decides and not the stamp.
const std::string other = "org.example.backup.2026-03-04-050607";

std::vector<std::string> names(const std::vector<SnapshotRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.name);
    return out;
}

// ---- rows, stamps and texts ----

TEST_F(SnapshotsTest, RowsFromTheReport) {
    // The three expectation lists run in parallel and are indexed by the row's position after
    // sorting, not by its position in the listed snapshots.
    struct Case {
        const char* what;
        std::vector<space_accounting::LocalSnapshot> listed;
        std::vector<std::string> order;
        std::vector<Maker> makers;
        std::vector<bool> dated;
    };
    // Differs from tmA only after the stamp, so the two dates tie and a stable sort is needed to
    // keep the report's order. It is listed first although ".backup" also sorts before ".local";
    // the order comes from the listing.
    const std::string sameStampOther = "com.apple.TimeMachine.2026-03-04-050607.backup";
    const std::string stampless = "com.apple.TimeMachine.local";
    // Its stamp is later than the others', so if the prefix were matched without regard to case
    // this row would be dated and credited to Time Machine.
    const std::string lowerCase = "com.apple.timemachine.2026-03-06-000000.local";
    const std::vector<Case> cases = {
        {"an update snapshot after a dated Time Machine one",
         {snapshot(update), snapshot(tmA)},
         {tmA, update},
         {Maker::timeMachine, Maker::macOSUpdate},
         {true, false}},
        {"newest first",
         {snapshot(tmA), snapshot(tmB)},
         {tmB, tmA},
         {Maker::timeMachine, Maker::timeMachine},
         {true, true}},
        {"equal stamps keep the report's order",
         {snapshot(sameStampOther), snapshot(tmA)},
         {sameStampOther, tmA},
         {Maker::timeMachine, Maker::timeMachine},
         {true, true}},
        {"a stamp-less Time Machine name sorts among the undated, in the report's order",
         {snapshot(stampless), snapshot(update), snapshot(tmA)},
         {tmA, stampless, update},
         {Maker::timeMachine, Maker::timeMachine, Maker::macOSUpdate},
         {true, false, false}},
        {"the prefix in other letter case is another app's",
         {snapshot(lowerCase), snapshot(other)},
         {lowerCase, other},
         {Maker::otherApp, Maker::otherApp},
         {false, false}},
    };
    // Each case is checked in two steps: first the order of names, then maker and date row by row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = SnapshotPage::rows(reportOf(c.listed));
        EXPECT_EQ(names(rows), c.order);
        // A fatal check, because the loop below indexes the expectation lists by row number and
        // would read past their end if there were more rows than expected.
        ASSERT_EQ(rows.size(), c.makers.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].maker, c.makers[i]) << rows[i].name;
            EXPECT_EQ(rows[i].date.has_value(), c.dated[i]) << rows[i].name;
        }
    }
    // A missing report gives an empty list of rows, so callers can pass the optional on without
    // testing it first.
    EXPECT_TRUE(SnapshotPage::rows(std::nullopt).empty());

    // The purgeable mark as reported, unknown included; the stamp read in the current zone.
    const auto rows = SnapshotPage::rows(reportOf({snapshot(tmA, true), snapshot(tmB, false), snapshot(update)}));
    // The indexes follow the sorted order: tmB is newest and lands at 0, tmA at 1 and the undated
    // update snapshot at 2. The marks therefore appear swapped against the order in which they
    // were listed.
    EXPECT_EQ(rows[0].isPurgeable, std::optional<bool>(false));
    EXPECT_EQ(rows[1].isPurgeable, std::optional<bool>(true));
    EXPECT_EQ(rows[2].isPurgeable, std::nullopt);
    // isPurgeable keeps the three states, while purgeable() folds unknown into false. Code that
    // promises something about purgeable space has to go through the second.
    EXPECT_FALSE(rows[2].purgeable());
    // 2026-03-04 05:06:07 in Berlin (UTC+1) is 04:06:07 UTC.
    EXPECT_EQ(rows[1].date, support::Date::fromUnix(1772597167.0));
    // An undated row sorts as if taken in the distant past, which is what places it behind the
    // dated rows in a newest-first order.
    EXPECT_EQ(rows[2].sortDate(), SnapshotRow::distantPast);
}

TEST_F(SnapshotsTest, DateStampsAndDeletableRows) {
    struct Case {
        std::string text;
        bool isDate;
    };
    // A stamp has four digits, two, two and six, joined by dashes: 4+1+2+1+2+1+6 = 17 bytes. The
    // check counts bytes, not characters. The literal with the Arabic-Indic digit is split in two
    // because a hex escape takes in as many hex digits as follow, so "\xA2026" would be read as
    // one escape.
    const std::vector<Case> stamps = {
        {"2026-03-04-050607", true},
        {"2026-13-04-990607", true},    // the shape only: the helper checks the ranges again
        {"2026-03-04-05060", false},    // 16 bytes
        {"2026-03-04-0506070", false},  // 18 bytes
        {"2026-03-04x050607", false},   // a letter for the third dash
        {"\xD9\xA2"
         "026-03-04-050607",
         false},  // 17 characters with an Arabic-Indic digit: 18 bytes
        {"", false},
    };
    for (const auto& c : stamps) EXPECT_EQ(SnapshotPage::isSnapshotDate(c.text), c.isDate) << c.text;

    struct Row {
        std::string name;
        bool deletable;
    };
    // A row is deletable when the exact prefix is followed by a well-formed stamp, and the
    // ".local" suffix is not required. The bytes that aren't UTF-8 fill the six places of the
    // time, so that stamp has the right 17 bytes and the right dashes and fails on its digits
    // alone.
    const std::vector<Row> rows = {
        {tmA, true},
        {"com.apple.TimeMachine.2026-03-04-050607", true},
        {"com.apple", false},                                                  // shorter than the prefix
        {"com.apple.TimeMachine.", false},                                     // the prefix alone
        {"com.apple.TimeMachine.2026-03-04-\xFF\xFE\xFD\xFC\xFB\xFA", false},  // not UTF-8
        {"com.apple.timemachine.2026-03-04-050607", false},
        {update, false},
        {other, false},
    };
    for (const auto& c : rows) {
        // Every name goes through rows() in a report of its own, so sorting plays no part and
        // listed[0] is the row for that name.
        const auto listed = SnapshotPage::rows(reportOf({snapshot(c.name)}));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].isDeletable(), c.deletable) << c.name;
    }
}

TEST_F(SnapshotsTest, OutcomeTexts) {
    // The explanation for no gain when the last argument of the message functions is false, that
    // is, when the space was not already counted as available.
    const std::string notYet =
        "Available space hasn't changed yet. The system hands the space back in the background, and a snapshot only "
        "holds "
        "what changed after it was taken.";
    // The explanation for no gain when that last argument is true. Waiting won't help in this
    // case, so the text doesn't say "yet".
    const std::string counted =
        "Available space didn't change: the system already counted this space as available, because it removes these "
        "snapshots by itself when it needs room.";
    using Deleted = helper_protocol::SnapshotDeletionResult;
    using Thinned = helper_protocol::ThinningResult;
    // The result is computed while the table is built, so one loop can compare deletions and
    // thinnings alike, title and message together.
    struct Case {
        const char* what;
        SnapshotResult shown;
        SnapshotResult expected;
    };
    // Deletion results hold the deleted and then the failed names; thinning results hold the names
    // before and then after. Thinning counts distinct names that disappeared: {a, a, b, c} before
    // and {c, d} after leaves a and b, so 2 were removed. With {a, b} before and {b, a} after
    // nothing is gone, and the 9 MB gain is not credited to Time Machine. Sizes are decimal, so
    // 2000000 bytes reads as 2 MB.
    const std::vector<Case> cases = {
        {"2 deleted, 1 failed, no gain",
         SnapshotPage::deletionMessage(Deleted{{"a", "b"}, {"c"}, ""}, 0, false),
         {"Deleted 2 Local Snapshots",
          notYet + "\n\nNot deleted: 1 snapshot, already removed by the system or in use by Time Machine."}},
        {"1 deleted, a gain",
         SnapshotPage::deletionMessage(Deleted{{"a"}, {}, ""}, 2000000, false),
         {"Deleted 1 Local Snapshot",
          "Available space went up by about 2 MB. The system may still be handing some of it back."}},
        {"nothing deleted", SnapshotPage::deletionMessage(Deleted{}, 0, true), {"Snapshots Weren't Deleted", counted}},
        {"a negative gain reads like none",
         SnapshotPage::deletionMessage(Deleted{{"a"}, {}, ""}, -5000000, false),
         {"Deleted 1 Local Snapshot", notYet}},
        {"everything kept though space grew",
         SnapshotPage::thinningMessage(Thinned{{"a", "b"}, {"b", "a"}, ""}, 9000000, false),
         {"Time Machine Kept Its Snapshots", "It still needs the ones it has."}},
        {"distinct names; names only after are ignored",
         SnapshotPage::thinningMessage(Thinned{{"a", "a", "b", "c"}, {"c", "d"}, ""}, 0, true),
         {"Time Machine Removed 2 Snapshots", counted}},
        {"not authorized, deleting",
         SnapshotPage::deletionMessage(support::unexpected(HelperFailure::notAuthorizedFailure()), 0, false),
         {"Snapshots Weren't Changed", "An administrator's name and password are needed. Nothing was deleted."}},
        {"not authorized, thinning",
         SnapshotPage::thinningMessage(support::unexpected(HelperFailure::notAuthorizedFailure()), 0, false),
         {"Snapshots Weren't Changed", "An administrator's name and password are needed. Nothing was deleted."}},
        {"another failure",
         SnapshotPage::thinningMessage(support::unexpected(HelperFailure::invalidRequest("x")), 0, false),
         {"Snapshots Weren't Changed",
          "Time Machine couldn't change its snapshots, so nothing was deleted. If a backup is running, try again "
          "when it finishes."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, c.expected);
    }
}

// ---- the presenter ----

TEST_F(SnapshotsTest, ContentTitleAndCommands) {
    auto withError = reportOf({snapshot(tmA)});
    withError.snapshotError = "diskutil failed";
    const auto listed = reportOf({snapshot(tmA)});
    const auto none = reportOf({});
    struct Case {
        const char* what;
        std::optional<space_accounting::SpaceReport> report;
        bool loading;
        P::Content expected;
    };
    // An error wins over snapshots that were listed, since the list may be incomplete. A report
    // that is already there wins over loading, so a refresh keeps the table on show instead of
    // going back to the listing state.
    const std::vector<Case> cases = {
        {"no report while loading", std::nullopt, true, P::Content::listing},
        {"no report after loading", std::nullopt, false, P::Content::failure},
        {"an error with snapshots listed", withError, false, P::Content::failure},
        {"snapshots", listed, true, P::Content::table},
        {"none", none, false, P::Content::empty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::content(c.report, c.loading, SnapshotPage::rows(c.report)), c.expected) << c.what;

    // Without a volume name the title falls back to "the System Disk". The count picks the
    // singular or plural form, and zero takes the plural.
    EXPECT_EQ(P::title(0, std::nullopt), "0 Local Snapshots on the System Disk");
    EXPECT_EQ(P::title(1, std::nullopt), "1 Local Snapshot on the System Disk");
    EXPECT_EQ(P::title(2, std::string("Macintosh HD")), "2 Local Snapshots on Macintosh HD");
    EXPECT_EQ(P::title(1, std::string("Macintosh HD")), "1 Local Snapshot on Macintosh HD");

    // "Remove Time Machine Snapshots…": the model can delete and some row is Time Machine's.
    const auto mixed = SnapshotPage::rows(reportOf({snapshot(update), snapshot(tmA)}));
    const auto othersOnly = SnapshotPage::rows(reportOf({snapshot(update), snapshot(other)}));
    EXPECT_TRUE(P::canThin(true, mixed));
    EXPECT_FALSE(P::canThin(false, mixed));
    EXPECT_FALSE(P::canThin(true, othersOnly));
    // With no rows there is nothing of Time Machine's to thin, whatever the model is able to do.
    EXPECT_FALSE(P::canThin(true, {}));

    // "Refresh": not during an activity, not during its own listing.
    SnapshotPage page;
    EXPECT_TRUE(P::canRefresh(page, false));
    EXPECT_FALSE(P::canRefresh(page, true));
    // The second argument stays false inside the loop, so the activity alone has to block the
    // refresh, whichever kind it is.
    for (auto activity : {SnapshotActivity::deleting(2), SnapshotActivity::thinning(), SnapshotActivity::measuring()}) {
        page.activity = activity;
        EXPECT_FALSE(P::canRefresh(page, false));
    }
}

TEST_F(SnapshotsTest, HelperNotice) {
    // The notice is a function of the helper's status plus two flags that each matter to one
    // status: settingUp to notRegistered and lacksSignature to unavailable.
    struct Case {
        Status status;
        bool settingUp;
        bool lacksSignature;
        P::Notice expected;
    };
    const std::string setUpText =
        "Deleting snapshots needs the app's helper, a small part of Pardle that works with an administrator's "
        "password. The system will ask you to let Pardle run in the background: that's the helper, and it runs only "
        "while a task you confirmed needs it.";
    using A = P::Notice::Action;
    // While setup is under way the button keeps its title and action and is only disabled. An
    // enabled helper gives a default Notice, which means there is nothing to show. An unavailable
    // helper offers no button, so its title is empty and its action is none, and the signature
    // flag picks which reason is given.
    const std::vector<Case> cases = {
        {Status::notRegistered, false, false, {setUpText, "lock", "Set Up Helper…", true, A::setUp}},
        {Status::notRegistered, true, false, {setUpText, "lock", "Set Up Helper…", false, A::setUp}},
        {Status::waitingForApproval,
         false,
         false,
         {"Allow the helper in Startup Applications to delete snapshots.", "lock", "Open Settings…", true,
          A::openSettings}},
        {Status::enabled, false, false, {}},
        {Status::unavailable,
         false,
         false,
         {"The helper isn't available in this build. Disk Utility can delete snapshots: choose View › Show APFS "
          "Snapshots.",
          "info.circle", "", true, A::none}},
        {Status::unavailable,
         false,
         true,
         {"This copy of the app isn't signed by its developer, so it can't use the helper. Disk Utility can delete "
          "snapshots: choose View › Show APFS Snapshots.",
          "info.circle", "", true, A::none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(helper_client::toString(c.status)));
        HelperState helper;
        helper.status = c.status;
        helper.isSettingUp = c.settingUp;
        EXPECT_EQ(P::helperNotice(helper, "Pardle", c.lacksSignature), c.expected);
    }
    // A bare build's bundle names no program: the notice calls it "the app".
    HelperState unregistered;
    // The status has to be set for this check, since notRegistered is the state whose text names
    // the program, in two places.
    unregistered.status = Status::notRegistered;
    EXPECT_EQ(P::helperNotice(unregistered, "", false).text,
              "Deleting snapshots needs the app's helper, a small part of the app that works with an administrator's "
              "password. The system will ask you to let the app run in the background: that's the helper, and it "
              "runs only while a task you confirmed needs it.");
}

// A catalog of a language with more plural forms than English: each sentence is one pattern of the
// page's context, so the translator gives every form and the order of its parts.
TEST_F(SnapshotsTest, EachSentenceIsOnePatternOfTheCatalog) {
    // The keys are the complete English patterns, so any change of wording, punctuation or plural
    // form in the page's source text means that the lookup here finds nothing.
    const std::map<std::string, std::string> polish = {
        {"{0, plural, one {# Local Snapshot} other {# Local Snapshots}} on {1}",
         "{1}: {0, plural, one {# migawka} few {# migawki} many {# migawek} other {# migawki}}"},
        {"Can be deleted: {0} of {1, plural, one {# snapshot} other {# snapshots}}. The system and other apps "
         "remove their own.",
         "Z {1, plural, one {# migawki} other {# migawek}} można usunąć {0}."},
        {"Deleting {0, plural, one {# snapshot} other {# snapshots}}…",
         "Usuwanie {0, plural, one {# migawki} few {# migawek} many {# migawek} other {# migawki}}…"},
        {"Time Machine", "Wehikuł czasu"},
    };
    // The map is captured by value, so the installed function has a copy of its own and doesn't
    // depend on this test's local variable.
    support::installTranslations([polish](const char* context, const char* english) -> std::optional<std::string> {
        // Only the page's own context is answered. A string looked up under another context gets
        // no translation from this catalog.
        if (std::string_view(context) != "Snapshots") return std::nullopt;
        if (auto found = polish.find(english); found != polish.end()) return found->second;
        return std::nullopt;
    });
    UErrorCode status = U_ZERO_ERROR;
    // The plural form is chosen by the locale's rules and not by the catalog, so the default
    // locale has to be Polish too. TearDown() puts the earlier locale back.
    icu::Locale::setDefault(icu::Locale("pl_PL"), status);
    const auto rows = SnapshotPage::rows(reportOf({snapshot(tmA), snapshot(tmB), snapshot(update)}));
    // Polish uses "one" for 1, "few" for 3 and 22, and "many" for 5 and 12, which is why 22 reads
    // like 3 but 12 does not. In the selection summary 3 would be "few"; that pattern has only
    // "one" and "other", so it falls to "other". The texts are stored as strings because they must
    // be made while the catalog is installed.
    const struct {
        std::string shown;
        const char* expected;
    } cases[] = {
        {P::title(1, std::string("Macintosh HD")), "Macintosh HD: 1 migawka"},
        {P::title(3, std::string("Macintosh HD")), "Macintosh HD: 3 migawki"},
        {P::title(5, std::string("Macintosh HD")), "Macintosh HD: 5 migawek"},
        {P::title(22, std::string("Macintosh HD")), "Macintosh HD: 22 migawki"},
        {P::selectionSummary({tmA, tmB, update}, rows, 2), "Z 3 migawek można usunąć 2."},
        {*P::activityText({}, SnapshotActivity::deleting(1)), "Usuwanie 1 migawki…"},
        {*P::activityText({}, SnapshotActivity::deleting(12)), "Usuwanie 12 migawek…"},
        {makerTitle(Maker::timeMachine), "Wehikuł czasu"},
    };
    // The catalog is process-wide, so it is taken out before the comparisons, and later tests see
    // English again.
    support::installTranslations({});
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST_F(SnapshotsTest, ConfirmationWarnings) {
    const std::string deletion =
        "You can't restore files from deleted snapshots. Backups on your Time Machine disk aren't affected. You'll be "
        "asked for an administrator's name and password.";
    const std::string deletionPurgeable = deletion +
                                          "\n\nThe system already counts their space as available and removes them by "
                                          "itself when it needs room, so deleting "
                                          "them usually won't give you more usable space.";
    // Warnings are computed from rows, not from raw snapshots, so the cases go through the same
    // conversion as the page.
    const auto rowsOf = [](std::vector<space_accounting::LocalSnapshot> listed) {
        return SnapshotPage::rows(reportOf(std::move(listed)));
    };
    // The extra paragraph appears only if every row is known to be purgeable, because it speaks
    // about all of them at once.
    EXPECT_EQ(P::deletionWarning(rowsOf({snapshot(tmA, true), snapshot(tmB, true)})), deletionPurgeable);
    EXPECT_EQ(P::deletionWarning(rowsOf({snapshot(tmA, true), snapshot(tmB)})), deletion) << "unknown counts as not";
    EXPECT_EQ(P::deletionWarning(rowsOf({snapshot(tmA, false)})), deletion);
    EXPECT_EQ(P::deletionWarning({}), deletionPurgeable) << "none counts as all";
    EXPECT_EQ(P::deletionTitle(1), "Delete 1 Local Snapshot?");
    EXPECT_EQ(P::deletionTitle(2), "Delete 2 Local Snapshots?");

    const std::string thinning =
        "Time Machine deletes as many of its local snapshots as it can, usually all of them, and keeps any it still "
        "needs. You can't restore files from them afterwards. Backups on your Time Machine disk aren't affected. "
        "You'll be asked for an administrator's name and password.";
    const std::string thinningPurgeable =
        thinning +
        "\n\nThe system already counts their space as available and removes them by itself when it needs room, so this "
        "usually won't give you more usable space.";
    // Only Time Machine's rows count, selected or not.
    EXPECT_EQ(P::thinningWarning(rowsOf({snapshot(tmA, true), snapshot(update, false)})), thinningPurgeable);
    // One Time Machine row with an unknown mark is enough to drop the paragraph, just as in the
    // deletion warning.
    EXPECT_EQ(P::thinningWarning(rowsOf({snapshot(tmA, true), snapshot(tmB)})), thinning);
    // The update row is left out, which leaves no Time Machine rows, and an empty set counts as
    // all purgeable here as well.
    EXPECT_EQ(P::thinningWarning(rowsOf({snapshot(update)})), thinningPurgeable);
}

TEST_F(SnapshotsTest, TakenColumn) {
    // Taken at 05:06:59 against 05:06:07 for tmA, so the two look the same when shown to the
    // minute.
    const std::string sameMinute = "com.apple.TimeMachine.2026-03-04-050659.local";
    const auto apart = SnapshotPage::rows(reportOf({snapshot(tmA), snapshot(tmB), snapshot(update)}));
    const auto shared = SnapshotPage::rows(reportOf({snapshot(tmA), snapshot(sameMinute), snapshot(update)}));
    // Seconds are shown only when two dated rows would otherwise read alike. tmA and tmB are a day
    // apart, and the undated update row doesn't count as a clash.
    EXPECT_FALSE(P::dateStyleShowsSeconds(apart));
    EXPECT_TRUE(P::dateStyleShowsSeconds(shared));
    EXPECT_FALSE(P::dateStyleShowsSeconds({}));

    // The date is copied out of the row here, which matters because the vector of rows is a
    // temporary that is gone once this statement ends.
    const auto date = *SnapshotPage::rows(reportOf({snapshot(tmA)}))[0].date;
    // The space before AM is U+202F, the narrow no-break space found in ICU's English time
    // formats, so an ordinary space in the expected text would not match.
    EXPECT_EQ(P::takenText(date, false), "Wed, Mar 4, 5:06\u202FAM");
    EXPECT_EQ(P::takenText(date, true), "Wed, Mar 4, 5:06:07\u202FAM");
    EXPECT_EQ(P::takenHelp(date), "Wednesday, March 4, 2026 at 5:06:07\u202FAM");
    EXPECT_EQ(P::purgeableText(true), "Yes");
    EXPECT_EQ(P::purgeableText(false), "No");
    // Unknown is shown as a dash and not as "No", so the column keeps the third state visible.
    EXPECT_EQ(P::purgeableText(std::nullopt), "\u2014");
    EXPECT_EQ(makerTitle(Maker::timeMachine), "Time Machine");
    EXPECT_EQ(makerTitle(Maker::macOSUpdate), "System update");
    EXPECT_EQ(makerTitle(Maker::otherApp), "Another app");
}

TEST_F(SnapshotsTest, BarTexts) {
    const auto rows = SnapshotPage::rows(reportOf({snapshot(tmA), snapshot(tmB), snapshot(update)}));
    // The number of deletable snapshots is passed in separately, as the model would supply it, so
    // the selection and that count can be varied independently.
    struct Case {
        const char* what;
        std::set<std::string> selection;
        std::size_t deletable;
        std::optional<SnapshotActivity> activity;
        bool authorizing;
        std::optional<std::string> authorizationError;
        P::BarStatus expected;
    };
    using K = P::BarStatus::Kind;
    // A pending authorization is shown in place of the activity it belongs to, and an
    // authorization error in place of the selection summary. In the summary, a selection counts
    // only names found among the rows: two selected with one no longer listed gives "1 snapshot
    // selected". The longer "0 of 1" wording appears when some selected rows can't be deleted.
    const std::vector<Case> cases = {
        {"nothing selected", {}, 0, {}, false, {}, {K::summary, "Select Time Machine snapshots to delete them."}},
        {"one update snapshot",
         {update},
         0,
         {},
         false,
         {},
         {K::summary, "Can be deleted: 0 of 1 snapshot. The system and other apps remove their own."}},
        {"two Time Machine snapshots", {tmA, tmB}, 2, {}, false, {}, {K::summary, "2 snapshots selected"}},
        {"a name no longer listed counts for nothing",
         {tmA, "com.apple.TimeMachine.2020-01-01-000000.local"},
         1,
         {},
         false,
         {},
         {K::summary, "1 snapshot selected"}},
        {"an authorization pending during a deletion",
         {tmA},
         1,
         SnapshotActivity::deleting(1),
         true,
         {},
         {K::activity, "Waiting for an administrator's name and password…"}},
        {"deleting", {tmA, tmB}, 2, SnapshotActivity::deleting(2), false, {}, {K::activity, "Deleting 2 snapshots…"}},
        {"thinning",
         {},
         0,
         SnapshotActivity::thinning(),
         false,
         {},
         {K::activity, "Asking Time Machine to remove old snapshots…"}},
        {"measuring", {}, 0, SnapshotActivity::measuring(), false, {}, {K::activity, "Measuring available space…"}},
        {"an authorization error until an activity replaces it",
         {tmA},
         1,
         {},
         false,
         std::string("Denied."),
         {K::authorizationError, "Denied."}},
    };
    // Page and helper state are built afresh for each case, so no flag or error carries over to
    // the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SnapshotPage page;
        page.selection = c.selection;
        page.activity = c.activity;
        HelperState helper;
        helper.isAuthorizing = c.authorizing;
        helper.authorizationError = c.authorizationError;
        EXPECT_EQ(P::barStatus(helper, page, rows, c.deletable), c.expected);
    }

    // The context menu's "Delete…": a deletable clicked row, and the model able to delete.
    const auto byName = [&](const std::string& name) {
        // The result of the search is dereferenced unchecked, so the name asked for must be one of
        // the rows above.
        return *std::find_if(rows.begin(), rows.end(), [&](const SnapshotRow& row) { return row.name == name; });
    };
    // One deletable row among those clicked is enough; the update row beside it doesn't disable
    // the command.
    EXPECT_TRUE(P::canDeleteClicked(true, {byName(update), byName(tmA)}));
    EXPECT_FALSE(P::canDeleteClicked(true, {byName(update)}));
    EXPECT_FALSE(P::canDeleteClicked(false, {byName(tmA)}));
}

// ---- the model's runs ----

/// Runs what is posted when the test says, in the order it says.
struct HeldExecutor final : support::Executor {
    // The closures wait here in the order they were posted until a test moves them out and calls
    // them.
    std::vector<support::Closure> held;
    void post(support::Closure work) override { held.push_back(std::move(work)); }
};

// Both listings are started before either runs, then finished in reverse order. The report must
// stay that of the later request, while both completion callbacks still have to fire.
TEST_F(SnapshotsTest, OverlappingListingsStoreOnlyTheNewerReport) {
    CleanupHarness harness;
    auto environment = harness.environment();
    // The test keeps its own shared pointer, because the environment holding the other one is
    // moved into the model.
    auto held = std::make_shared<HeldExecutor>();
    environment.backgroundExecutor = held;
    // What each listing reads: the test changes it between them.
    auto onDisk = reportOf({snapshot(tmB)});
    // onDisk is captured by reference and read when the held closure runs, not when the refresh is
    // asked for. That lets the test give the two listings different contents by changing the
    // variable between the calls.
    environment.loadSpaceReport =
        [&](const std::string&) -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
        return onDisk;
    };
    auto model = harness.model(std::nullopt, std::move(environment));
    int firstDone = 0, secondDone = 0;
    model->refreshSpaceReport([&] { ++firstDone; });
    model->refreshSpaceReport([&] { ++secondDone; });
    // Shows that a second request is not merged with the first, and stops the test before the
    // indexing below if fewer closures are held.
    ASSERT_EQ(held->held.size(), 2u);
    // The newer listing finishes first, the older one last.
    auto older = std::move(held->held[0]);
    auto newer = std::move(held->held[1]);
    newer();
    harness.runAll();
    ASSERT_TRUE(model->scan().spaceReport().has_value());
    // The newer listing read one snapshot. The older one will read two, so the count tells which
    // report is stored.
    EXPECT_EQ(model->scan().spaceReport()->snapshots.size(), 1u);
    onDisk = reportOf({snapshot(tmA), snapshot(tmB)});  // what the older listing saw, earlier
    older();
    harness.runAll();
    EXPECT_EQ(firstDone, 1) << "the older listing still ends";
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(model->scan().spaceReport()->snapshots.size(), 1u) << "the older report does not replace the newer";
    // The meter's count has to agree with the stored report, so a late listing must not reach it
    // either.
    EXPECT_EQ(model->scan().meter()->snapshotCount, 1);
}

/// A model over a fixture report of three Time Machine snapshots and an update snapshot, with the
/// fake helper answering deletions and thinnings, the fake authority, and free-space readings
/// scripted for the clock's seconds. The bar's texts are recorded at every change.
struct SnapshotRun {
    // What the last answered request asked for: the stamps of a deletion, or the single word
    // "thin". It is written by the helper's answer under sentMutex, and it stays empty when no
    // such request arrives.
    std::vector<std::string> sent;
    std::mutex sentMutex;
    // The callback captures this, so sent and its mutex are declared ahead of the rig and exist
    // before it is constructed.
    FakeHelperRig rig{[this](const Frame& frame) { return answer(frame); }};
    CleanupHarness harness;
    // Scripted free-space values in bytes, handed out one per reading.
    std::vector<std::int64_t> readings;
    std::size_t nextReading = 0;
    std::mutex readingsMutex;
    std::vector<space_accounting::LocalSnapshot> listed = {
        snapshot(tmA), snapshot(tmB), snapshot("com.apple.TimeMachine.2026-03-06-080000.local"), snapshot(update)};
    // Declared after the rig and the harness, so it is destroyed before them and never outlives
    // the services it was built on.
    std::unique_ptr<AppModel> model;
    std::vector<std::string> barTexts;

    // Tells requests apart by trying to decode the body as each type in turn. A deletion reports
    // every date as deleted and none as failed; any other kind of request gets Response::none().
    Response answer(const Frame& frame) {
        std::lock_guard lock(sentMutex);
        if (auto request = helper_protocol::HelperWire::decode<helper_protocol::SnapshotDeletionRequest>(frame.body)) {
            sent = request->dates;
            return Response::reply(helper_protocol::HelperWire::encode(
                HelperReply<helper_protocol::SnapshotDeletionResult>::success({sent, {}, ""})));
        }
        if (helper_protocol::HelperWire::decode<helper_protocol::ThinningRequest>(frame.body)) {
            sent = {"thin"};
            std::vector<std::string> before;
            // All four listed names go in as the state before, and the reply names only the update
            // snapshot as left after. The difference is the 3 removals that the thinning test
            // expects.
            for (const auto& s : listed) before.push_back(s.name);
            return Response::reply(helper_protocol::HelperWire::encode(
                HelperReply<helper_protocol::ThinningResult>::success({before, {update}, ""})));
        }
        return Response::none();
    }

    // The replacements for the loader, the readings and the executor must be in place before the
    // model is built, because the environment is moved into it. The helper's status and the first
    // report are then awaited, so a test starts with an enabled helper and a filled page.
    explicit SnapshotRun(std::vector<std::int64_t> scripted) : readings(std::move(scripted)) {
        auto environment = harness.environment();
        environment.loadSpaceReport = [this](const std::string&)
            -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
            // The listing runs on the background queue, so it takes the same lock as answer(),
            // which also reads the listed snapshots.
            std::lock_guard lock(sentMutex);
            return reportOf(listed);
        };
        environment.availableSpace = [this] {
            std::lock_guard lock(readingsMutex);
            // Once the script runs out the last value repeats, so a run may take more readings
            // than were given. With {1000, 1000, 4000, 4000} a fifth reading is 4000 again. The
            // script must not be empty: at() would throw on the first reading.
            return std::optional<std::int64_t>(readings.at(std::min(nextReading++, readings.size() - 1)));
        };
        // The measuring waits on the clock: the background work runs on a thread of its own.
        environment.backgroundExecutor = std::make_shared<support::SerialQueue>("snapshots test");
        model = harness.model(rig.privilegedHelper(), std::move(environment));
        model->helper().refreshHelperStatus();
        harness.runUntil([&] { return model->helper().helperState().status == Status::enabled; });
        model->refreshSpaceReport();
        harness.runUntil([&] { return model->scan().spaceReport().has_value(); });
        // Works out the bar's text from the same inputs as the page. Equal texts in a row are
        // stored once, so changes that don't affect the bar, such as opening a dialog, leave no
        // trace in the list.
        auto record = [this] {
            const auto rows = SnapshotPage::rows(model->scan().spaceReport());
            const auto text = P::barStatus(model->helper().helperState(), model->snapshots().snapshotPage(), rows,
                                           model->snapshots().snapshotsToDelete().size())
                                  .text;
            if (barTexts.empty() || barTexts.back() != text) barTexts.push_back(text);
        };
        // Connected only after the setup above, so the recorded texts begin with the test's own
        // actions. Both signals are needed, since the waiting text comes from the helper's state
        // and the others from the page's.
        QObject::connect(&model->snapshots(), &SnapshotsFeature::snapshotPageChanged, record);
        QObject::connect(&model->helper(), &HelperFeature::helperStateChanged, record);
    }

    /// Runs until the result, moving the clock a second whenever the measuring waits.
    bool runToResult() {
        return harness.runUntil([&] {
            // The clock moves only when something is waiting on it, so time stands still while the
            // helper is working and the measuring gets its readings one step at a time.
            if (harness.clock->waiterCount() > 0 || harness.clock->pendingTimerCount() > 0) harness.clock->advance(1.0);
            return model->snapshots().snapshotPage().result.has_value();
        });
    }
};

TEST_F(SnapshotsTest, DeletingTwoSnapshotsEndToEnd) {
    // Free space rises from 1000 to 4000 bytes during the run. The gain of 3000 bytes is what the
    // message later rounds to "about 3 KB".
    SnapshotRun run({1000, 1000, 4000, 4000});
    run.model->snapshots().mutateSnapshotPage([&](SnapshotPage& page) { page.selection = {tmA, tmB}; });
    ASSERT_EQ(run.model->snapshots().snapshotsToDelete().size(), 2u);
    run.model->snapshots().askToDeleteSnapshots();
    EXPECT_TRUE(run.model->snapshots().snapshotPage().showsDeletion);
    // The test plays the dialog's part by closing it, then starts the deletion itself, because
    // asking only raises the flag.
    run.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) { page.showsDeletion = false; });
    run.model->snapshots().deleteSnapshots();
    ASSERT_TRUE(run.runToResult());
    // The helper is sent bare stamps without prefix or suffix, newest first like the rows. The
    // selection is a std::set that would give tmA first, so the order comes from the rows.
    EXPECT_EQ(run.sent, (std::vector<std::string>{"2026-03-05-101500", "2026-03-04-050607"}));
    // The deletion text appears twice because the authorization prompt covers it for a while and
    // then uncovers it. The last entry is the prompt for an empty selection, as a finished
    // deletion clears what was selected.
    EXPECT_EQ(run.barTexts, (std::vector<std::string>{"2 snapshots selected", "Deleting 2 snapshots…",
                                                      "Waiting for an administrator's name and password…",
                                                      "Deleting 2 snapshots…", "Measuring available space…",
                                                      "Select Time Machine snapshots to delete them."}));
    EXPECT_EQ(run.model->snapshots().snapshotPage().result->title, "Deleted 2 Local Snapshots");
    EXPECT_EQ(run.model->snapshots().snapshotPage().result->message,
              "Available space went up by about 3 KB. The system may still be handing some of it back.");
    EXPECT_FALSE(run.model->snapshots().snapshotPage().activity.has_value());
    EXPECT_TRUE(run.model->snapshots().snapshotPage().selection.empty());
    // The outcome's "OK" clears it for good.
    run.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) { page.result.reset(); });
    run.harness.runAll();
    // Running everything still queued after the reset shows that no late work sets the result
    // again.
    EXPECT_FALSE(run.model->snapshots().snapshotPage().result.has_value());
}

TEST_F(SnapshotsTest, ThinningEndToEnd) {
    // A constant reading means no gain, however many readings the measuring takes.
    SnapshotRun run({1000, 1000, 1000, 1000, 1000});
    run.model->snapshots().askToThinSnapshots();
    EXPECT_TRUE(run.model->snapshots().snapshotPage().showsThinning);
    run.model->snapshots().mutateSnapshotPage([](SnapshotPage& page) { page.showsThinning = false; });
    run.model->snapshots().thinSnapshots();
    ASSERT_TRUE(run.runToResult());
    EXPECT_EQ(run.sent, std::vector<std::string>{"thin"});
    // Nothing is selected in this run, so the first and last entries are the empty-selection
    // prompt. Thinning works on Time Machine's snapshots without any selection.
    EXPECT_EQ(run.barTexts,
              (std::vector<std::string>{
                  "Select Time Machine snapshots to delete them.", "Asking Time Machine to remove old snapshots…",
                  "Waiting for an administrator's name and password…", "Asking Time Machine to remove old snapshots…",
                  "Measuring available space…", "Select Time Machine snapshots to delete them."}));
    // The four names before, less the update snapshot still there after, make 3. Their purgeable
    // marks are unknown, so the message below is the "hasn't changed yet" one and not the one
    // about space already counted.
    EXPECT_EQ(run.model->snapshots().snapshotPage().result->title, "Time Machine Removed 3 Snapshots");
    EXPECT_EQ(
        run.model->snapshots().snapshotPage().result->message,
        "Available space hasn't changed yet. The system hands the space back in the background, and a snapshot only "
        "holds what changed after it was taken.");
}

TEST_F(SnapshotsTest, ARefusedAuthorizationLeavesNoResult) {
    SnapshotRun run({1000});
    // Queued before the deletion starts, so the request for rights is answered as canceled by the
    // user.
    run.rig.authority->queueCopyStatuses({platform::AuthorizationStatusCode::canceled});
    run.model->snapshots().mutateSnapshotPage([&](SnapshotPage& page) { page.selection = {tmA}; });
    run.model->snapshots().deleteSnapshots();
    // The end of the activity is awaited here, because runToResult() waits for a result and a
    // canceled authorization leaves none.
    ASSERT_TRUE(run.harness.runUntil([&] { return !run.model->snapshots().snapshotPage().activity; }));
    run.harness.runAll();
    EXPECT_FALSE(run.model->snapshots().snapshotPage().result.has_value());
    // The refusal stops the run before any deletion request reaches the helper.
    EXPECT_TRUE(run.sent.empty());
    // The selection survives a cancellation, unlike a completed deletion, which empties it.
    EXPECT_EQ(run.model->snapshots().snapshotPage().selection, std::set<std::string>{tmA});
}

}  // namespace snapshots_tests
}  // namespace app
