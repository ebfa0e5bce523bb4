/*
 * Turns the page's state into the texts, flags, sort orders and menu items its widgets show. The
 * functions are static and keep no state of their own: each takes the page or its rows, with the
 * size mode and the current time where they matter, and returns plain values. Row texts go through
 * the size cell's three states, and totals are added with saturation, so a huge sum sticks at the
 * maximum instead of wrapping. Both tables sort through one helper that returns row indexes and
 * leaves the rows where they are.
 */
#include "app/applications/ApplicationsPresenter.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app-evidence/LinuxApps.h"
#include "app/core/Labels.h"
#include "cleanup/run/CleanupRun.h"
#include "support/Translation.h"
#include "support/Unicode.h"
#include "uninstaller/AppDiscovery.h"
#include "uninstaller/UninstallPlanner.h"

namespace app {

namespace {

constexpr const char* emDash = "\u2014";

using cleanup::saturatingAdd;

/// -1, 0 or 1 as `a` comes before, with or after `b`.
template <class T>
int compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

/// Absent dates count as the distant past.
double dateKey(const std::optional<support::Date>& date) {
    return date ? date->sinceReferenceDate : -1e300;
}

/// The stable order of `count` rows under the descriptors, `compareColumn(column, a, b)` comparing two rows.
template <class Compare>
std::vector<std::size_t> stableOrder(std::size_t count, const std::vector<SortDescriptor>& descriptors,
                                     const Compare& compareColumn) {
    std::vector<std::size_t> order(count);
    // The order starts as 0, 1, 2 and so on, so rows that tie under every descriptor stay in list
    // order.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // The first descriptor that tells two rows apart decides, and later ones only break ties.
        // With size descending and then name ascending, sizes 5, 9, 5 and names b, c, a give the
        // order 1, 2, 0.
        for (const auto& descriptor : descriptors) {
            const int result = compareColumn(descriptor.column, a, b);
            // Descending flips the test rather than the finished order; reversing the list
            // afterwards would also reverse the tied rows.
            if (result != 0) return descriptor.ascending ? result < 0 : result > 0;
        }
        // Equal rows must answer false both ways, since `std::stable_sort` requires a strict
        // ordering.
        return false;
    });
    return order;
}

}  // namespace

// Writes the number with the digits and grouping of ICU's default locale, and falls back to plain
// decimal digits when ICU reports an error.
static std::string localizedInteger(std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once `status` holds a failure, so one check after both steps covers the
    // formatting and the conversion.
    auto text =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault()).formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(value);
    std::string result;
    text.toUTF8String(result);
    return result;
}

SizeTextPresentation SizeTextPresentation::make(std::optional<std::uint64_t> bytes, bool measuring) {
    // A known size wins even while measuring is under way, and a known 0 is shown as a size, not
    // as the dash.
    if (bytes) {
        std::string text = formatBytes(*bytes);
        return {text, text, false};
    }
    // The accessible names are spelled out separately, so a screen reader gets words in place of
    // the ellipsis or the bare dash.
    if (measuring)
        return {support::trText("Applications", "Measuring\u2026"), support::trText("Applications", "Measuring"), true};
    return {emDash, support::trText("Applications", "Not measured"), true};
}

std::optional<std::string> ApplicationsPresenter::blockedNote(std::optional<AppRow::Blocked> blocked) {
    if (!blocked) return std::nullopt;
    if (*blocked == AppRow::Blocked::thisApp)
        return support::trText("Applications", "To remove this app, quit it, then drag it to the Trash in Files.");
    return support::trText("Applications", "The system protects its own apps; they can't be removed.");
}

std::optional<ApplicationsHeaderText> ApplicationsPresenter::header(const ApplicationsPage& page,
                                                                    node_model::SizeMode mode) {
    ApplicationsHeaderText text;
    if (page.tab == ApplicationsPage::Tab::installed) {
        if (page.rows.empty()) return std::nullopt;
        // Rows without sizes add 0, so these totals cover only what has been sized so far and can
        // grow as measuring goes on.
        std::uint64_t apps = 0, files = 0;
        for (const auto& row : page.rows) {
            apps = saturatingAdd(apps, row.appSizes ? row.appSizes->value(mode) : 0);
            files = saturatingAdd(files, row.leftoverBytes(mode));
        }
        // The count picks the plural branch and replaces `#`: in English, 1 gives "1 App" and 3
        // gives "3 Apps".
        text.title = support::trFormat("Applications", "{0, plural, one {# App} other {# Apps}}")(page.rows.size());
        text.subtitle =
            support::trFormat("Applications", "{0} in the apps, and {1} in their files in the data folders.")(
                formatBytes(apps), formatBytes(files));
    } else {
        if (page.removed.empty()) return std::nullopt;
        std::uint64_t total = 0;
        for (const auto& removed : page.removed) total = saturatingAdd(total, leftoverTotal(removed, mode));
        text.title = support::trFormat("Applications",
                                       "Left Behind by {0, plural, one {# App} other {# Apps}}")(page.removed.size());
        text.subtitle = support::trFormat(
            "Applications", "{0} in files of apps that aren't on this computer any more.")(formatBytes(total));
    }
    // Both tabs reach this point, so the note depends on access alone and not on which list is
    // shown.
    text.showsAccessNote = !page.fullDiskAccess;
    return text;
}

