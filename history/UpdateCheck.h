#pragma once
// Whether a system update waits to be installed, and how large its download is: the recommended
// updates of the software-update preferences, and the sizes that the update tool lists with
// "--list". Both places come from the caller; where neither exists (as on this system) there is
// no waiting update.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PropertyList.h"
#include "support/Clock.h"
#include "support/Date.h"
#include "support/Json.h"

namespace history {

namespace UpdateCheck {
struct Listed;
}

struct WaitingUpdate {
    std::string productKey;
    std::string name;
    std::optional<std::string> version;
    std::optional<std::int64_t> downloadBytes;
    std::optional<support::Date> checkedAt;

    /// Twice the download, saturated; none without a download size.
    std::optional<std::int64_t> requiredBytes() const noexcept;
    /// The size of the first listed entry whose version equals the update's, or whose title
    /// contains the update's name, or that the name contains.
    static std::optional<std::int64_t> listedSize(const WaitingUpdate& update,
                                                  const std::vector<UpdateCheck::Listed>& listed);

    friend bool operator==(const WaitingUpdate&, const WaitingUpdate&) = default;
};

void to_json(support::json::Json& json, const WaitingUpdate& update);
void from_json(const support::json::Json& json, WaitingUpdate& update);

namespace UpdateCheck {

struct Listed {
    std::string title;
    std::optional<std::string> version;
    std::int64_t bytes = 0;
    friend bool operator==(const Listed&, const Listed&) = default;
};

/// The system updates the preferences file names, highest version first; empty when the file is
/// missing, not a property list, or of another shape.
std::vector<WaitingUpdate> pendingUpdates(const std::string& path);
/// One entry of "RecommendedUpdates", when it is a system update with a key and a name.
std::optional<WaitingUpdate> waitingUpdate(const platform::PlistDictionary& entry);

struct ListOptions {
    support::Clock* clock = nullptr;  ///< the deadline's clock; the system clock when none
    support::Duration deadline = std::chrono::seconds(180);
    /// After the deadline the tool is asked to end, and killed when it has not within this grace.
    std::chrono::milliseconds grace{5000};
    std::size_t outputLimit = 16 * 1024 * 1024;
};

/// The tool's output of "--list" as text (invalid UTF-8 repaired); none when it did not start,
/// did not exit with status 0, or ran past the deadline. Blocks the calling thread; the tool is
/// always reaped before it returns.
std::optional<std::string> list(const std::string& toolPath, const ListOptions& options = {});

std::vector<Listed> parseList(std::string_view text);
std::optional<Listed> parseLine(std::string_view line);
/// "5KiB", "12K", "3MB", "100": bytes (kilo and mega are 1,024 and 1,048,576); none for other
/// units, a space before the unit, or a product beyond the int64 range.
std::optional<std::int64_t> parseSize(std::string_view text);

/// Text order with digit runs compared as numbers ("26.10" after "26.9").
int compareVersions(std::string_view a, std::string_view b);

}  // namespace UpdateCheck

}  // namespace history
