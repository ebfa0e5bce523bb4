/*
 * Turns the model's values into what the snapshots page shows: which content fills it, its texts,
 * and which commands are enabled. The functions take what they need as arguments and change
 * nothing in the model; the one thing kept between calls is a per-thread store of ICU date formats
 * behind the date texts. The bar's line is picked by a chain in which running work comes before an
 * authorization error, and that before the selection summary. The deletion and the thinning
 * confirmation use the same test for purgeable rows but apply it to different sets of rows.
 */
#include "app/snapshots/SnapshotsPresenter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_set>

#include "support/Translation.h"

namespace app {

using Status = helper_client::HelperDaemon::Status;

namespace {

/// The formats of the current locale and zone, made once for each pair (the pattern generator is
/// slow to make) and kept for the thread.
struct DateFormats {
    // A member is null when ICU could not make that format; format() then writes the date as ISO
    // 8601.
    std::unique_ptr<icu::DateFormat> minutes;
    std::unique_ptr<icu::DateFormat> seconds;
    // Full date with medium time, made from ICU's styles instead of a skeleton like the two above.
    std::unique_ptr<icu::DateFormat> help;
};

// Returns the entry for ICU's present default locale and zone, making it on first use. The zone is
// part of the key because an ICU date format takes the default zone when it is made and keeps it,
// so after a change of zone an old format would go on showing the old local time. A key looks like
// "en_US|Europe/Berlin". The store is thread-local because ICU formats must not be used by two
// threads at once, and a returned reference stays good since std::map doesn't move its elements.
DateFormats& dateFormats() {
    thread_local std::map<std::string, DateFormats> made;
    const icu::Locale locale = icu::Locale::getDefault();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    zone->getID(zoneID);
    std::string key = locale.getName();
    key += '|';
    zoneID.toUTF8String(key);
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    DateFormats formats;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Builds a format from a skeleton, whose fields ICU puts in the locale's own order; "j" stands
    // for the hour in the locale's preferred 12 or 24 hour cycle. The error code is local, so one
    // failed format doesn't spoil the next, and ICU calls given a failed code do nothing, which
    // lets one check at the end cover both steps.
    auto make = [&](const char16_t* skeleton) -> std::unique_ptr<icu::DateFormat> {
        UErrorCode error = U_ZERO_ERROR;
        if (!generator) return nullptr;
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), error);
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, error);
        if (U_FAILURE(error)) return nullptr;
        return format;
    };
    formats.minutes = make(u"EEEdMMMjmm");
    formats.seconds = make(u"EEEdMMMjmmss");
    formats.help.reset(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kMedium, locale));
    // The formats are stored even when some are null, so a failure isn't tried again for the same
    // key on this thread.
    return made.emplace(std::move(key), std::move(formats)).first->second;
}

