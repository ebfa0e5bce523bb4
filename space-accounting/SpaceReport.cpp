#include "space-accounting/SpaceReport.h"

#include "node-model/Hashing.h"
#include "space-accounting/ByteArithmetic.h"

namespace space_accounting {

namespace json = support::json;

namespace {

template <class Error>
SpaceReportError widened(Error&& error) {
    return std::visit([](auto&& e) -> SpaceReportError { return SpaceReportError{std::forward<decltype(e)>(e)}; },
                      std::forward<Error>(error));
}

}  // namespace

std::string describe(const SpaceReportError& error) {
    return std::visit([](const auto& e) { return e.description(); }, error);
}

std::int64_t SpaceReport::purgeable() const {
    return bytes::differenceOrZero(availableForImportantUsage, availableCapacity);
}

bool volumeMatches(std::string_view volumeIdentifier, std::string_view infoIdentifier) {
    if (infoIdentifier == volumeIdentifier) return true;
    if (volumeIdentifier.empty() || !infoIdentifier.starts_with(volumeIdentifier)) return false;
    const std::string_view rest = infoIdentifier.substr(volumeIdentifier.size());
    if (rest.size() < 2 || rest[0] != 's') return false;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

support::Result<SpaceReport, SpaceReportError> SpaceReport::load(const std::string& path,
                                                                 const Environment& environment) {
    auto values = environment.resourceValues ? environment.resourceValues(path) : platform::volumeResourceValues(path);
    if (!values) return support::unexpected(SpaceReportError{std::move(values).error()});

    SpaceReport report;
    report.path = path;
    report.volumeName = values->volumeName.value_or(path);
    report.fileSystemType =
        environment.fileSystemType ? environment.fileSystemType(path) : platform::fileSystemTypeName(path);
    report.isInternal = values->isInternal.value_or(false);
    report.totalCapacity = values->totalCapacity.value_or(0);
    report.availableCapacity = values->availableCapacity.value_or(0);
    report.availableForImportantUsage = values->availableForImportantUsage.value_or(0);
    if (report.fileSystemType != "apfs") return report;

    const std::string& tool = environment.diskutilPath;
    auto infoOutput = Diskutil::run({"info", "-plist", path}, tool);
    if (!infoOutput) return support::unexpected(widened(std::move(infoOutput).error()));
    auto info = DiskutilPlist::info(*infoOutput);
    if (!info) return support::unexpected(widened(std::move(info).error()));

    auto listOutput = Diskutil::run({"apfs", "list", "-plist"}, tool);
    if (!listOutput) return support::unexpected(widened(std::move(listOutput).error()));
    auto containers = DiskutilPlist::containers(*listOutput);
    if (!containers) return support::unexpected(widened(std::move(containers).error()));

    if (info->containerReference) {
        for (const auto& candidate : *containers) {
            if (candidate.reference == *info->containerReference) {
                report.container = candidate;
                break;
            }
        }
    }
    std::optional<APFSVolume> matched;
    if (report.container) {
        for (const auto& volume : report.container->volumes) {
            if (volumeMatches(volume.deviceIdentifier, info->deviceIdentifier)) {
                matched = volume;
                break;
            }
        }
    }

    std::string snapshotDevice = info->deviceIdentifier;
    if (info->isSnapshot || (matched && matched->hasRole(APFSVolume::Role::system.value))) {
        if (report.container) {
            if (auto data = report.container->firstVolume(APFSVolume::Role::data.value)) {
                snapshotDevice = data->deviceIdentifier;
            }
        }
    } else if (matched) {
        snapshotDevice = matched->deviceIdentifier;
    }

    auto snapshotOutput = Diskutil::run({"apfs", "listSnapshots", "-plist", snapshotDevice}, tool);
    if (!snapshotOutput) {
        report.snapshotError = Diskutil::describe(snapshotOutput.error());
        return report;
    }
    auto snapshots = DiskutilPlist::snapshots(*snapshotOutput);
    if (!snapshots) {
        report.snapshotError = DiskutilPlist::describe(snapshots.error());
        return report;
    }
    report.snapshots = std::move(*snapshots);
    return report;
}

void to_json(json::Json& j, const SpaceReport& v) {
    j = json::Json::object();
    j["path"] = v.path;
    j["volumeName"] = v.volumeName;
    j["fileSystemType"] = v.fileSystemType;
    j["isInternal"] = v.isInternal;
    j["totalCapacity"] = v.totalCapacity;
    j["availableCapacity"] = v.availableCapacity;
    j["availableForImportantUsage"] = v.availableForImportantUsage;
    if (v.container) j["container"] = json::toJson(*v.container);
    json::Json snapshots = json::Json::array();
    for (const auto& snapshot : v.snapshots) snapshots.push_back(json::toJson(snapshot));
    j["snapshots"] = std::move(snapshots);
    json::putOptional(j, "snapshotError", v.snapshotError);
}

void from_json(const json::Json& j, SpaceReport& v) {
    v.path = json::field<std::string>(j, "path");
    v.volumeName = json::field<std::string>(j, "volumeName");
    v.fileSystemType = json::field<std::string>(j, "fileSystemType");
    v.isInternal = json::field<bool>(j, "isInternal");
    v.totalCapacity = json::field<std::int64_t>(j, "totalCapacity");
    v.availableCapacity = json::field<std::int64_t>(j, "availableCapacity");
    v.availableForImportantUsage = json::field<std::int64_t>(j, "availableForImportantUsage");
    v.container = json::optionalField<APFSContainer>(j, "container");
    if (!j.contains("snapshots") || j.at("snapshots").is_null()) throw json::DecodeError("snapshots", "missing key");
    try {
        v.snapshots = json::readArray<LocalSnapshot>(j.at("snapshots"));
    } catch (const json::DecodeError& e) {
        throw json::DecodeError("snapshots" + (e.path.empty() ? "" : "." + e.path), e.reason);
    }
    v.snapshotError = json::optionalField<std::string>(j, "snapshotError");
}

}  // namespace space_accounting

std::size_t std::hash<space_accounting::SpaceReport>::operator()(
    const space_accounting::SpaceReport& v) const noexcept {
    using node_model::detail::hashField;
    std::size_t seed = 0;
    hashField(seed, v.path);
    hashField(seed, v.volumeName);
    hashField(seed, v.fileSystemType);
    hashField(seed, v.isInternal);
    hashField(seed, v.totalCapacity);
    hashField(seed, v.availableCapacity);
    hashField(seed, v.availableForImportantUsage);
    hashField(seed, v.container.has_value());
    if (v.container) hashField(seed, *v.container);
    for (const auto& snapshot : v.snapshots) hashField(seed, snapshot);
    hashField(seed, v.snapshots.size());
    hashField(seed, v.snapshotError.has_value());
    if (v.snapshotError) hashField(seed, *v.snapshotError);
    return seed;
}
