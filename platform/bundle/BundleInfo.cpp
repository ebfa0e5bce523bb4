/*
 * Reads a bundle's Info.plist into a dictionary and answers typed questions about its keys.
 * Reading from a file and reading the running program's bundle both end in the same parsing step,
 * and each failure on the way leaves the dictionary empty, so callers see absent keys and no
 * error.
 */
#include "platform/bundle/BundleInfo.h"

#include <fstream>
#include <iterator>

namespace platform {

BundleInfo BundleInfo::read(const std::filesystem::path& infoPlist, std::filesystem::path bundlePath) {
    std::ifstream in(infoPlist, std::ios::binary);
    if (!in) return fromBytes({}, std::move(bundlePath));
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return fromBytes({}, std::move(bundlePath));
    return fromBytes(bytes, std::move(bundlePath));
}

BundleInfo BundleInfo::fromBytes(std::string_view bytes, std::filesystem::path bundlePath) {
    BundleInfo info;
    info.bundlePath_ = std::move(bundlePath);
    if (bytes.empty()) return info;
    auto parsed = parsePropertyList(bytes);
    if (!parsed) return info;
    // Another top-level type, such as an array, leaves the values empty. The dictionary can be
    // moved out because the parsed tree is local.
    if (auto* dictionary = std::get_if<PlistDictionary>(&parsed->value)) info.values_ = std::move(*dictionary);
    return info;
}

const BundleInfo& BundleInfo::main() {
    // Set up on the first call, once even with several threads, so later changes to the file are
    // not seen.
    static const BundleInfo info = [] {
        const auto executable = runningExecutable();
        if (!executable) return BundleInfo{};
        auto bundle = bundlePathOfExecutable(*executable);
        if (bundle.empty()) return BundleInfo{};
        return read(bundle / "Contents" / "Info.plist", bundle);
    }();
    return info;
}

const PlistValue* BundleInfo::object(std::string_view key) const {
    auto it = values_.find(key);
    // The pointer leads into this object's own values and must not outlive them.
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::string> BundleInfo::string(std::string_view key) const {
    const auto* value = object(key);
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

std::optional<std::string> BundleInfo::identifier() const {
    auto id = string("CFBundleIdentifier");
    // An empty identifier counts as none, which lets the fallback take its place.
    if (!id || id->empty()) return std::nullopt;
    return id;
}

std::string BundleInfo::identifierOrFallback() const {
    return identifier().value_or(fallbackIdentifier);
}

}  // namespace platform