ApplicationsContent ApplicationsPresenter::content(const ApplicationsPage& page) {
    // The loading state needs an empty installed list, whichever tab is open. A refresh with 12
    // rows already present therefore keeps the table on screen, while a first load shows the
    // search.
    if (page.phase != ApplicationsPage::Phase::loaded && page.rows.empty()) return ApplicationsContent::loading;
    if (page.tab == ApplicationsPage::Tab::removed)
        return page.removed.empty() ? ApplicationsContent::nothingLeftBehind : ApplicationsContent::removedTable;
    return page.rows.empty() ? ApplicationsContent::noApps : ApplicationsContent::installedTable;
}

ApplicationsBarState ApplicationsPresenter::bar(const ApplicationsPage& page, bool canBeginUninstall) {
    ApplicationsBarState bar;
    const bool loading = page.phase == ApplicationsPage::Phase::loading;
    // A load without rows shows no progress here, because the content area already fills the page
    // with the loading state. When loading and measuring overlap, the text speaks of the loading.
    bar.showsProgress = page.isMeasuring || (loading && !page.rows.empty());
    if (bar.showsProgress)
        bar.progressText = loading
                               ? support::trText("Applications", "Looking again\u2026")
                               : support::trText("Applications", "Measuring what the last scan didn't include\u2026");
    bar.refreshEnabled = !loading;
    if (page.tab == ApplicationsPage::Tab::removed) {
        bar.mainTitle = support::trText("Applications", "Review\u2026");
        // A selection whose application has left the list finds nothing, so a stale identifier
        // leaves the button disabled.
        bar.mainEnabled = page.selectedRemovedApp() != nullptr && canBeginUninstall;
        bar.mainHelp = support::trText("Applications",
                                       "Review what the selected app left behind before anything moves (Ctrl+Return)");
        return bar;
    }
    bar.mainTitle = support::trText("Applications", "Uninstall\u2026");
    const AppRow* selected = page.selectedRow();
    // `blocked` is tested for presence, not for its value: `Blocked::macOS` is the enumerator 0
    // and must still disable the button.
    bar.mainEnabled = selected != nullptr && !selected->blocked && canBeginUninstall;
    // Only a blocked row replaces the help text. When `canBeginUninstall` is what disables the
    // button, the usual help stays.
    const auto note = selected ? blockedNote(selected->blocked) : std::nullopt;
    bar.mainHelp =
        note ? *note
             : support::trText("Applications",
                               "Review the app and its files in the data folders before anything moves (Ctrl+Return)");
    return bar;
}

std::string ApplicationsPresenter::detailLine(const AppRow& row) {
    std::vector<std::string> parts;
    if (row.app.version) parts.push_back(support::trFormat("Applications", "Version {0}")(*row.app.version));
    // Flatpaks and AppImages name their form, whereas a bundle adds a part only when it came from
    // the App Store.
    switch (app_evidence::formOf(row.app)) {
        case app_evidence::AppForm::flatpak:
            parts.push_back(support::trText("Applications", "Flatpak"));
            break;
        case app_evidence::AppForm::appImage:
            parts.push_back(support::trText("Applications", "AppImage"));
            break;
        case app_evidence::AppForm::bundle:
            if (row.app.isFromAppStore) parts.push_back(support::trText("Applications", "App Store"));
            break;
    }
    if (row.blocked)
        parts.push_back(*row.blocked == AppRow::Blocked::thisApp
                            ? support::trText("Applications", "This app")
                            : support::trText("Applications", "Part of the system"));
    std::string line;
    // Joins from the left through a translatable pattern, so a translation can change the
    // separator: "Version 1.2", then "Version 1.2 · Flatpak", then "Version 1.2 · Flatpak · This
    // app". Without parts the line stays empty.
    for (const auto& part : parts)
        line = line.empty() ? part : support::trFormat("Applications", "{0} \u00b7 {1}")(line, part);
    return line;
}

