/*
 * Reads who an application is from its place on disk: identifiers, name, version, signer, helpers
 * and launchd jobs. `read` looks at the item's kind and hands it to the AppImage, Flatpak or
 * bundle reader; the bundle reader gathers its facts from Info.plist, the code signature and the
 * folders under Contents. An item that can't be identified gives no identity, while most missing
 * details just leave their field empty. The second half turns identities into JSON and back and
 * hashes them, so a new field has to be added in each of those places too.
 */
#include "app-evidence/AppIdentity.h"

#include <array>
#include <string_view>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LaunchdJob.h"
#include "app-evidence/LinuxApps.h"
#include "app-evidence/PropertyList.h"
#include "platform/fsops/FileOps.h"
#include "support/Hash.h"
#include "support/Paths.h"

namespace app_evidence {
namespace {

// Exactly ten capital letters or digits. The identifier is later put between quotes in a
// requirement's text, where a quote of its own would end the string early.
bool isTeamIdentifier(const std::string& team) {
    if (team.size() != 10) return false;
    for (char c : team)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    // The length is compared first: for a shorter text the unsigned subtraction would wrap and
    // `substr` would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// ---- Signer ----

AppIdentity::Signer AppIdentity::Signer::fromSummary(const std::string& summary) {
    // These fixed summaries carry no developer's name, so they are settled before the name is cut
    // out below.
    if (summary.starts_with("Apple Mac OS Application Signing") ||
        summary.starts_with("Apple iPhone OS Application Signing"))
        return appStore();
    if (summary.starts_with("Software Signing") || summary.starts_with("Apple Code Signing")) return apple();
    std::string name = summary;
    // Cuts at the first ": ", so a later one stays in the name. "Developer ID Application: Some
    // Maker (West) (ABCDE12345)" becomes "Some Maker (West) (ABCDE12345)"; a summary without a
    // colon is kept whole.
    if (const auto colon = name.find(": "); colon != std::string::npos) name = name.substr(colon + 2);
    if (name.ends_with(")")) {
        // The last " (" is taken, so only the final bracket goes: the example ends as "Some Maker
        // (West)".
        if (const auto open = name.rfind(" ("); open != std::string::npos) name = name.substr(0, open);
    }
    return developer(std::move(name));
}

// ---- readers ----

std::optional<AppIdentity> AppIdentity::read(const std::string& path, bool includeSignature,
                                             const IdentitySources& sources) {
    // Tells the kinds apart by file type first: a regular file can only be an AppImage, and by its
    // name; any other non-folder is nothing.
    const auto info = platform::statusAtPath(path);
    if (!info) return std::nullopt;
    using Type = platform::ItemStatus::Type;
    if (info->type == Type::regular && isAppImageName(support::lastPathComponent(path)))
        return readAppImage(path, sources);
    if (info->type != Type::directory) return std::nullopt;
    // A folder with Contents is read as a bundle without asking whether it is a Flatpak
    // deployment.
    if (!itemExists(path + "/Contents") && isFlatpakDeploy(path)) return readFlatpak(path, sources);
    return readBundle(path, includeSignature, sources);
}

std::optional<AppIdentity> AppIdentity::readBundle(const std::string& path, bool includeSignature,
                                                   const IdentitySources& sources) {
    // The status is needed here for more than the type: its owner is compared with the user at the
    // end.
    const auto info = platform::statusAtPath(path);
    if (!info || info->type != platform::ItemStatus::Type::directory) return std::nullopt;
    const std::string contents = path + "/Contents";
    auto plist = readPropertyList(contents + "/Info.plist");
    // Info.plist and a non-empty bundle identifier are the two things a bundle can't do without;
    // everything after this point has a fallback or may stay empty.
    if (!plist) return std::nullopt;
    auto bundleID = plistNonEmptyString(*plist, "CFBundleIdentifier");
    if (!bundleID) return std::nullopt;

    AppIdentity identity;
    identity.path = path;
    identity.bundleID = std::move(*bundleID);
    if (auto name = plistNonEmptyString(*plist, "CFBundleDisplayName"))
        identity.name = std::move(*name);
    else if (auto bundleName = plistNonEmptyString(*plist, "CFBundleName"))
        identity.name = std::move(*bundleName);
    else {
        // The last resort for the name is the folder's own, without its four characters of ".app":
        // "Notes.app" gives "Notes".
        identity.name = support::lastPathComponent(path);
        if (identity.name.ends_with(".app")) identity.name.resize(identity.name.size() - 4);
    }
    // `codeSignature` must be set when the signature is asked for, as it is dereferenced
    // unchecked. Otherwise it may be missing, and team, groups and signer keep their defaults.
    if (includeSignature) {
        auto facts = readSignature(path, *sources.codeSignature);
        identity.teamID = std::move(facts.teamID);
        identity.groupIDs = std::move(facts.groupIDs);
        identity.signer = std::move(facts.signer);
    }
    // Helpers that isSameOrNested already ties to the application's own identifier are dropped, so
    // the list holds only those that bundleID wouldn't lead to.
    for (auto& helper : readHelpers(contents))
        if (!IdentifierMatch::isSameOrNested(helper, identity.bundleID))
            identity.helperBundleIDs.push_back(std::move(helper));
    identity.version = plistString(*plist, "CFBundleShortVersionString");
    identity.executableName = plistString(*plist, "CFBundleExecutable");
    identity.bundledJobs = readBundledJobs(contents);
    // The receipt's presence is enough; its content isn't read.
    identity.isFromAppStore = itemExists(contents + "/_MASReceipt");
    // The check for restricted items is optional, and without it none counts as restricted. A path
    // under /System/ is protected whatever the check says.
    const bool restricted = sources.isRestricted ? sources.isRestricted(path) : false;
    identity.isProtectedByMacOS = restricted || path.starts_with("/System/");
    // Compared with the user given in the sources, or the process's effective user when none is
    // given.
    identity.isOwnedByAnotherUser = info->owner != sources.effectiveUser.value_or(platform::effectiveUser());
    return identity;
}

// Without signing information the facts stay empty, so the caller can't tell an unsigned item from
// one whose signature couldn't be read.
AppIdentity::SignatureFacts AppIdentity::readSignature(const std::string& path, const CodeSignature& signature) {
    SignatureFacts facts;
    auto information = signature.signingInformation(path);
    if (!information) return facts;
    if (information->applicationGroups) facts.groupIDs = *information->applicationGroups;
    // Only the first certificate's summary names the signer; with no certificates there is none.
    if (!information->certificateSummaries.empty())
        facts.signer = Signer::fromSummary(information->certificateSummaries.front());
    facts.teamID = information->teamID;
    return facts;
}

// Asks for a chain that ends at Apple, a leaf certificate that has the given extension, and the
// team as its organisational unit. `team` is inserted as it is, so callers check its form first.
std::string AppIdentity::developerIDRequirement(const std::string& team) {
    return "anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.13] exists and certificate "
           "leaf[subject.OU] = \"" +
           team + "\"";
}

// A malformed team is answered with false before any requirement is built from it.
bool AppIdentity::isSignedByTeam(const std::string& path, const std::string& team, const CodeSignature& signature) {
    if (!isTeamIdentifier(team)) return false;
    return signature.satisfies(path, developerIDRequirement(team));
}

std::optional<std::string> AppIdentity::teamIdentifier(const std::string& path, const CodeSignature& signature) {
    return readSignature(path, signature).teamID;
}

// Collects the identifiers of bundles nested directly in the known folders, in the order of that
// list and then by sorted entry. Deeper levels aren't searched.
std::vector<std::string> AppIdentity::readHelpers(const std::string& contents) {
    static constexpr std::array<std::string_view, 6> folders{
        "Library/LoginItems",      "XPCServices", "PlugIns", "Helpers", "Library/LaunchServices",
        "Library/SystemExtensions"};
    static constexpr std::array<std::string_view, 4> suffixes{".app", ".appex", ".xpc", ".systemextension"};
    std::vector<std::string> result;
    for (auto folder : folders) {
        const std::string folderPath = contents + "/" + std::string(folder);
        for (const auto& entry : sortedFolderEntries(folderPath)) {
            // Entries are chosen by their suffix alone; one without a readable Info.plist or an
            // identifier is then skipped, and the rest are still read.
            bool bundleLike = false;
            for (auto suffix : suffixes) bundleLike = bundleLike || hasSuffix(entry, suffix);
            if (!bundleLike) continue;
            auto plist = readPropertyList(folderPath + "/" + entry + "/Contents/Info.plist");
            if (!plist) continue;
            auto identifier = plistNonEmptyString(*plist, "CFBundleIdentifier");
            if (!identifier) continue;
            bool known = false;
            // The same helper may lie in two folders; its first place in the order is kept. The
            // search is linear, which leaves the result in reading order.
            for (const auto& existing : result) known = known || existing == *identifier;
            if (!known) result.push_back(std::move(*identifier));
        }
    }
    return result;
}

// The folder, not the job's content, decides whether a job is a daemon. Agents come before
// daemons, and a label found in both folders gives two entries.
std::vector<AppIdentity::BundledJob> AppIdentity::readBundledJobs(const std::string& contents) {
    std::vector<BundledJob> jobs;
    const std::pair<std::string_view, bool> folders[] = {{"Library/LaunchAgents", false},
                                                         {"Library/LaunchDaemons", true}};
    for (const auto& [folder, isDaemon] : folders) {
        const std::string folderPath = contents + "/" + std::string(folder);
        for (const auto& entry : sortedFolderEntries(folderPath)) {
            if (!hasSuffix(entry, ".plist")) continue;
            // A property list that isn't a usable job is passed over without failing the whole
            // identity.
            auto job = LaunchdJob::initFromPlist(folderPath + "/" + entry);
            if (!job) continue;
            jobs.push_back(BundledJob{std::move(job->label), isDaemon});
        }
    }
    return jobs;
}

std::string AppIdentity::bundleFileName() const {
    return support::lastPathComponent(path);
}

// The application's own identifier is always first, so the list has at least one entry even
// without helpers.
std::vector<std::string> AppIdentity::allBundleIDs() const {
    std::vector<std::string> all;
    all.reserve(1 + helperBundleIDs.size());
    all.push_back(bundleID);
    all.insert(all.end(), helperBundleIDs.begin(), helperBundleIDs.end());
    return all;
}

// ---- JSON ----

void to_json(support::json::Json& j, const AppIdentity::Signer& signer) {
    using support::json::Json;
    // Written as an object whose single key names the case, with an empty object as the value for
    // the two cases that carry no data: {"appStore": {}}.
    if (const auto* developer = std::get_if<AppIdentity::Signer::Developer>(&signer.value))
        j = support::json::caseWithValue("developer", developer->name);
    else if (std::holds_alternative<AppIdentity::Signer::AppStore>(signer.value))
        j = Json{{"appStore", Json::object()}};
    else
        j = Json{{"apple", Json::object()}};
}

void from_json(const support::json::Json& j, AppIdentity::Signer& signer) {
    using namespace support::json;
    if (!j.is_object()) fail("expected an object");
    // Exactly one key is allowed, as the key is the case. The check also makes `begin` below
    // valid, which it wouldn't be for an empty object.
    if (j.size() != 1) fail(invalidNumberOfKeysMessage);
    const auto first = j.begin();
    const std::string key = first.key();
    const Json& value = first.value();
    // The developer's name is under "_0": {"developer": {"_0": "Some Maker"}}. For the other two
    // cases the value must be an object, but what it holds is ignored; an unknown key is an error.
    if (key == "developer") {
        const Json inner = value;
        signer = AppIdentity::Signer::developer(field<std::string>(inner, "_0"));
    } else if (key == "appStore") {
        if (!value.is_object()) throw DecodeError(key, "expected an object");
        signer = AppIdentity::Signer::appStore();
    } else if (key == "apple") {
        if (!value.is_object()) throw DecodeError(key, "expected an object");
        signer = AppIdentity::Signer::apple();
    } else {
        fail("unknown signer \"" + key + "\"");
    }
}

void to_json(support::json::Json& j, const AppIdentity::BundledJob& job) {
    j = support::json::Json{{"label", job.label}, {"isDaemon", job.isDaemon}};
}

void from_json(const support::json::Json& j, AppIdentity::BundledJob& job) {
    using namespace support::json;
    job.label = field<std::string>(j, "label");
    job.isDaemon = field<bool>(j, "isDaemon");
}

void to_json(support::json::Json& j, const AppIdentity& identity) {
    using support::json::Json;
    // The keys must stay the same as those from_json reads. The signer is left out when there is
    // none, and the lists are written even when empty.
    j = Json::object();
    j["path"] = identity.path;
    j["bundleID"] = identity.bundleID;
    j["name"] = identity.name;
    support::json::putOptional(j, "version", identity.version);
    support::json::putOptional(j, "executableName", identity.executableName);
    support::json::putOptional(j, "teamID", identity.teamID);
    if (identity.signer) j["signer"] = support::json::toJson(*identity.signer);
    j["groupIDs"] = identity.groupIDs;
    j["helperBundleIDs"] = identity.helperBundleIDs;
    Json jobs = Json::array();
    for (const auto& job : identity.bundledJobs) jobs.push_back(support::json::toJson(job));
    j["bundledJobs"] = std::move(jobs);
    j["isFromAppStore"] = identity.isFromAppStore;
    j["isProtectedByMacOS"] = identity.isProtectedByMacOS;
    j["isOwnedByAnotherUser"] = identity.isOwnedByAnotherUser;
}

void from_json(const support::json::Json& j, AppIdentity& identity) {
    using namespace support::json;
    // Version, executable name, team and signer may be missing; the other fields are required. The
    // fields are assigned one by one, so if a later one throws, `identity` is left partly filled.
    identity.path = field<std::string>(j, "path");
    identity.bundleID = field<std::string>(j, "bundleID");
    identity.name = field<std::string>(j, "name");
    identity.version = optionalField<std::string>(j, "version");
    identity.executableName = optionalField<std::string>(j, "executableName");
    identity.teamID = optionalField<std::string>(j, "teamID");
    identity.signer = optionalField<AppIdentity::Signer>(j, "signer");
    identity.groupIDs = stringArrayField(j, "groupIDs");
    identity.helperBundleIDs = stringArrayField(j, "helperBundleIDs");
    identity.bundledJobs = readArray<AppIdentity::BundledJob>(field<Json>(j, "bundledJobs"));
    identity.isFromAppStore = field<bool>(j, "isFromAppStore");
    identity.isProtectedByMacOS = field<bool>(j, "isProtectedByMacOS");
    identity.isOwnedByAnotherUser = field<bool>(j, "isOwnedByAnotherUser");
}

}  // namespace app_evidence

std::size_t std::hash<app_evidence::AppIdentity::Signer>::operator()(
    const app_evidence::AppIdentity::Signer& signer) const noexcept {
    // The index of the case goes into the hash with the name: the App Store and Apple cases both
    // have an empty name and would otherwise hash alike.
    const auto* developer = std::get_if<app_evidence::AppIdentity::Signer::Developer>(&signer.value);
    return support::hashValues(signer.value.index(),
                               developer ? std::string_view(developer->name) : std::string_view());
}

std::size_t std::hash<app_evidence::AppIdentity::BundledJob>::operator()(
    const app_evidence::AppIdentity::BundledJob& job) const noexcept {
    return support::hashValues(job.label, job.isDaemon);
}

std::size_t std::hash<app_evidence::AppIdentity>::operator()(const app_evidence::AppIdentity& identity) const noexcept {
    // Covers the same thirteen fields as the JSON. Identities that compare equal must hash equal,
    // so a field that equality ignores must not be added here.
    return support::hashValues(identity.path, identity.bundleID, identity.name, identity.version,
                               identity.executableName, identity.teamID, identity.signer, identity.groupIDs,
                               identity.helperBundleIDs, identity.bundledJobs, identity.isFromAppStore,
                               identity.isProtectedByMacOS, identity.isOwnedByAnotherUser);
}
