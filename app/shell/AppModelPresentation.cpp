// Presentation: the inspector's subject, the status line, the scan problem count, the name search
// (after a pause in typing, on the clock) and the breakdown tables, each stored only for the
// document it was made from.

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <exception>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsPresenter.h"
#include "app/core/NameSearch.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "support/Hash.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

// ---- text helpers ----

std::string fileURL(std::string_view pathBytes, bool isDirectory) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + pathBytes.size() + 1);
    // Read as unsigned, because a byte above 127 in a signed char would be negative and so would
    // the index made from its high four bits. The byte 0xC3 gives 12 and 3, hence "%C3".
    for (unsigned char c : pathBytes) {
        // The slash has to pass unchanged, since it separates the parts of the path. A percent
        // sign in a name is encoded like other bytes, so it can't be mistaken for the start of an
        // escape.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    if (isDirectory && (url.empty() || url.back() != '/')) url += '/';
    return url;
}

std::string scannedText(support::Date startedAt, support::Date now) {
    return support::trFormat("Shell", "Scanned {0}")(relativeDateText(startedAt, now));
}

// Takes the largest unit that fits at least once into the distance, rounds down to whole units and
// leaves the wording to ICU in the default locale. With 216000 seconds elapsed, year, month and
// week are too long, the day gives floor(2.5) = 2, and the offset -2 reads as two days ago. A
// start later than `now` gives a positive offset.
std::string relativeDateText(support::Date startedAt, support::Date now) {
    const double elapsed = now.sinceReferenceDate - startedAt.sinceReferenceDate;
    const double magnitude = std::fabs(elapsed);
    const double sign = elapsed >= 0 ? -1 : 1;  // a past date has a negative offset
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Longest first, because the loop stops at the first unit that fits; with minutes ahead,
    // longer units would never be reached. A month counts as 30 days and a year as 365, so 360
    // days are 12 months.
    static constexpr Unit units[] = {
        {365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
        {86400.0, UDAT_REL_UNIT_DAY},        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
    };
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& u : units) {
        if (magnitude >= u.seconds) {
            offset = sign * std::floor(magnitude / u.seconds);
            unit = u.unit;
            break;
        }
    }
    // Under a minute no unit has matched, and the distance is told in whole seconds.
    if (unit == UDAT_REL_UNIT_SECOND) offset = sign * std::floor(magnitude);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // With no time elapsed the sign turns the offset into minus zero, which is replaced by plain
    // zero so the formatter gets no negative sign.
    if (U_SUCCESS(status)) formatter.format(offset == 0 ? 0.0 : offset, unit, text, status);
    std::string result;
    // If ICU fails, in making the formatter or in formatting, the result is an empty string rather
    // than an exception.
    if (U_SUCCESS(status)) text.toUTF8String(result);
    return result;
}

std::string foldersChangedText(std::int64_t count) {
    //: Follows "Scanned 2 days ago" in the status line: the folders changed since that scan.
    return support::trFormat("Shell", "{0, plural, one {# folder} other {# folders}} changed since")(count);
}

// Starts from the index of the kind, so a group and a rule with the same id get different starting
// values, then mixes in the node number or the id. Kinds with neither hash to their index alone.
std::size_t InspectorSubjectHash::operator()(const InspectorSubject& subject) const noexcept {
    std::size_t hash = subject.value.index();
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, InspectorSubject::Node>)
                hash = hash * 1000003u ^ std::hash<std::uint32_t>{}(payload.node.value);
            else if constexpr (requires { payload.id; })
                hash = hash * 1000003u ^ std::hash<std::string>{}(payload.id);
        },
        subject.value);
    return hash;
}

// ---- the inspector, the status line, problems ----

