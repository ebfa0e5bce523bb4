/*
 * Answers signature questions from a JSON file inside the bundle. Both queries raise the shared
 * read counter and then parse the sidecar afresh, so a rewritten file takes effect at the next
 * call. A missing file, text that does not parse and a top-level value that is not an object all
 * count as unsigned.
 */
#include "app-evidence/testing/FixtureCodeSignature.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app-evidence/AppIdentity.h"
#include "support/Json.h"

namespace app_evidence::testing {
namespace {

std::optional<support::json::Json> sidecar(const std::string& path) {
    std::ifstream stream(path + "/Contents/_CodeSignature/fixture.json", std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream text;
    text << stream.rdbuf();
    auto parsed = support::json::parse(text.str());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return *parsed;
}

}  // namespace

std::optional<SigningInformation> FixtureCodeSignature::signingInformation(const std::string& path) const {
    ++reads_;
    auto json = sidecar(path);
    if (!json) return std::nullopt;
    SigningInformation information;
    if (auto team = json->find("teamID"); team != json->end() && team->is_string())
        information.teamID = team->get<std::string>();
    if (auto groups = json->find("groups"); groups != json->end() && groups->is_array()) {
        std::vector<std::string> list;
        // One element that is not a string discards the whole list: ["a", 1] leaves
        // applicationGroups unset instead of holding "a".
        bool allStrings = true;
        for (const auto& group : *groups) {
            if (!group.is_string()) {
                allStrings = false;
                break;
            }
            list.push_back(group.get<std::string>());
        }
        if (allStrings) information.applicationGroups = std::move(list);
    }
    // Unlike the groups, entries of the wrong type are skipped one by one, and the strings keep
    // their order.
    if (auto certificates = json->find("certificates"); certificates != json->end() && certificates->is_array())
        for (const auto& summary : *certificates)
            if (summary.is_string()) information.certificateSummaries.push_back(summary.get<std::string>());
    return information;
}

bool FixtureCodeSignature::satisfies(const std::string& path, const std::string& requirement) const {
    ++reads_;
    auto json = sidecar(path);
    if (!json) return false;
    // Both flags default to false, so a sidecar of {} has readable information but satisfies no
    // requirement.
    if (json->value("valid", false) != true || json->value("developerID", false) != true) return false;
    auto team = json->find("teamID");
    if (team == json->end() || !team->is_string()) return false;
    // The requirement is compared as text with the one built from the sidecar's own team.
    return requirement == AppIdentity::developerIDRequirement(team->get<std::string>());
}

void FixtureCodeSignature::write(const std::string& bundlePath, const std::string& json) {
    // Missing parent folders are created too, so the bundle need not exist yet.
    std::filesystem::create_directories(bundlePath + "/Contents/_CodeSignature");
    std::ofstream(bundlePath + "/Contents/_CodeSignature/fixture.json", std::ios::binary | std::ios::trunc) << json;
}

}  // namespace app_evidence::testing
