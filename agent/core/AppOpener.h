#pragma once
// Opening the main application, at a page when a URL is given: when the application already owns
// its session-bus name "<app id>", it is asked through org.freedesktop.Application (Open with the
// URL, or Activate without one); otherwise its executable in its bundle is started on its own with
// the URL, and with "-FixtureRoot" and the root under a fixture root.

#include <optional>
#include <string>
#include <string_view>

#include "agent/core/AgentPlaces.h"

namespace agent {

/// "<app id>://<route>".
std::string routeURL(std::string_view appBundleID, std::string_view route);
/// The route of an application's leftovers: "leftovers?id=" and the identifier percent-encoded
/// (RFC 3986 unreserved characters kept).
std::string leftoversRoute(const std::optional<std::string>& bundleID);
/// The object path org.freedesktop.Application uses for an identifier ("/org/pardle/Pardle").
std::string applicationObjectPath(std::string_view appBundleID);

/// Opens the application of `places` (nothing without `appURL`); failures are silent.
void openApplication(const AgentPlaces& places, const std::optional<std::string>& url);

}  // namespace agent