std::optional<InspectorSubject> AppModel::inspectorSubject() const {
    using S = InspectorSubject;
    // The page decides which feature's selection is read; each source is then turned into the same
    // subject type. Having nothing to describe is an ordinary result here, told as no subject.
    const auto page = section();
    // Shared by the three pages that show a breakdown table. A "More" row stands for no single
    // subject, so selecting it gives none, as does having no row selected.
    auto fromBreakdown = [&](const std::optional<BreakdownRowKey>& key) -> std::optional<S> {
        if (!key) return std::nullopt;
        return std::visit(
            [](const auto& row) -> std::optional<S> {
                using T = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<T, BreakdownRowKey::Group>) return S{S::Group{row.id}};
                if constexpr (std::is_same_v<T, BreakdownRowKey::Rule>) return S{S::Rule{row.id}};
                if constexpr (std::is_same_v<T, BreakdownRowKey::Item>) return S{S::Node{row.node}};
                if constexpr (std::is_same_v<T, BreakdownRowKey::More>) return std::nullopt;
                if constexpr (std::is_same_v<T, BreakdownRowKey::Unexplained>) return S{S::Unexplained{}};
                if constexpr (std::is_same_v<T, BreakdownRowKey::Snapshots>) return S{S::Snapshots{}};
                return std::nullopt;
            },
            key->value);
    };
    try {
        // Without a page the overview's rule applies. While a scan runs there is no subject, even
        // if a document is present.
        if (!page || *page == SidebarItem::overview) {
            if (!scan_->document() || scan_->activity() == Activity::scanning) return std::nullopt;
            // The map has a subject even with nothing selected: the node it is focused on.
            return S{S::Node{mapTools_->selection().value_or(mapTools_->mapFocus())}};
        }
        switch (*page) {
            case SidebarItem::systemData:
                return fromBreakdown(hubs().systemDataSelection());
            case SidebarItem::developerData:
                return fromBreakdown(hubs().developerSelection());
            case SidebarItem::appleData:
                return fromBreakdown(hubs().appleDataSelection());
            case SidebarItem::whatChanged: {
                const auto& key = spaceHistory().historyPage().selection;
                if (!key) return std::nullopt;
                switch (key->kind) {
                    case ChangeRowKey::Kind::group:
                        return S{S::Group{key->id}};
                    case ChangeRowKey::Kind::rule:
                        return S{S::Rule{key->id}};
                    case ChangeRowKey::Kind::folder:
                        if (!scan_->document()) return std::nullopt;
                        // The row holds a path, not a node, so it is looked up in the current
                        // document's tree. A folder that the tree doesn't contain, for example one
                        // deleted before the scan, gives no subject.
                        if (auto node = scan_->document()->scan.tree.nodeAtPath(key->id)) return S{S::Node{*node}};
                        return std::nullopt;
                }
                return std::nullopt;
            }
            case SidebarItem::applications: {
                if (applications().applicationsPage().tab == ApplicationsPage::Tab::installed) {
                    // The environment's hooks may be unset, and calling an empty function would
                    // throw, so each is tested before use.
                    if (!environment().applications.selectedApplication) return std::nullopt;
                    if (auto id = environment().applications.selectedApplication(applications())) return S{S::App{*id}};
                    return std::nullopt;
                }
                if (!environment().applications.selectedRemovedApp) return std::nullopt;
                if (auto id = environment().applications.selectedRemovedApp(applications()))
                    return S{S::RemovedApp{*id}};
                return std::nullopt;
            }
            case SidebarItem::systemMonitor:
                return std::nullopt;
            case SidebarItem::snapshots:
                if (scan_->document()) return S{S::Snapshots{}};
                return std::nullopt;
            default: {
                if (!environment().hubs.selectedHubRows) return std::nullopt;
                const auto rows = environment().hubs.selectedHubRows(hubs(), *page);
                // The inspector describes one thing, so two selected rows give no subject, just
                // like none.
                if (rows.size() != 1) return std::nullopt;
                // The node wins when a row carries both a node and a rule.
                if (rows[0].node) return S{S::Node{*rows[0].node}};
                if (rows[0].ruleID) return S{S::Rule{*rows[0].ruleID}};
                return std::nullopt;
            }
        }
    } catch (const std::exception& error) {
        // A failure in reading the selection is reported and ends as no subject, so callers
        // needn't handle these exceptions.
        reportFailure(support::textKey("Shell", "Couldn't describe the selection"), error.what());
        return std::nullopt;
    }
}

// The system monitor's page has a line of its own. Elsewhere a running activity comes first, then
// the case without a document, and only an idle model with a document gets the full line of place,
// scan age and changes.
std::string AppModel::statusText() const {
    if (section() == SidebarItem::systemMonitor) {
        try {
            return environment().systemMonitorSummary ? environment().systemMonitorSummary() : std::string();
        } catch (const std::exception& error) {
            reportFailure(support::textKey("Shell", "Couldn't read the system's figures"), error.what());
            return *statusNotice();
        }
    }
    // The parts of the line, one after the other: "/srv · Scanned 2 days ago · 3 folders changed since".
    const auto joined = [](const std::string& line, const std::string& part) {
        //: Parts of a status line, one after the other.
        return support::trFormat("Shell", "{0} \u00B7 {1}")(line, part);
    };
    // A notice (a damaged last scan set aside) follows whatever the line shows until the next document.
    auto withNotice = [this, &joined](std::string line) {
        if (!statusNotice()) return line;
        // An empty line is replaced by the notice, so that no separator stands in front of it.
        return line.empty() ? *statusNotice() : joined(line, *statusNotice());
    };
    switch (scan_->activity()) {
        case Activity::loading:
            return withNotice(support::trText("Shell", "Opening the last scan\u2026"));
        case Activity::scanning:
            return withNotice(support::trText("Shell", "Scanning\u2026"));
        case Activity::analyzing:
            return withNotice(support::trText("Shell", "Sorting items into rules\u2026"));
        case Activity::idle:
            break;
    }
    // Before the first scan the line is just the volume's name, or empty when there is no meter
    // either.
    if (!scan_->document()) return withNotice(scan_->meter() ? scan_->meter()->volumeName : std::string());
    const auto& info = scan_->document()->scan.info;
    std::string place;
    // A scan of the whole disk is named by its volume. Another root is shown as its abbreviated
    // path, repaired to valid UTF-8 because file names are raw bytes and needn't be text.
    if (info.rootPath == "/")
        place = scan_->meter() ? scan_->meter()->volumeName : std::string("/");
    else
        place = support::repairedUTF8(
            scan_->document()->matcher.context().abbreviate(scan_->document()->scan.tree.path(NodeID::root)));
    std::string line = joined(place, scannedText(info.startedAt, environment().clock->now()));
    // Unknown changes are said outright, while no changes add nothing; otherwise a reader would
    // take "unknown" for "none".
    switch (scan_->changes().kind) {
        case Changes::Kind::none:
            break;
        case Changes::Kind::unknown:
            line = joined(line, support::trText("Shell", "Changes since then unknown"));
            break;
        case Changes::Kind::changed:
            line = joined(line, foldersChangedText(scan_->changes().folders));
            break;
    }
    return withNotice(std::move(line));
}

std::int64_t AppModel::scanProblemCount() const {
    return scan_->problemCount();
}

// ---- search and tables ----

std::optional<BreakdownTable> AppModel::breakdownTable(SidebarItem page) const {
    // A table counts only while its revision equals the document's. After the document moves from
    // revision 4 to 5, a table stored for 4 is treated as absent until a new one replaces it, so
    // old figures are never returned beside new data.
    auto found = scan_->tables().find(page);
    if (found == scan_->tables().end() || !scan_->document() || found->second.revision != scan_->document()->revision)
        return std::nullopt;
    return found->second;
}

}  // namespace app