std::string format(icu::DateFormat* format, support::Date date) {
    if (!format) return support::formatISO8601(date);
    icu::UnicodeString text;
    // ICU counts in milliseconds since 1970, the date in seconds: 1.5 becomes 1500.
    format->format(date.unixTime() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// With `timeMachineOnly`, rows of other makers pass unchecked. For one purgeable Time Machine row
// beside another maker's row that isn't purgeable, the answer is true with the flag and false
// without it. An empty list gives true.
bool allPurgeable(const std::vector<SnapshotRow>& rows, bool timeMachineOnly) {
    return std::all_of(rows.begin(), rows.end(), [&](const SnapshotRow& row) {
        return (timeMachineOnly && row.maker != SnapshotRow::Maker::timeMachine) || row.purgeable();
    });
}

}  // namespace

// `loading` matters only while there is no report; a report already present stays on show during a
// load. Without a report and without a load the page shows the failure, as it does for a report
// with a snapshot error, even if that report also carries rows.
SnapshotsPresenter::Content SnapshotsPresenter::content(const std::optional<space_accounting::SpaceReport>& report,
                                                        bool loading, const std::vector<SnapshotRow>& rows) {
    if (!report && loading) return Content::listing;
    if (!report || report->snapshotError) return Content::failure;
    return rows.empty() ? Content::empty : Content::table;
}

// Each case is a whole sentence for translators, not a joined fragment. The count picks the plural
// form and is printed in place of "#": 1 gives "1 Local Snapshot", 2 gives "2 Local Snapshots".
std::string SnapshotsPresenter::title(std::size_t count, const std::optional<std::string>& volumeName) {
    if (!volumeName)
        return support::trFormat(
            "Snapshots", "{0, plural, one {# Local Snapshot} other {# Local Snapshots}} on the System Disk")(count);
    return support::trFormat("Snapshots", "{0, plural, one {# Local Snapshot} other {# Local Snapshots}} on {1}")(
        count, *volumeName);
}

SnapshotsPresenter::Notice SnapshotsPresenter::helperNotice(const HelperState& helper, std::string_view appName,
                                                            bool lacksSignature) {
    Notice notice;
    switch (helper.status) {
        case Status::notRegistered:
            notice.symbol = "lock";
            // Without a name of its own (a bare build), the program is "the app".
            notice.text =
                appName.empty()
                    ? support::trText("Snapshots",
                                      "Deleting snapshots needs the app's helper, a small part of the app that "
                                      "works with an administrator's password. The system will ask you to let the "
                                      "app run in the background: that's the helper, and it runs only while a task "
                                      "you confirmed needs it.")
                    : support::trFormat("Snapshots",
                                        "Deleting snapshots needs the app's helper, a small part of {0} that works "
                                        "with an administrator's password. The system will ask you to let {0} run in "
                                        "the background: that's the helper, and it runs only while a task you "
                                        "confirmed needs it.")(appName);
            notice.buttonTitle = support::trText("Snapshots", "Set Up Helper…");
            // While a set-up runs the button stays in view but disabled, so a second one can't be
            // started from it.
            notice.buttonEnabled = !helper.isSettingUp;
            notice.action = Notice::Action::setUp;
            break;
        case Status::waitingForApproval:
            notice.symbol = "lock";
            notice.text = support::trText("Snapshots", "Allow the helper in Startup Applications to delete snapshots.");
            notice.buttonTitle = support::trText("Snapshots", "Open Settings…");
            notice.action = Notice::Action::openSettings;
            break;
        // The notice keeps its empty text here, which is the view's sign to hide it.
        case Status::enabled:
            break;
        case Status::unavailable:
            notice.symbol = "info.circle";
            notice.text = lacksSignature ? support::trText("Snapshots",
                                                           "This copy of the app isn't signed by its developer, so it "
                                                           "can't use the helper. Disk Utility can delete "
                                                           "snapshots: choose View › Show APFS Snapshots.")
                                         : support::trText("Snapshots",
                                                           "The helper isn't available in this build. Disk Utility can "
                                                           "delete snapshots: choose View › Show APFS Snapshots.");
            break;
    }
    return notice;
}

// The selection plays no part, and one Time Machine row is enough, whether or not it is marked
// purgeable.
bool SnapshotsPresenter::canThin(bool canDeleteSnapshots, const std::vector<SnapshotRow>& rows) {
    return canDeleteSnapshots && std::any_of(rows.begin(), rows.end(), [](const SnapshotRow& row) {
               return row.maker == SnapshotRow::Maker::timeMachine;
           });
}

// `isRefreshing` is the view's own flag for a pressed "Refresh"; the listings on appearance and
// from "Try Again" don't set it, so they leave the command enabled.
bool SnapshotsPresenter::canRefresh(const SnapshotPage& page, bool isRefreshing) {
    return !page.activity && !isRefreshing;
}

// The count is of rows that can be deleted, not of rows selected: three selected with two
// deletable asks about 2.
std::string SnapshotsPresenter::deletionTitle(std::size_t deletableCount) {
    return support::trFormat("Snapshots",
                             "Delete {0, plural, one {# Local Snapshot} other {# Local Snapshots}}?")(deletableCount);
}

std::string SnapshotsPresenter::deletionWarning(const std::vector<SnapshotRow>& deletable) {
    std::string text = support::trText("Snapshots",
                                       "You can't restore files from deleted snapshots. Backups on your Time Machine "
                                       "disk aren't affected. You'll be asked for an administrator's name and "
                                       "password.");
    // False, so each row given is tested: the caller has already narrowed the list to what will be
    // deleted.
    if (allPurgeable(deletable, false))
        text += "\n\n" + support::trText("Snapshots",
                                         "The system already counts their space as available and removes them by "
                                         "itself when it needs room, so deleting them usually won't give you more "
                                         "usable space.");
    return text;
}

std::string SnapshotsPresenter::thinningWarning(const std::vector<SnapshotRow>& rows) {
    std::string text = support::trText("Snapshots",
                                       "Time Machine deletes as many of its local snapshots as it can, usually all of "
                                       "them, and keeps any it still needs. You can't restore files from them "
                                       "afterwards. Backups on your Time Machine disk aren't affected. You'll be "
                                       "asked for an administrator's name and password.");
    // True, because thinning concerns Time Machine's snapshots alone; another maker's row that
    // isn't purgeable must not hold the paragraph back.
    if (allPurgeable(rows, true))
        text += "\n\n" + support::trText("Snapshots",
                                         "The system already counts their space as available and removes them by "
                                         "itself when it needs room, so this usually won't give you more usable "
                                         "space.");
    return text;
}

// Collects the distinct minutes of the dated rows; fewer minutes than dated rows means that two
// share one. Dates at 120 and 150 seconds both give minute 2, one entry for two rows, so seconds
// are shown; 120 and 180 give 2 and 3, so they aren't. Undated rows are left out of both counts.
bool SnapshotsPresenter::dateStyleShowsSeconds(const std::vector<SnapshotRow>& rows) {
    std::unordered_set<double> minutes;
    std::size_t dated = 0;
    for (const auto& row : rows) {
        if (!row.date) continue;
        ++dated;
        minutes.insert(std::trunc(row.date->sinceReferenceDate / 60.0));
    }
    return minutes.size() < dated;
}

// The caller decides on seconds once for the whole list, which keeps the column in a single style.
std::string SnapshotsPresenter::takenText(support::Date date, bool seconds) {
    auto& formats = dateFormats();
    return format(seconds ? formats.seconds.get() : formats.minutes.get(), date);
}

std::string SnapshotsPresenter::takenHelp(support::Date date) {
    return format(dateFormats().help.get(), date);
}

std::string SnapshotsPresenter::purgeableText(std::optional<bool> isPurgeable) {
    if (!isPurgeable) return "\u2014";
    return *isPurgeable ? support::trText("Snapshots", "Yes") : support::trText("Snapshots", "No");
}

// Authorization is tested first because it can be under way while an activity is set; the
// activity's text would otherwise hide that a password is awaited.
std::optional<std::string> SnapshotsPresenter::activityText(const HelperState& helper,
                                                            const std::optional<SnapshotActivity>& activity) {
    if (helper.isAuthorizing) return support::trText("Snapshots", "Waiting for an administrator's name and password…");
    if (!activity) return std::nullopt;
    switch (activity->kind) {
        case SnapshotActivity::Kind::deleting:
            return support::trFormat("Snapshots",
                                     "Deleting {0, plural, one {# snapshot} other {# snapshots}}…")(activity->count);
        case SnapshotActivity::Kind::thinning:
            return support::trText("Snapshots", "Asking Time Machine to remove old snapshots…");
        case SnapshotActivity::Kind::measuring:
            return support::trText("Snapshots", "Measuring available space…");
    }
    // Reached only by a kind without a case above.
    return std::nullopt;
}

// Counts listed rows whose name is in the selection, not the selection's size, so a selection of
// unlisted names alone still gives the hint to select something. With three selected and two
// deletable the text reads "Can be deleted: 2 of 3 snapshots".
std::string SnapshotsPresenter::selectionSummary(const std::set<std::string>& selection,
                                                 const std::vector<SnapshotRow>& rows, std::size_t deletableCount) {
    const auto selected = static_cast<std::int64_t>(
        std::count_if(rows.begin(), rows.end(), [&](const SnapshotRow& row) { return selection.count(row.name); }));
    const auto deletable = static_cast<std::int64_t>(deletableCount);
    if (selected == 0) return support::trText("Snapshots", "Select Time Machine snapshots to delete them.");
    if (deletable < selected)
        return support::trFormat("Snapshots",
                                 "Can be deleted: {0} of {1, plural, one {# snapshot} other {# snapshots}}. The "
                                 "system and other apps remove their own.")(deletable, selected);
    // Here every selected row can be deleted, so either count would do.
    return support::trFormat("Snapshots", "{0, plural, one {# snapshot} other {# snapshots}} selected")(deletable);
}

// An error left from an earlier authorization is hidden while something runs and shows again
// afterwards if the helper's state still holds it.
SnapshotsPresenter::BarStatus SnapshotsPresenter::barStatus(const HelperState& helper, const SnapshotPage& page,
                                                            const std::vector<SnapshotRow>& rows,
                                                            std::size_t deletableCount) {
    if (auto text = activityText(helper, page.activity)) return {BarStatus::Kind::activity, *text};
    if (helper.authorizationError) return {BarStatus::Kind::authorizationError, *helper.authorizationError};
    return {BarStatus::Kind::summary, selectionSummary(page.selection, rows, deletableCount)};
}

// One deletable row among those clicked is enough.
bool SnapshotsPresenter::canDeleteClicked(bool canDeleteSnapshots, const std::vector<SnapshotRow>& clicked) {
    return canDeleteSnapshots &&
           std::any_of(clicked.begin(), clicked.end(), [](const SnapshotRow& row) { return row.isDeletable(); });
}

}  // namespace app
