#include "node-model/ScanInfo.h"

#include <algorithm>
#include <limits>

#include "node-model/Hashing.h"
#include "support/EnumStrings.h"
#include "support/Precondition.h"

namespace node_model {

namespace json = support::json;

// ---- VolumeIdentity ----

void to_json(json::Json& j, const VolumeIdentity& v) {
    j = json::Json::object();
    j["deviceID"] = v.deviceID;
    j["fileSystemType"] = v.fileSystemType;
    json::putOptional(j, "volumeUUID", v.volumeUUID);
    j["isLocal"] = v.isLocal;
}

void from_json(const json::Json& j, VolumeIdentity& v) {
    v.deviceID = json::field<std::int32_t>(j, "deviceID");
    v.fileSystemType = json::field<std::string>(j, "fileSystemType");
    v.volumeUUID = json::optionalField<std::string>(j, "volumeUUID");
    v.isLocal = json::field<bool>(j, "isLocal");
}

// ---- CloneAccounting ----

std::string_view toString(CloneAccounting value) {
    switch (value) {
        case CloneAccounting::countedOnce:
            return "countedOnce";
        case CloneAccounting::countedPerPath:
            return "countedPerPath";
        case CloneAccounting::notChecked:
            return "notChecked";
    }
    return "notChecked";
}

std::optional<CloneAccounting> cloneAccountingFromString(std::string_view text) {
    return support::enumFromString<CloneAccounting>(allCloneAccountings, text);
}

void to_json(json::Json& j, CloneAccounting value) {
    j = std::string(toString(value));
}
void from_json(const json::Json& j, CloneAccounting& value) {
    auto text = json::read<std::string>(j);
    auto parsed = cloneAccountingFromString(text);
    if (!parsed) json::fail("no clone accounting is named \"" + text + "\"");
    value = *parsed;
}

// ---- ScanCounts ----

namespace {

std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    PARDLE_PRECONDITION_MSG(!__builtin_add_overflow(a, b, &sum), "a scan tally overflows");
    return sum;
}

template <class T>
T clampedSubtract(T a, T b) {
    return a > b ? static_cast<T>(a - b) : T{0};
}

}  // namespace

ScanCounts ScanCounts::adding(const ScanCounts& o) const {
    ScanCounts r;
    r.entries = checkedAdd(entries, o.entries);
    r.directories = checkedAdd(directories, o.directories);
    r.files = checkedAdd(files, o.files);
    r.symlinks = checkedAdd(symlinks, o.symlinks);
    r.others = checkedAdd(others, o.others);
    r.hardLinkDuplicates = checkedAdd(hardLinkDuplicates, o.hardLinkDuplicates);
    r.cloneDuplicates = checkedAdd(cloneDuplicates, o.cloneDuplicates);
    r.cloneBytesCountedOnce = cloneBytesCountedOnce + o.cloneBytesCountedOnce;  // bytes wrap
    return r;
}

void ScanCounts::add(const ScanCounts& other) {
    *this = adding(other);
}

ScanCounts ScanCounts::subtractingClamped(const ScanCounts& o) const {
    // A negative tally (possible only in a hand-made value) also clamps to zero.
    auto sub = [](std::int64_t a, std::int64_t b) -> std::int64_t {
        std::int64_t d = 0;
        if (__builtin_sub_overflow(a, b, &d)) return a > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
        return std::max<std::int64_t>(d, 0);
    };
    ScanCounts r;
    r.entries = sub(entries, o.entries);
    r.directories = sub(directories, o.directories);
    r.files = sub(files, o.files);
    r.symlinks = sub(symlinks, o.symlinks);
    r.others = sub(others, o.others);
    r.hardLinkDuplicates = sub(hardLinkDuplicates, o.hardLinkDuplicates);
    r.cloneDuplicates = sub(cloneDuplicates, o.cloneDuplicates);
    r.cloneBytesCountedOnce = clampedSubtract(cloneBytesCountedOnce, o.cloneBytesCountedOnce);
    return r;
}

void to_json(json::Json& j, const ScanCounts& v) {
    j = json::Json::object();
    j["entries"] = v.entries;
    j["directories"] = v.directories;
    j["files"] = v.files;
    j["symlinks"] = v.symlinks;
    j["others"] = v.others;
    j["hardLinkDuplicates"] = v.hardLinkDuplicates;
    j["cloneDuplicates"] = v.cloneDuplicates;
    j["cloneBytesCountedOnce"] = v.cloneBytesCountedOnce;
}

void from_json(const json::Json& j, ScanCounts& v) {
    v.entries = json::field<std::int64_t>(j, "entries");
    v.directories = json::field<std::int64_t>(j, "directories");
    v.files = json::field<std::int64_t>(j, "files");
    v.symlinks = json::field<std::int64_t>(j, "symlinks");
    v.others = json::field<std::int64_t>(j, "others");
    v.hardLinkDuplicates = json::field<std::int64_t>(j, "hardLinkDuplicates");
    v.cloneDuplicates = json::field<std::int64_t>(j, "cloneDuplicates");
    v.cloneBytesCountedOnce = json::field<std::uint64_t>(j, "cloneBytesCountedOnce");
}

// ---- ScanIssue ----

