/*
 * Builds the helper's settings from the application bundle around its executable and renders them
 * as one line for an administrator. Loading goes in stages: the bundle folder is opened, its
 * Info.plist must name the expected identifier, then casks and catalog are decoded from the
 * resource bundle. A stage that fails writes its reason into the configuration and returns what
 * was gathered so far, so the caller gets an object either way and has to look at `problem`. Casks
 * are the exception: when they can't be read, their field stays empty and loading goes on.
 */
#include "helper/core/HelperConfiguration.h"

#include "app-evidence/PropertyList.h"
#include "helper/core/TrustedBundle.h"
#include "rules/RuleModel.h"
#include "support/Paths.h"

namespace helper {

namespace {

using rules::RuleCatalog;

// All or nothing: one unreadable or undecodable rule file ends the load with its error, instead of
// giving a catalog that lacks a rule. A missing "rules" folder is passed over here, while
// "groups.json" is required.
support::Result<RuleCatalog, std::string> loadCatalog(const TrustedFolder& bundle) {
    std::vector<rules::Rule> loaded;
    if (bundle.contains("rules")) {
        auto folder = bundle.folder("rules");
        if (!folder) return support::unexpected(folder.error());
        auto names = folder->names();
        if (!names) return support::unexpected(names.error());
        for (const auto& name : *names) {
            // "a.json" (6 characters) is read and a bare ".json" (5) is skipped; the size test
            // also keeps the subtraction from wrapping below zero.
            if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
            auto bytes = folder->read(name);
            if (!bytes) return support::unexpected(bytes.error());
            auto rule = rules::decodeRule(*bytes);
            if (!rule)
                return support::unexpected(RuleCatalog::Error::invalidRule(name, rule.error().message).description());
            loaded.push_back(std::move(rule).value());
        }
    }
    if (!bundle.contains("groups.json"))
        return support::unexpected(RuleCatalog::Error::missingResource("groups.json").description());
    auto groupBytes = bundle.read("groups.json");
    if (!groupBytes) return support::unexpected(groupBytes.error());
    auto groups = rules::decodeGroupsFile(*groupBytes);
    if (!groups) return support::unexpected(groups.error().message);
    auto catalog = RuleCatalog::assemble(std::move(loaded), std::move(groups).value().groups);
    if (!catalog) return support::unexpected(catalog.error().description());
    return std::move(catalog).value();
}

std::optional<app_evidence::CaskData> loadCasks(const TrustedFolder& bundle) {
    auto folder = bundle.folder("casks");
    if (!folder) return std::nullopt;
    auto bytes = folder->read("casks.json");
    if (!bytes) return std::nullopt;
    auto casks = app_evidence::CaskData::decode(*bytes);
    if (!casks) return std::nullopt;
    return std::move(casks).value();
}

}  // namespace

HelperConfiguration HelperConfiguration::load(const std::string& executablePath, const std::string& ownIdentifier,
                                              const std::string& appIdentifier, const std::string& teamIdentifier) {
    (void)teamIdentifier;  // no code signatures here: trust is root's ownership of the bundle
    HelperConfiguration configuration;
    (void)ownIdentifier;
    // Set ahead of the early returns, because runHelper settles unfinished changes in this folder
    // even when the configuration has a problem.
    configuration.recordFolder = "/var/lib/" + appIdentifier;
    configuration.appIdentifier = appIdentifier;
    // "/opt/X.app/Contents/MacOS/PardleHelper" loses three components and leaves "/opt/X.app".
    const std::string appPath = support::deletingLastPathComponent(
        support::deletingLastPathComponent(support::deletingLastPathComponent(executablePath)));
    std::optional<TrustedFolder> app;
    if (support::pathExtension(appPath) == "app") {
        if (auto opened = TrustedFolder::open(appPath)) app = std::move(opened).value();
    }
    std::optional<app_evidence::PlistDictionary> info;
    if (app) {
        if (auto contents = app->folder("Contents")) {
            if (auto bytes = contents->read("Info.plist", 4u << 20)) info = app_evidence::parsePropertyList(*bytes);
        }
    }
    const auto bundleID = info ? app_evidence::plistString(*info, "CFBundleIdentifier") : std::nullopt;
    // A folder that didn't open, an unreadable Info.plist and a different identifier all end in
    // the same problem. Past this test `app` and `info` hold values, which the lines below rely
    // on.
    if (!app || !bundleID || *bundleID != appIdentifier) {
        configuration.problem = appDidNotCheckOut;
        return configuration;
    }
    configuration.version = app_evidence::plistString(*info, "CFBundleShortVersionString").value_or("");
    configuration.build = app_evidence::plistString(*info, "CFBundleVersion").value_or("");
    auto resources = app->folder("Contents/Resources/Rules_RulesCatalog.bundle");
    if (!resources) {
        configuration.catalogProblem = resources.error();
        configuration.problem = "the rules catalog: " + resources.error();
        return configuration;
    }
    // Read before the catalog, so that a catalog failure still leaves the casks in the returned
    // configuration.
    configuration.casks = loadCasks(*resources);
    auto catalog = loadCatalog(*resources);
    if (!catalog) {
        configuration.catalogProblem = catalog.error();
        configuration.problem = "the rules catalog: " + catalog.error();
        return configuration;
    }
    configuration.catalog = std::move(catalog).value();
    return configuration;
}

// For a catalog failure `problem` already has the detail joined to it and can't serve as a fixed
// text to translate, so the line is built again from `catalogProblem`. Other problems are looked
// up as they stand.
std::string HelperConfiguration::checkLine() const {
    if (problem) {
        const std::string shown = catalogProblem
                                      ? support::trFormat("PardleHelper", "the rules catalog: {0}")(*catalogProblem)
                                      : support::translated("PardleHelper", *problem);
        return support::trFormat("PardleHelper", "Not ready: {0}")(shown);
    }
    return support::trFormat("PardleHelper", "Ready: {0, plural, one {# rule} other {# rules}}, version {1}")(
        catalog ? catalog->rules().size() : 0, version);
}

}  // namespace helper
