#pragma once
// The application's address scheme: "<app id>://<route>[?query]" brings the user to a page. The
// panel agent opens these addresses (and so may anything else); the running application receives
// them from the desktop or from a later launch.
//
// | route            | effect                                                        |
// | "what-changed"   | the What Changed page                                         |
// | "system-monitor" | the System Monitor page                                       |
// | "leftovers"      | the Applications page's Removed tab; with "id", that removed  |
// |                  | application selected and the review of its leftovers opened   |
// | "update-room"    | the map with the "Safe to Remove" highlight on                |
// | "settings"       | the settings window                                           |
//
// The address is read from its raw text: the scheme must equal the application's identifier and
// the route one of the routes above, both exactly, letter case included.

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/AppModel.h"

namespace app {

/// The parts of an address that the routes read.
struct AppAddress {
    /// The host as written (percent escapes kept).
    std::string route;
    /// The first query item named exactly "id", percent-decoded; none without one, without a value
    /// or when its value holds a malformed escape.
    std::optional<std::string> id;
    friend bool operator==(const AppAddress&, const AppAddress&) = default;
};

/// The address's route and id when its scheme (the text before the first ":") is exactly the
/// identifier (both absent counts as equal) and it has a non-empty host after "//"; none otherwise.
std::optional<AppAddress> parseAppAddress(std::string_view url, const std::optional<std::string>& bundleIdentifier);

/// Acts on an address (see the table above); anything else is ignored without a message.
void handleOpenURL(AppModel& model, std::string_view url);

/// Shows the Applications page on its Removed tab and loads it again; then, with an identifier,
/// selects the first removed application whose id equals it ignoring letter case (by its own id)
/// and opens the review of its leftovers. `done` (tests) runs when the look-up has ended.
void openLeftovers(AppModel& model, std::optional<std::string> identifier, std::function<void()> done = {});

}  // namespace app
