/*
 * Puts two questions to the receipt tool and turns its line-based text into strings. Both queries
 * go through run, which hands back the whole captured output or nothing, and then cut that text
 * into lines and "key: value" pairs. Finding a path's owners takes one run of the tool; listing a
 * package takes two, the first to learn where its file names are rooted. The object holds only the
 * executable's path, so no call depends on an earlier one.
 */
#include "app-evidence/PackageReceipts.h"

#include "platform/ProcessLauncher.h"
#include "support/Text.h"
#include "support/Unicode.h"

namespace app_evidence {
namespace {

std::string_view trimmedBlanks(std::string_view text) {
    return support::trimmed(text, " \t");
}

// A line split once at its first ":", empty pieces dropped: exactly two pieces or nothing.
std::optional<std::pair<std::string_view, std::string_view>> splitLine(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    const std::string_view rest = line.substr(colon + 1);
    if (key.empty() || rest.empty()) return std::nullopt;
    // Emptiness is tested before trimming, so "location: " still gives a pair with an empty value,
    // while "location:" gives nothing. The key keeps its blanks, and callers trim it if they want
    // to.
    return std::make_pair(key, trimmedBlanks(rest));
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    return support::lines(text, {.breaks = support::LineBreaks::newline, .empty = support::EmptyLines::drop});
}

}  // namespace

std::optional<std::string> PackageReceipts::run(const std::vector<std::string>& arguments, std::stop_token stop) const {
    platform::ProcessRequest request;
    request.executable = executable_;
    request.arguments = arguments;
    request.inheritsEnvironment = false;
    request.environment = platform::minimalEnvironment();
    request.standardOutput = platform::OutputTarget::captured(outputLimit, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::discarded();
    auto result = platform::ProcessLauncher::run(request, std::move(stop));
    if (!result || !result->termination.succeeded()) return std::nullopt;
    // One malformed sequence rejects the whole output, so callers never parse part of an answer.
    if (!support::isValidUTF8(result->standardOutput)) return std::nullopt;
    return std::move(result->standardOutput);
}

std::optional<std::string> PackageReceipts::fieldValue(std::string_view line, std::string_view key) {
    auto pieces = splitLine(line);
    if (!pieces || pieces->first != key) return std::nullopt;
    return std::string(pieces->second);
}

bool PackageReceipts::isValidID(std::string_view identifier) {
    // A leading "-" would let the tool take the identifier for an option.
    if (identifier.empty() || identifier.size() > 255 || identifier.front() == '-') return false;
    for (char c : identifier) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-' || c == '+';
        if (!allowed) return false;
    }
    return true;
}

std::vector<std::string> PackageReceipts::packagesOwning(const std::string& path, std::stop_token stop) const {
    std::vector<std::string> packages;
    auto output = run({"--file-info", path}, std::move(stop));
    if (!output) return packages;
    for (auto line : nonEmptyLines(*output)) {
        auto pieces = splitLine(line);
        // The key is trimmed here, unlike in fieldValue, so an indented "pkgid" line counts too.
        if (!pieces || trimmedBlanks(pieces->first) != "pkgid") continue;
        if (!pieces->second.empty()) packages.emplace_back(pieces->second);
    }
    return packages;
}

std::vector<std::string> PackageReceipts::info(const std::string& packageID, std::stop_token stop) const {
    std::vector<std::string> files;
    if (!isValidID(packageID)) return files;
    // The token is copied rather than moved because the second run below needs it as well.
    auto receipt = run({"--pkg-info", packageID}, stop);
    if (!receipt) return files;
    std::optional<std::string> location, volume;
    for (auto line : nonEmptyLines(*receipt)) {
        // The first line with the key wins; later ones are ignored.
        if (!location) location = fieldValue(line, "location");
        if (!volume) volume = fieldValue(line, "volume");
    }
    // A receipt without a volume line counts as the startup volume. Another volume ends the call
    // before the second run.
    if (volume.value_or("/") != "/") return files;
    auto list = run({"--files", packageID}, stop);
    if (!list) return files;
    const std::string locationText = location.value_or("");
    // The view points into locationText, which must stay alive until prefix is built.
    // "Applications/" becomes the prefix "/Applications"; an empty location or "/" becomes an
    // empty prefix, so "usr/bin/x" is listed as "/usr/bin/x".
    std::string_view trimmed = locationText;
    while (trimmed.starts_with('/')) trimmed.remove_prefix(1);
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    const std::string prefix = trimmed.empty() ? std::string() : "/" + std::string(trimmed);
    for (auto line : nonEmptyLines(*list)) files.push_back(prefix + "/" + std::string(line));
    return files;
}

}  // namespace app_evidence