InstalledRowText ApplicationsPresenter::installedRow(const AppRow& row, node_model::SizeMode mode, bool measuring,
                                                     support::Date now) {
    InstalledRowText text;
    // The identifier stays the raw path, because selections and menus match rows by exact
    // comparison. Only the texts for display have their UTF-8 repaired.
    text.id = row.id();
    text.name = support::repairedUTF8(row.app.name);
    text.detail = support::repairedUTF8(detailLine(row));
    text.appSize =
        SizeTextPresentation::make(row.appSizes ? std::optional(row.appSizes->value(mode)) : std::nullopt, measuring);
    if (!row.leftovers.empty()) {
        // The sum always yields a number, so this cell never reaches the measuring or dash state;
        // leftovers not yet sized count as 0 in it.
        text.libraryFiles = SizeTextPresentation::make(row.leftoverBytes(mode), false);
        text.libraryHelp = support::trFormat(
            "Applications", "{0, plural, one {# item} other {# items}} in the data folders")(row.leftovers.size());
    }
    text.lastOpenedKnown = row.lastOpened.has_value();
    text.lastOpened = row.lastOpened ? relativeDateText(*row.lastOpened, now) : emDash;
    // The visible cell falls back to a dash, so the accessible text carries words for the unknown
    // case.
    text.lastOpenedAccessible = row.lastOpened ? text.lastOpened : support::trText("Applications", "Not known");
    return text;
}

std::uint64_t ApplicationsPresenter::leftoverTotal(const uninstaller::RemovedApp& removed, node_model::SizeMode mode) {
    std::uint64_t total = 0;
    for (const auto& leftover : removed.leftovers)
        total = saturatingAdd(total, leftover.sizes ? leftover.sizes->value(mode) : 0);
    return total;
}

RemovedRowText ApplicationsPresenter::removedRow(const uninstaller::RemovedApp& removed, node_model::SizeMode mode,
                                                 support::Date now) {
    RemovedRowText text;
    text.id = removed.id;
    text.name = support::repairedUTF8(removed.name);
    // A recorded removal shows its identifier as the detail; the others were found by name, and
    // the row says so.
    text.detail = removed.isRecorded() ? support::repairedUTF8(removed.id)
                                       : support::trText("Applications", "Matched by name only");
    // As in the installed table's leftovers cell, the total is always present, so `measuring` has
    // no effect and false is passed.
    text.size = SizeTextPresentation::make(leftoverTotal(removed, mode), false);
    text.items = localizedInteger(static_cast<std::int64_t>(removed.leftovers.size()));
    text.removed =
        removed.removedAt ? relativeDateText(*removed.removedAt, now) : support::trText("Applications", "Not recorded");
    text.removedHelp =
        removed.isRecorded()
            ? support::trText("Applications", "The panel app recorded it when it was removed.")
            : support::trText(
                  "Applications",
                  "Its removal wasn't recorded: its files are named after an app that isn't on this computer.");
    return text;
}

std::vector<SortDescriptor> ApplicationsPresenter::sortedBy(std::vector<SortDescriptor> descriptors, int column,
                                                            bool ascending) {
    // Dropping the column's old key first keeps each column in the list at most once after
    // repeated clicks. The remaining keys keep their order and become tie-breakers: clicking name
    // on size, date gives name, size, date.
    std::erase_if(descriptors, [column](const SortDescriptor& d) { return d.column == column; });
    descriptors.insert(descriptors.begin(), SortDescriptor{column, ascending});
    return descriptors;
}

std::vector<std::size_t> ApplicationsPresenter::sortInstalled(const std::vector<AppRow>& rows,
                                                              node_model::SizeMode mode,
                                                              const std::vector<SortDescriptor>& descriptors) {
    std::vector<std::string> names;
    // Names are lowercased once per row, and only when some descriptor sorts by name. The
    // comparison reads `names` in the name case alone, so this condition must keep matching that
    // case, or the indexing would run past an empty list.
    if (std::any_of(descriptors.begin(), descriptors.end(), [](const auto& d) { return d.column == name; })) {
        names.reserve(rows.size());
        for (const auto& row : rows) names.push_back(support::lowercased(row.app.name));
    }
    // Each row's leftovers are summed once up front, since a sort compares the same row many
    // times.
    std::vector<std::uint64_t> files(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) files[i] = rows[i].leftoverBytes(mode);
    return stableOrder(rows.size(), descriptors, [&](int column, std::size_t a, std::size_t b) {
        switch (column) {
            case name:
                return compare(names[a], names[b]);
            case appSize:
                // An application without sizes ranks as 0 bytes, level with one whose measured
                // size is 0.
                return compare(rows[a].appSizes ? rows[a].appSizes->value(mode) : 0,
                               rows[b].appSizes ? rows[b].appSizes->value(mode) : 0);
            case libraryFiles:
                return compare(files[a], files[b]);
            case lastOpened:
                return compare(dateKey(rows[a].lastOpened), dateKey(rows[b].lastOpened));
            // An unknown column calls all rows equal, which leaves the decision to the next
            // descriptor or to the list order.
            default:
                return 0;
        }
    });
}

