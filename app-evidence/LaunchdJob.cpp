/*
 * Turns a launchd property list into a LaunchdJob, ties the job to an application and converts it
 * to and from JSON. Reading settles the program once, so the ownership and missing-program checks
 * look at one field whichever key it came from. Apart from the disk lookup for a missing program,
 * the checks use only the job and the application passed in.
 */
#include "app-evidence/LaunchdJob.h"

#include <cerrno>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LinuxApps.h"
#include "app-evidence/PropertyList.h"
#include "platform/fsops/FileOps.h"
#include "support/Hash.h"
#include "support/Unicode.h"

namespace app_evidence {

std::optional<LaunchdJob> LaunchdJob::initFromPlist(const std::string& path) {
    auto plist = readPropertyList(path);
    if (!plist) return std::nullopt;
    auto label = plistNonEmptyString(*plist, "Label");
    if (!label) return std::nullopt;
    LaunchdJob job;
    job.label = std::move(*label);
    std::optional<std::vector<std::string>> arguments;
    if (const PlistValue* value = plistItem(*plist, "ProgramArguments")) arguments = plistStringList(*value);
    // The value may be a list or a single string; a single string becomes a list of one.
    if (const PlistValue* value = plistItem(*plist, "AssociatedBundleIdentifiers")) {
        if (auto list = plistStringList(*value))
            job.associatedBundleIDs = std::move(*list);
        else if (value->string() != nullptr)
            job.associatedBundleIDs = {*value->string()};
    }
    // "Program" wins over the first argument. With neither, or with an empty argument list, the
    // program stays unset and the path checks below are skipped.
    if (auto program = plistString(*plist, "Program"))
        job.program = std::move(*program);
    else if (arguments && !arguments->empty())
        job.program = arguments->front();
    job.bundleProgram = plistString(*plist, "BundleProgram");
    return job;
}

// The tests go from program path to declared identifiers to label, and the first hit decides. For
// an app at "/Applications/Foo.app", the program "/Applications/Foo.app/Contents/MacOS/foo"
// matches, while "/Applications/Foo.app2/x" fails on the character after the app's path.
bool LaunchdJob::belongsTo(const AppIdentity& app) const {
    if (program && program->size() > app.path.size() + 1 && program->starts_with(app.path) &&
        (*program)[app.path.size()] == '/')
        return true;
    // An AppImage is its own program.
    if (program && !app.path.empty() && *program == app.path && formOf(app) == AppForm::appImage) return true;
    const std::string bundleID = support::lowercased(app.bundleID);
    for (const auto& associated : associatedBundleIDs)
        if (support::lowercased(associated) == bundleID) return true;
    for (const auto& identifier : app.allBundleIDs()) {
        if (identifier.empty()) continue;
        if (IdentifierMatch::isSameOrNested(label, identifier)) return true;
    }
    return false;
}

bool LaunchdJob::programIsMissing(const std::string& root) const {
    // A relative program name can't be placed below the root, so it is not reported as missing.
    if (!program || !program->starts_with("/")) return false;
    // The root "/" is not prepended, which avoids a doubled slash; with root "/mnt", "/usr/bin/x"
    // is looked up as "/mnt/usr/bin/x".
    const std::string path = root == "/" ? *program : root + *program;
    // Only a name that is not there: a file where a folder of the path belongs is something.
    auto status = platform::statusAtPath(path);
    return !status && status.error().code == ENOENT;
}

std::vector<std::string> stringArrayField(const support::json::Json& object, std::string_view key) {
    using namespace support::json;
    const Json value = field<Json>(object, key);
    try {
        return readArray<std::string>(value);
    } catch (const DecodeError& inner) {
        // The key is put in front of the inner path, so an error at "p" under
        // "associatedBundleIDs" is reported at "associatedBundleIDs.p".
        throw DecodeError(std::string(key) + (inner.path.empty() ? "" : "." + inner.path), inner.reason);
    }
}

void to_json(support::json::Json& j, const LaunchdJob& job) {
    j = support::json::Json::object();
    j["label"] = job.label;
    support::json::putOptional(j, "program", job.program);
    support::json::putOptional(j, "bundleProgram", job.bundleProgram);
    j["associatedBundleIDs"] = job.associatedBundleIDs;
}

void from_json(const support::json::Json& j, LaunchdJob& job) {
    using namespace support::json;
    job.label = field<std::string>(j, "label");
    job.program = optionalField<std::string>(j, "program");
    job.bundleProgram = optionalField<std::string>(j, "bundleProgram");
    job.associatedBundleIDs = stringArrayField(j, "associatedBundleIDs");
}

}  // namespace app_evidence

// Hashes the same four fields that the defaulted equality compares, so equal jobs hash alike; a
// new field belongs in both.
std::size_t std::hash<app_evidence::LaunchdJob>::operator()(const app_evidence::LaunchdJob& job) const noexcept {
    return support::hashValues(job.label, job.program, job.bundleProgram, job.associatedBundleIDs);
}
