/*
 * Turns an address the app is asked to open into a change of its state. parseAppAddress checks the
 * scheme against the bundle identifier and takes the host as the route, with an optional id from
 * the query. handleOpenURL compares the route with the names it knows and moves the model
 * accordingly; an unknown route does nothing. The leftovers route goes on to openLeftovers, which
 * shows the page first and looks up the app named by the id after the applications have been
 * loaded.
 */
#include "app/shell/UrlRoutes.h"

#include <algorithm>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsPage.h"
#include "app/map/MapToolsFeature.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace app {

namespace {

/// The text with its "%XX" escapes undone; none when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: a trailing "%4" fails, while "%41" passes and
        // gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = support::hexDigitValue(text[i + 1]), low = support::hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

/// The value of the first item named "id" of a query.
std::optional<std::string> firstID(std::string_view query) {
    // The first item named "id" settles the result, even when its value is missing or malformed:
    // "id" and "id=%4" give none, "id=" gives an empty string, and "a=1&id=x&id=y" gives x. An
    // item whose name has a malformed escape is passed over.
    while (true) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const auto equals = item.find('=');
        // Escapes are undone only after the split at '&' and '=', so an escaped "%26" stays part
        // of its item.
        const auto name = percentDecoded(item.substr(0, equals));
        if (name && *name == "id") {
            if (equals == std::string_view::npos) return std::nullopt;
            return percentDecoded(item.substr(equals + 1));
        }
        if (end == std::string_view::npos) return std::nullopt;
        query.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<AppAddress> parseAppAddress(std::string_view url, const std::optional<std::string>& bundleIdentifier) {
    const auto colon = url.find(':');
    const std::optional<std::string_view> scheme =
        colon == std::string_view::npos ? std::nullopt : std::optional<std::string_view>(url.substr(0, colon));
    // Scheme and bundle identifier must be both present or both absent; without an identifier the
    // address has to start with "//". The comparison that follows is exact, including case.
    if (scheme.has_value() != bundleIdentifier.has_value()) return std::nullopt;
    if (scheme && *scheme != *bundleIdentifier) return std::nullopt;
    std::string_view rest = colon == std::string_view::npos ? url : url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string_view host = rest.substr(0, authorityEnd);
    // The host of the authority: without the user's part and the port.
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    // A bracketed IPv6 host has colons of its own, so nothing is cut from it. Otherwise the last
    // colon starts the port: "user@settings:80" ends up as "settings".
    if (!host.starts_with('[')) {
        if (const auto port = host.rfind(':'); port != std::string_view::npos) host = host.substr(0, port);
    }
    if (host.empty()) return std::nullopt;
    AppAddress address{std::string(host), std::nullopt};
    // The query runs from the first '?' up to a '#', so "?id=a%20b#top" gives the id "a b".
    if (const auto question = url.find('?'); question != std::string_view::npos) {
        std::string_view query = url.substr(question + 1);
        query = query.substr(0, query.find('#'));
        // A '?' inside the fragment is no query.
        const auto hash = url.find('#');
        if (hash == std::string_view::npos || hash > question) address.id = firstID(query);
    }
    return address;
}

void handleOpenURL(AppModel& model, std::string_view url) {
    const auto address = parseAppAddress(url, model.environment().bundleIdentifier);
    if (!address) return;
    if (address->route == "what-changed") {
        model.setSection(SidebarItem::whatChanged);
    } else if (address->route == "system-monitor") {
        model.setSection(SidebarItem::systemMonitor);
    } else if (address->route == "leftovers") {
        openLeftovers(model, address->id);
    } else if (address->route == "update-room") {
        model.mapTools().highlightSafeToRemove();
    } else if (address->route == "settings") {
        Q_EMIT model.settingsRequested();
    }
}

void openLeftovers(AppModel& model, std::optional<std::string> identifier, std::function<void()> done) {
    model.setSection(SidebarItem::applications);
    model.applications().mutateApplicationsPage(
        [](ApplicationsPage& page) { page.tab = ApplicationsPage::Tab::removed; });
    // The look-up may run after this function has returned, so it tests a guard before touching
    // the model.
    ModelGuard<AppModel> guard(&model);
    auto lookUp = [guard, identifier = std::move(identifier), done = std::move(done)] {
        if (guard && identifier) {
            AppModel& live = *guard;
            // Case is ignored in the comparison, but the selection below receives the id as the
            // list spells it.
            const auto wanted = support::lowercased(*identifier);
            const auto& removed = live.applications().applicationsPage().removed;
            const auto match = std::find_if(removed.begin(), removed.end(), [&](const uninstaller::RemovedApp& app) {
                return support::lowercased(app.id) == wanted;
            });
            if (match != removed.end()) {
                // This is a copy because match points into the removed list of the very page that
                // the next call may change.
                const std::string id = match->id;
                live.applications().mutateApplicationsPage([&](ApplicationsPage& page) { page.removedSelection = id; });
                if (live.applications().environment().beginLeftoverReview)
                    live.applications().environment().beginLeftoverReview(live.applications(), id);
            }
        }
        // Runs even when there was no id, no match or no model left, so a caller can rely on it as
        // the end of the look-up.
        if (done) done();
    };
    // Without a loader the look-up runs at once, on the list the page already holds.
    if (const auto& load = model.applications().environment().loadApplications) {
        load(model.applications(), true, std::move(lookUp));
    } else {
        lookUp();
    }
}

}  // namespace app