std::vector<std::size_t> ApplicationsPresenter::sortRemoved(const std::vector<uninstaller::RemovedApp>& removed,
                                                            const std::vector<SortDescriptor>& descriptors) {
    // Rows are compared by these precomputed keys, so names sort without regard to case and each
    // total is added up once.
    std::vector<std::string> names;
    names.reserve(removed.size());
    for (const auto& app : removed) names.push_back(support::lowercased(app.name));
    std::vector<std::uint64_t> sizes(removed.size());
    for (std::size_t i = 0; i < removed.size(); ++i)
        sizes[i] = leftoverTotal(removed[i], node_model::SizeMode::allocated);
    return stableOrder(removed.size(), descriptors, [&](int column, std::size_t a, std::size_t b) {
        switch (column) {
            case removedName:
                return compare(names[a], names[b]);
            case removedSize:
                return compare(sizes[a], sizes[b]);
            case items:
                // Compares the counts as numbers; the cell's localized text would put "10" before
                // "9".
                return compare(removed[a].leftovers.size(), removed[b].leftovers.size());
            case removedAt:
                return compare(dateKey(removed[a].removedAt), dateKey(removed[b].removedAt));
            default:
                return 0;
        }
    });
}

std::vector<ApplicationsMenuItem> ApplicationsPresenter::installedMenu(const std::vector<AppRow>& rows,
                                                                       const std::vector<std::string>& ids,
                                                                       bool canBeginUninstall) {
    std::vector<ApplicationsMenuItem> items;
    if (ids.empty()) return items;  // nothing to show on empty space
    // The uninstall item acts on the first identifier only, whereas "Show in Files" receives all
    // of them. If that row is no longer listed, the uninstall item is left out and the other one
    // remains.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const AppRow& r) { return r.id() == ids.front(); });
    if (row != rows.end())
        items.push_back({ApplicationsMenuItem::Action::uninstall,
                         support::trText("Applications", "Uninstall\u2026"),
                         !row->blocked && canBeginUninstall,
                         ids.front(),
                         {}});
    items.push_back(
        {ApplicationsMenuItem::Action::show, support::trText("Applications", "Show in Files"), true, {}, ids});
    return items;
}

std::vector<ApplicationsMenuItem> ApplicationsPresenter::removedMenu(
    const std::vector<uninstaller::RemovedApp>& removed, const std::vector<std::string>& ids, bool canBeginUninstall) {
    std::vector<ApplicationsMenuItem> items;
    if (ids.empty()) return items;
    items.push_back({ApplicationsMenuItem::Action::review,
                     support::trText("Applications", "Review\u2026"),
                     canBeginUninstall,
                     ids.front(),
                     {}});
    // Here the paths are those of the leftovers, unlike the installed menu, where the identifiers
    // themselves are paths. They follow the order of `removed`, not of `ids`, and without any path
    // the "Show in Files" item is omitted.
    std::vector<std::string> paths;
    for (const auto& app : removed)
        if (std::find(ids.begin(), ids.end(), app.id) != ids.end())
            for (const auto& leftover : app.leftovers) paths.push_back(leftover.path);
    if (!paths.empty())
        items.push_back(
            {ApplicationsMenuItem::Action::show, support::trText("Applications", "Show in Files"), true, {}, paths});
    return items;
}

std::string ApplicationsPresenter::noAppsText(bool homeSearched) {
    // The list is built from the same folder lists the uninstaller module provides, so the text
    // follows them when they change.
    std::vector<std::string> places = uninstaller::UninstallPlaces::defaultAppFolders();
    for (const auto& folder : uninstaller::AppDiscovery::flatpakAppFolders()) places.push_back(folder);
    // The user's own places first.
    std::stable_partition(places.begin(), places.end(),
                          [](const std::string& place) { return place.starts_with("~"); });
    // The list reads "a, b or c" ("a, b, c or elsewhere in your home folder").
    std::string where;
    // Builds the sentence one place at a time through translatable patterns. For a, b and c it
    // grows from "a" to "a, b" to "a, b or c". With `homeSearched` the last step stays a comma,
    // because the "or" is added after the loop and would otherwise appear twice.
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i == 0)
            where = places[i];
        else if (i + 1 == places.size() && !homeSearched)
            where = support::trFormat("Applications", "{0} or {1}")(where, places[i]);
        else
            where = support::trFormat("Applications", "{0}, {1}")(where, places[i]);
    }
    if (homeSearched) where = support::trFormat("Applications", "{0} or elsewhere in your home folder")(where);
    return support::trFormat("Applications",
                             "This page lists Flatpak apps and AppImages; programs installed from packages are "
                             "the package manager's.\nNone were found in {0}.")(where);
}

}  // namespace app
