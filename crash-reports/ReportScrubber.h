#pragma once
// Rewrites text that is about to leave the machine in a crash report or a usage event so that it
// carries no file paths outside the system's own folders, no file names, no user names and no
// computer or host names. The tokens put in their place are "<app>", "<path>", "<user>", "<host>"
// and "<name>".
//
// A scrubber is an immutable value: scrub and scrubValue may run on any thread at once. The four
// fixed patterns are compiled once per process; the patterns of the names are compiled once per
// scrubber (the output is the same as compiling them at every scrub).

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crash_reports {

class ReportScrubber {
public:
    /// Keeps the app path as given and both name lists without their entries of fewer than three
    /// characters (grapheme clusters); order and duplicates are kept.
    ReportScrubber(std::string appPath, std::vector<std::string> userNames, std::vector<std::string> hostNames);

    const std::string& appPath() const noexcept { return appPath_; }
    const std::vector<std::string>& userNames() const noexcept { return userNames_; }
    const std::vector<std::string>& hostNames() const noexcept { return hostNames_; }

    /// The scrubbed text (UTF-8 in and out; ill-formed bytes are repaired first).
    std::string scrub(std::string_view text) const;
    std::string scrub(const std::string& text) const { return scrub(std::string_view(text)); }
    std::string scrub(const char* text) const { return scrub(std::string_view(text)); }
    /// None for none.
    std::optional<std::string> scrub(const std::optional<std::string>& text) const;

    /// The value with every string inside it scrubbed: strings, then objects (keys kept), then
    /// arrays (order kept); anything else unchanged.
    nlohmann::json scrubValue(const nlohmann::json& value) const;

    friend bool operator==(const ReportScrubber& a, const ReportScrubber& b) {
        return a.appPath_ == b.appPath_ && a.userNames_ == b.userNames_ && a.hostNames_ == b.hostNames_;
    }

    struct NamePatterns;  // compiled whole-word patterns, longest name first

private:
    std::string appPath_;
    std::vector<std::string> userNames_;
    std::vector<std::string> hostNames_;
    std::shared_ptr<const NamePatterns> hostPatterns_;
    std::shared_ptr<const NamePatterns> userPatterns_;
};

}  // namespace crash_reports