std::string_view toString(ScanIssue::Reason reason) {
    using R = ScanIssue::Reason;
    switch (reason) {
        case R::permissionDenied:
            return "permissionDenied";
        case R::hiddenOrRemoved:
            return "hiddenOrRemoved";
        case R::readError:
            return "readError";
        case R::needsPermission:
            return "needsPermission";
        case R::mountPoint:
            return "mountPoint";
        case R::firmlinkDuplicate:
            return "firmlinkDuplicate";
        case R::managedByMacOS:
            return "managedByMacOS";
    }
    return "readError";
}

std::optional<ScanIssue::Reason> scanIssueReasonFromString(std::string_view text) {
    return support::enumFromString<ScanIssue::Reason>(ScanIssue::allReasons, text);
}

void to_json(json::Json& j, ScanIssue::Reason value) {
    j = std::string(toString(value));
}
void from_json(const json::Json& j, ScanIssue::Reason& value) {
    auto text = json::read<std::string>(j);
    auto parsed = scanIssueReasonFromString(text);
    if (!parsed) json::fail("no issue reason is named \"" + text + "\"");
    value = *parsed;
}

void to_json(json::Json& j, const ScanIssue& v) {
    j = json::Json::object();
    j["node"] = v.node;
    j["reason"] = v.reason;
    json::putOptional(j, "errorCode", v.errorCode);
}

void from_json(const json::Json& j, ScanIssue& v) {
    v.node = json::field<NodeID>(j, "node");
    v.reason = json::field<ScanIssue::Reason>(j, "reason");
    v.errorCode = json::optionalField<std::int32_t>(j, "errorCode");
}

// ---- JournalMarker ----

void to_json(json::Json& j, const JournalMarker& v) {
    j = json::Json::object();
    j["eventID"] = v.eventID;
    json::putOptional(j, "deviceUUID", v.deviceUUID);
}

void from_json(const json::Json& j, JournalMarker& v) {
    v.eventID = json::field<std::uint64_t>(j, "eventID");
    v.deviceUUID = json::optionalField<std::string>(j, "deviceUUID");
}

// ---- ScanInfo ----

double ScanInfo::entriesPerSecond() const {
    if (!(duration > 0)) return 0;
    return static_cast<double>(counts.entries) / duration;
}

void to_json(json::Json& j, const ScanInfo& v) {
    j = json::Json::object();
    j["rootPath"] = v.rootPath;
    j["startedAt"] = json::dateValue(v.startedAt);
    j["duration"] = json::finiteValue(v.duration);
    json::putOptional(j, "volume", v.volume);
    j["tracksFreeable"] = v.tracksFreeable;
    j["cloneAccounting"] = v.cloneAccounting;
    j["counts"] = v.counts;
    json::Json issues = json::Json::array();
    for (const ScanIssue& issue : v.issues) issues.push_back(issue);
    j["issues"] = std::move(issues);
    json::putOptional(j, "journal", v.journal);
}

void from_json(const json::Json& j, ScanInfo& v) {
    v.rootPath = json::field<std::string>(j, "rootPath");
    v.startedAt = json::field<support::Date>(j, "startedAt");
    v.duration = json::field<double>(j, "duration");
    v.volume = json::optionalField<VolumeIdentity>(j, "volume");
    v.tracksFreeable = json::field<bool>(j, "tracksFreeable");
    v.cloneAccounting = json::field<CloneAccounting>(j, "cloneAccounting");
    v.counts = json::field<ScanCounts>(j, "counts");
    auto issues = j.find("issues");
    if (issues == j.end() || issues->is_null()) throw json::DecodeError("issues", "missing key");
    try {
        v.issues = json::readArray<ScanIssue>(*issues);
    } catch (const json::DecodeError& inner) {
        throw json::DecodeError("issues" + inner.path, inner.reason);
    }
    v.journal = json::optionalField<JournalMarker>(j, "journal");
}

}  // namespace node_model

using node_model::detail::hashField;

std::size_t std::hash<node_model::VolumeIdentity>::operator()(const node_model::VolumeIdentity& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.deviceID);
    hashField(seed, v.fileSystemType);
    hashField(seed, v.volumeUUID);
    hashField(seed, v.isLocal);
    return seed;
}

std::size_t std::hash<node_model::ScanCounts>::operator()(const node_model::ScanCounts& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.entries);
    hashField(seed, v.directories);
    hashField(seed, v.files);
    hashField(seed, v.symlinks);
    hashField(seed, v.others);
    hashField(seed, v.hardLinkDuplicates);
    hashField(seed, v.cloneDuplicates);
    hashField(seed, v.cloneBytesCountedOnce);
    return seed;
}

std::size_t std::hash<node_model::ScanIssue>::operator()(const node_model::ScanIssue& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.node);
    hashField(seed, v.reason);
    hashField(seed, v.errorCode);
    return seed;
}

std::size_t std::hash<node_model::JournalMarker>::operator()(const node_model::JournalMarker& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.eventID);
    hashField(seed, v.deviceUUID);
    return seed;
}

std::size_t std::hash<node_model::ScanInfo>::operator()(const node_model::ScanInfo& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.rootPath);
    hashField(seed, v.startedAt);
    hashField(seed, v.duration);
    hashField(seed, v.volume);
    hashField(seed, v.tracksFreeable);
    hashField(seed, v.cloneAccounting);
    hashField(seed, v.counts);
    hashField(seed, v.issues.size());
    for (const auto& issue : v.issues) hashField(seed, issue);
    hashField(seed, v.journal);
    return seed;
}
