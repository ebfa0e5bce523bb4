/*
 * Turns the output of Docker's command-line tool into usage figures and into prune commands that
 * can be offered. dockerUsage asks for the context and then for the usage, whose lines
 * DockerParser turns into categories. DockerPrunes::action joins one category with the place that
 * DockerPlace::of picks for the context, and returns the command as data without running it. Lines
 * the parser cannot read are dropped, and unreadable figures count as 0.
 */
#include "dev-data/Docker.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "dev-data/Text.h"

namespace dev_data {

using nlohmann::json;

// These texts are also the parser's vocabulary: dockerKindFromString compares them exactly with
// the "Type" field of Docker's output. Rewording one for display would make category() drop that
// kind's lines.
std::string_view toString(DockerUsage::Kind kind) {
    switch (kind) {
        case DockerUsage::Kind::images:
            return "Images";
        case DockerUsage::Kind::containers:
            return "Containers";
        case DockerUsage::Kind::volumes:
            return "Local Volumes";
        case DockerUsage::Kind::buildCache:
            return "Build Cache";
    }
    return "Images";
}

std::optional<DockerUsage::Kind> dockerKindFromString(std::string_view text) {
    for (auto kind : DockerUsage::allKinds)
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

std::optional<DockerUsage::Category> DockerUsage::category(Kind kind) const {
    for (const auto& category : categories)
        if (category.kind == kind) return category;
    return std::nullopt;
}

// OrbStack and Colima are tested before the host, so they give the same place on both hosts. The
// names "desktop-linux" and "rootless" matter only on Linux; on a Mac they fall through to Docker
// Desktop's image at the end.
DockerPlace DockerPlace::of(const std::optional<std::string>& context, const std::string& home, Host host,
                            const std::string& dataHome) {
    if (context && *context == "orbstack") {
        std::string path = home + "/Library/Group Containers/HUAQ24HBR6.dev.orbstack/data";
        return {std::string(RuleIDs::orbstackData), path, path};
    }
    if (context && *context == "colima") {
        // Colima is the one place here without a measure path.
        return {std::string(RuleIDs::colimaVirtualMachines), home + "/.colima/_lima", std::nullopt};
    }
    if (host == Host::linuxSystem) {
        if (context && *context == "desktop-linux") {
            std::string path = home + std::string(linuxDesktopImage);
            return {std::string(RuleIDs::dockerDiskImage), path, path};
        }
        if (context && *context == "rootless") {
            // With home "/home/a" and no dataHome this gives "/home/a/.local/share/docker"; with
            // dataHome "/data" it gives "/data/docker".
            std::string path = (dataHome.empty() ? home + "/.local/share" : dataHome) + std::string(rootlessDataFolder);
            return {std::string(RuleIDs::dockerRootlessData), path, path};
        }
        std::string path(engineDataFolder);
        return {std::string(RuleIDs::dockerEngineData), path, path};
    }
    std::string path = home + "/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw";
    return {std::string(RuleIDs::dockerDiskImage), path, path};
}

std::string_view toString(DockerPrune prune) {
    switch (prune) {
        case DockerPrune::buildCache:
            return "buildCache";
        case DockerPrune::stoppedContainers:
            return "stoppedContainers";
        case DockerPrune::unusedImages:
            return "unusedImages";
    }
    return "buildCache";
}

std::optional<DockerPrune> dockerPruneFromString(std::string_view text) {
    for (auto prune : allDockerPrunes)
        if (toString(prune) == text) return prune;
    return std::nullopt;
}

namespace DockerPrunes {

// Names the usage category whose reclaimable figure a prune is offered with. Volumes have no
// prune, so no command here deletes them.
DockerUsage::Kind kind(DockerPrune prune) {
    switch (prune) {
        case DockerPrune::buildCache:
            return DockerUsage::Kind::buildCache;
        case DockerPrune::stoppedContainers:
            return DockerUsage::Kind::containers;
        case DockerPrune::unusedImages:
            return DockerUsage::Kind::images;
    }
    return DockerUsage::Kind::buildCache;
}

// "--force" skips Docker's confirmation question. "--all" widens the image prune from untagged
// images to every image that no container uses.
std::vector<std::string> argv(DockerPrune prune) {
    switch (prune) {
        case DockerPrune::buildCache:
            return {"docker", "builder", "prune", "--force"};
        case DockerPrune::stoppedContainers:
            return {"docker", "container", "prune", "--force"};
        case DockerPrune::unusedImages:
            return {"docker", "image", "prune", "--all", "--force"};
    }
    return {};
}

// Pruning a container also deletes the files written inside it, whereas images and build cache can
// usually be fetched or built again.
rules::Rule::Safety safety(DockerPrune prune) {
    return prune == DockerPrune::stoppedContainers ? rules::Rule::Safety::review : rules::Rule::Safety::caveat;
}

std::optional<ToolAction> action(DockerPrune prune, const DockerUsage& usage, const std::string& home,
                                 const std::string& title, DockerPlace::Host host, const std::string& dataHome) {
    auto category = usage.category(kind(prune));
    // A reclaimable size that could not be parsed arrives here as 0 too, so it leads to no offer.
    if (!category || category->reclaimable == 0) return std::nullopt;
    auto place = DockerPlace::of(usage.context, home, host, dataHome);
    return ToolAction{argv(prune),       place.ruleID,          title,        place.path,
                      place.measurePath, category->reclaimable, safety(prune)};
}

}  // namespace DockerPrunes

namespace DockerParser {

std::int64_t integer(const json* value) {
    if (!value) return 0;
    if (value->is_string()) {
        std::int64_t number = 0;
        return text::parseInt64(value->get_ref<const std::string&>(), number) ? number : 0;
    }
    // This test must come before is_number_integer, which is true for unsigned values as well; a
    // figure above INT64_MAX would then turn negative instead of being clamped.
    if (value->is_number_unsigned()) {
        auto v = value->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double d = std::trunc(value->get<double>());
        if (std::isnan(d)) return 0;
        // As a double this constant is 2^63, the first value that no longer fits, hence ">=".
        // Converting such a value, or a NaN, to an integer would be undefined behaviour.
        if (d >= 9223372036854775807.0) return INT64_MAX;
        if (d <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<std::int64_t>(d);
    }
    return 0;
}

namespace {

/// A plain decimal number with an optional sign and decimal point ("1.2", "0", ".5", "-3", "+1").
std::optional<double> readNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // The sign is already removed, so a digit or a point must follow. Without this check
    // from_chars would also take "inf", "nan" and the second sign of "+-3".
    if (digits.empty() || !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    // The number has to fill the whole text; trailing characters make it invalid.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

// Only the first piece between spaces is read, so "1.2GB (40%)" gives 1,200,000,000 and the
// percentage is ignored. "1.2 GB" gives none, because the piece "1.2" has no unit.
std::optional<std::uint64_t> bytes(std::string_view textValue) {
    std::string_view piece;
    {
        std::size_t start = 0;
        while (start < textValue.size() && textValue[start] == ' ') ++start;
        if (start == textValue.size()) return std::nullopt;
        auto end = textValue.find(' ', start);
        piece = textValue.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    // The unit begins at the first letter.
    std::size_t unitStart = std::string_view::npos;
    for (std::size_t i = 0; i < piece.size();) {
        UChar32 c = 0;
        int32_t offset = static_cast<int32_t>(i);
        // Moves offset past one whole code point and sets c negative for malformed bytes. Those
        // are stepped over here and later make readNumber fail.
        U8_NEXT(reinterpret_cast<const uint8_t*>(piece.data()), offset, static_cast<int32_t>(piece.size()), c);
        if (c >= 0 && (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0) {
            unitStart = i;
            break;
        }
        i = static_cast<std::size_t>(offset);
    }
    if (unitStart == std::string_view::npos) return std::nullopt;
    auto number = readNumber(piece.substr(0, unitStart));
    if (!number) return std::nullopt;
    const std::string_view unit = piece.substr(unitStart);
    // Units are powers of 1000 and are compared with their case, so "gb" is as unknown as "GiB".
    static const std::pair<std::string_view, double> factors[] = {{"B", 1.0},  {"kB", 1e3},  {"KB", 1e3}, {"MB", 1e6},
                                                                  {"GB", 1e9}, {"TB", 1e12}, {"PB", 1e15}};
    std::optional<double> factor;
    for (const auto& [name, value] : factors)
        if (unit == name) factor = value;
    if (!factor) return std::nullopt;
    const double product = std::round(*number * *factor);
    // The limit is 2^64, the first value that does not fit the result type, so the cast below
    // stays in range.
    if (!std::isfinite(product) || product >= 18446744073709551616.0) return std::nullopt;
    // A negative size such as "-3MB" gives 0, not none.
    if (product <= 0) return 0;
    return static_cast<std::uint64_t>(product);
}

std::optional<DockerUsage::Category> category(std::string_view line) {
    // With exceptions switched off, malformed JSON gives a discarded value, which the next line
    // turns into none.
    json object = json::parse(line.begin(), line.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto type = object.find("Type");
    if (type == object.end() || !type->is_string()) return std::nullopt;
    auto kind = dockerKindFromString(type->get_ref<const std::string&>());
    if (!kind) return std::nullopt;
    auto field = [&](const char* key) -> const json* {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    // A missing size, one that is not text and one that bytes() rejects all become 0, so a bad
    // figure does not cost the whole category.
    auto size = [&](const char* key) -> std::uint64_t {
        const json* value = field(key);
        if (!value || !value->is_string()) return 0;
        return bytes(value->get_ref<const std::string&>()).value_or(0);
    };
    return DockerUsage::Category{*kind, integer(field("TotalCount")), integer(field("Active")), size("Size"),
                                 size("Reclaimable")};
}

std::vector<DockerUsage::Category> categories(std::string_view output) {
    std::vector<DockerUsage::Category> result;
    for (auto line : text::lines(output))
        if (auto found = category(line)) result.push_back(*found);
    return result;
}

// Searches from the bottom and stops at the first line that holds the phrase: "Total reclaimed
// space: 1.5kB" gives 1500. If the figure on that line cannot be read the result is none; earlier
// lines are not tried.
std::optional<std::uint64_t> reclaimedSpace(std::string_view output) {
    static constexpr std::string_view needle = "reclaimed space:";
    auto lines = text::lines(output);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::string_view line = text::trimmingSpaces(*it);
        std::string lowered(line);
        // Only ASCII letters are changed, one byte for one byte, so a position found in the
        // lowered copy is also right for the original line.
        for (auto& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto at = lowered.find(needle);
        if (at == std::string::npos) continue;
        return bytes(text::trimmingSpaces(line.substr(at + needle.size())));
    }
    return std::nullopt;
}

}  // namespace DockerParser

support::Result<DockerUsage, ToolQuery::Failure> dockerUsage(const ToolQuery& query, std::stop_token stop) {
    DockerUsage usage;
    if (auto context = query.run({"docker", "context", "show"}, stop))
        usage.context = std::string(text::trimmingSpacesAndLines(*context));
    auto listed = query.run({"docker", "system", "df", "--format", "json"}, stop);
    if (!listed) return support::unexpected(listed.error());
    usage.categories = DockerParser::categories(*listed);
    return usage;
}

}  // namespace dev_data
