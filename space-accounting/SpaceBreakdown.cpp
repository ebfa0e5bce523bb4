#include "space-accounting/SpaceBreakdown.h"

#include <map>

#include "node-model/Hashing.h"
#include "space-accounting/ByteArithmetic.h"
#include "support/EnumStrings.h"

namespace space_accounting {

namespace json = support::json;
using PartKind = SpaceBreakdown::PartKind;

namespace {

PartKind classify(const APFSVolume& volume) {
    if (volume.hasRole("Data")) return PartKind::userData;
    if (volume.hasRole("VM")) return PartKind::swap;
    if (volume.hasRole("System") || volume.hasRole("Preboot") || volume.hasRole("Recovery") || volume.hasRole("Update"))
        return PartKind::macOS;
    return PartKind::otherVolumes;
}

std::vector<SpaceBreakdown::Part> containerParts(const APFSContainer& container) {
    std::map<PartKind, SpaceBreakdown::Part> byKind;
    std::int64_t inUse = 0;
    for (const auto& volume : container.volumes) {
        const PartKind kind = classify(volume);
        auto [it, inserted] = byKind.try_emplace(kind, SpaceBreakdown::Part{kind, 0, {}});
        it->second.bytes = bytes::add(it->second.bytes, volume.capacityInUse);
        it->second.volumeNames.push_back(volume.name);
        inUse = bytes::add(inUse, volume.capacityInUse);
    }
    const std::int64_t overhead = bytes::differenceOrZero(container.used(), inUse);
    byKind[PartKind::fileSystemOverhead] = SpaceBreakdown::Part{PartKind::fileSystemOverhead, overhead, {}};
    byKind[PartKind::free] = SpaceBreakdown::Part{PartKind::free, container.free, {}};
    std::vector<SpaceBreakdown::Part> parts;
    for (PartKind kind : SpaceBreakdown::allPartKinds) {
        auto it = byKind.find(kind);
        if (it != byKind.end()) parts.push_back(std::move(it->second));
    }
    return parts;
}

ScanCoverage coverage(const node_model::DiskScan& scan, std::int64_t comparedWith) {
    ScanCoverage out;
    out.scannedPath = scan.info.rootPath;
    out.foundBytes = scan.tree.count() > 0
                         ? bytes::capped(scan.tree.size(node_model::NodeID::root, node_model::SizeMode::allocated))
                         : 0;
    out.comparedWith = comparedWith;
    for (const auto& issue : scan.info.issues) {
        if (node_model::isUnreadable(issue.reason)) ++out.unreadableFolders;
    }
    return out;
}

}  // namespace

std::int64_t ScanCoverage::notSeenBytes() const {
    return bytes::differenceOrZero(comparedWith, foundBytes);
}

SpaceBreakdown::SpaceBreakdown(const SpaceReport& report, const node_model::DiskScan* scan) {
    purgeable = report.purgeable();
    snapshotCount = static_cast<std::int64_t>(report.snapshots.size());
    if (report.container) {
        capacity = report.container->capacity;
        parts = containerParts(*report.container);
        const std::int64_t base = bytes::add(bytes(PartKind::userData), bytes(PartKind::macOS));
        if (scan != nullptr && scan->info.rootPath == "/") scanCoverage = coverage(*scan, base);
    } else {
        capacity = report.totalCapacity;
        const std::int64_t used = bytes::differenceOrZero(report.totalCapacity, report.availableCapacity);
        parts.push_back(Part{PartKind::userData, used, {report.volumeName}});
        parts.push_back(Part{PartKind::free, report.availableCapacity, {}});
        if (scan != nullptr) scanCoverage = coverage(*scan, used);
    }
}

std::int64_t SpaceBreakdown::bytes(PartKind kind) const {
    for (const auto& part : parts) {
        if (part.kind == kind) return part.bytes;
    }
    return 0;
}

std::string_view toString(PartKind kind) {
    switch (kind) {
        case PartKind::userData:
            return "userData";
        case PartKind::macOS:
            return "macOS";
        case PartKind::swap:
            return "swap";
        case PartKind::otherVolumes:
            return "otherVolumes";
        case PartKind::fileSystemOverhead:
            return "fileSystemOverhead";
        case PartKind::free:
            return "free";
    }
    return "userData";
}

std::optional<PartKind> partKindFromString(std::string_view text) {
    return support::enumFromString<PartKind>(SpaceBreakdown::allPartKinds, text);
}

void to_json(json::Json& j, PartKind value) {
    j = std::string(toString(value));
}

void from_json(const json::Json& j, PartKind& value) {
    auto kind = partKindFromString(json::read<std::string>(j));
    if (!kind) json::fail("unknown part kind");
    value = *kind;
}

void to_json(json::Json& j, const SpaceBreakdown::Part& v) {
    j = json::Json::object();
    j["kind"] = std::string(toString(v.kind));
    j["bytes"] = v.bytes;
    j["volumeNames"] = v.volumeNames;
}

void from_json(const json::Json& j, SpaceBreakdown::Part& v) {
    v.kind = json::field<PartKind>(j, "kind");
    v.bytes = json::field<std::int64_t>(j, "bytes");
    if (!j.contains("volumeNames") || j.at("volumeNames").is_null())
        throw json::DecodeError("volumeNames", "missing key");
    try {
        v.volumeNames = json::readArray<std::string>(j.at("volumeNames"));
    } catch (const json::DecodeError& e) {
        throw json::DecodeError("volumeNames" + (e.path.empty() ? "" : "." + e.path), e.reason);
    }
}

void to_json(json::Json& j, const ScanCoverage& v) {
    j = json::Json::object();
    j["scannedPath"] = v.scannedPath;
    j["foundBytes"] = v.foundBytes;
    j["comparedWith"] = v.comparedWith;
    j["unreadableFolders"] = v.unreadableFolders;
}

void from_json(const json::Json& j, ScanCoverage& v) {
    v.scannedPath = json::field<std::string>(j, "scannedPath");
    v.foundBytes = json::field<std::int64_t>(j, "foundBytes");
    v.comparedWith = json::field<std::int64_t>(j, "comparedWith");
    v.unreadableFolders = json::field<std::int64_t>(j, "unreadableFolders");
}

void to_json(json::Json& j, const SpaceBreakdown& v) {
    j = json::Json::object();
    j["capacity"] = v.capacity;
    json::Json parts = json::Json::array();
    for (const auto& part : v.parts) parts.push_back(json::toJson(part));
    j["parts"] = std::move(parts);
    j["purgeable"] = v.purgeable;
    j["snapshotCount"] = v.snapshotCount;
    if (v.scanCoverage) j["scanCoverage"] = json::toJson(*v.scanCoverage);
}

void from_json(const json::Json& j, SpaceBreakdown& v) {
    v.capacity = json::field<std::int64_t>(j, "capacity");
    if (!j.contains("parts") || j.at("parts").is_null()) throw json::DecodeError("parts", "missing key");
    try {
        v.parts = json::readArray<SpaceBreakdown::Part>(j.at("parts"));
    } catch (const json::DecodeError& e) {
        throw json::DecodeError("parts" + (e.path.empty() ? "" : "." + e.path), e.reason);
    }
    v.purgeable = json::field<std::int64_t>(j, "purgeable");
    v.snapshotCount = json::field<std::int64_t>(j, "snapshotCount");
    v.scanCoverage = json::optionalField<ScanCoverage>(j, "scanCoverage");
}

}  // namespace space_accounting

using node_model::detail::hashField;

std::size_t std::hash<space_accounting::ScanCoverage>::operator()(
    const space_accounting::ScanCoverage& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.scannedPath);
    hashField(seed, v.foundBytes);
    hashField(seed, v.comparedWith);
    hashField(seed, v.unreadableFolders);
    return seed;
}

std::size_t std::hash<space_accounting::SpaceBreakdown::Part>::operator()(
    const space_accounting::SpaceBreakdown::Part& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, static_cast<int>(v.kind));
    hashField(seed, v.bytes);
    for (const auto& name : v.volumeNames) hashField(seed, name);
    hashField(seed, v.volumeNames.size());
    return seed;
}

std::size_t std::hash<space_accounting::SpaceBreakdown>::operator()(
    const space_accounting::SpaceBreakdown& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.capacity);
    for (const auto& part : v.parts) hashField(seed, part);
    hashField(seed, v.parts.size());
    hashField(seed, v.purgeable);
    hashField(seed, v.snapshotCount);
    hashField(seed, v.scanCoverage.has_value());
    if (v.scanCoverage) hashField(seed, *v.scanCoverage);
    return seed;
}
