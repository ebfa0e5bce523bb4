/*
 * Reads rule files and a groups file, decodes them and checks them into a catalog that doesn't
 * change afterwards. Loading runs from loadBundled through loadBundle and load to assemble, and
 * the first failure at any stage is returned instead of a partial catalog. The finished data sits
 * behind a shared pointer to const, so copies of a catalog share one set of rules and indices. The
 * look-ups return copies, with nullopt for an unknown identifier.
 */
#include "rules/RuleCatalog.h"

#include <algorithm>
#include <cstring>

#include "platform/ReadFile.h"
#include "platform/SystemError.h"
#include "rules-catalog/RulesCatalog.h"
#include "support/Unicode.h"

namespace rules {

namespace fs = std::filesystem;

namespace {

/// The most bytes one catalog file may have.
constexpr std::size_t catalogFileLimit = 64 << 20;

/// Reads a whole catalog file; a failure carries the system's message.
support::Result<std::string, RuleCatalog::LoadError> readFile(const fs::path& path) {
    auto bytes = platform::readFile(path.string(), {.limit = catalogFileLimit});
    if (!bytes)
        return support::unexpected(RuleCatalog::LoadError{
            RuleCatalog::LoadError::FileSystem{path.string() + ": " + platform::errnoText(bytes.error().code)}});
    // Moved out of the result, since a file may hold up to 64 << 20 = 67,108,864 bytes.
    return std::move(*bytes);
}

}  // namespace

std::string RuleCatalog::Error::description() const {
    // Which of the two strings is filled depends on the kind. There is no default case, so a new
    // kind needs its own sentence here or it ends in the empty text below.
    switch (kind) {
        case Case::missingResource:
            return "The rules catalog is missing " + first + ".";
        case Case::invalidRule:
            return first + " isn't a valid rule: " + second;
        case Case::duplicateRule:
            return "Two rules have the id " + first + ".";
        case Case::unknownGroup:
            return "Rule " + first + " names the unknown group " + second + ".";
    }
    return {};
}

std::string RuleCatalog::LoadError::description() const {
    if (auto error = std::get_if<Error>(&value)) return error->description();
    if (auto error = std::get_if<FileSystem>(&value)) return error->message;
    // std::get throws on any other alternative, so a type added to the variant needs its own test
    // above this line.
    return std::get<Decoding>(value).message;
}

// Even an empty catalog has a Data object, because the accessors dereference data_ without a test.
RuleCatalog::RuleCatalog() : data_(std::make_shared<const Data>()) {}

support::Result<RuleCatalog, RuleCatalog::LoadError> RuleCatalog::loadBundled() {
    return loadBundle(rules_catalog::resourceBundle());
}

// The groups file is located first, so a bundle without it is reported as such before the rule
// files are listed.
support::Result<RuleCatalog, RuleCatalog::LoadError> RuleCatalog::loadBundle(const fs::path& bundle) {
    auto groups = rules_catalog::groupsPath(bundle);
    if (!groups) return support::unexpected(LoadError{Error::missingResource("groups.json")});
    auto files = rules_catalog::ruleFilePaths(bundle);
    if (!files) return support::unexpected(LoadError{LoadError::FileSystem{files.error().message}});
    return load(*files, *groups);
}

// Stops at the first file that fails. The order of the files decides only which failure is
// reported, because assemble sorts the rules by identifier.
support::Result<RuleCatalog, RuleCatalog::LoadError> RuleCatalog::load(const std::vector<fs::path>& ruleFiles,
                                                                       const fs::path& groupsFile) {
    std::vector<Rule> rules;
    rules.reserve(ruleFiles.size());
    for (const auto& file : ruleFiles) {
        auto bytes = readFile(file);
        if (!bytes) return support::unexpected(std::move(bytes).error());
        auto rule = decodeRule(*bytes);
        if (!rule) {
            // A rule that doesn't decode is reported under its file name, as its identifier may
            // not be readable.
            return support::unexpected(LoadError{Error::invalidRule(file.filename().string(), rule.error().message)});
        }
        rules.push_back(std::move(rule).value());
    }
    auto groupBytes = readFile(groupsFile);
    if (!groupBytes) return support::unexpected(std::move(groupBytes).error());
    auto groups = decodeGroupsFile(*groupBytes);
    if (!groups) return support::unexpected(LoadError{LoadError::Decoding{groups.error().message}});
    auto catalog = assemble(std::move(rules), std::move(groups).value().groups);
    if (!catalog) return support::unexpected(LoadError{catalog.error()});
    return std::move(catalog).value();
}

support::Result<RuleCatalog, RuleCatalog::Error> RuleCatalog::assemble(std::vector<Rule> rules,
                                                                       std::vector<RuleGroup> groups) {
    // Sorting comes before indexing because rulesByID stores positions in the sorted list. Those
    // positions are also the rule indices of the matcher, where the lower one wins a tie, so the
    // outcome doesn't depend on the order of the files.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const Rule& a, const Rule& b) { return support::compareUnicode(a.id, b.id) < 0; });
    auto data = std::make_shared<Data>();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // emplace refuses a key that is already there, which is how a repeated identifier is
        // noticed.
        if (!data->rulesByID.emplace(rules[i].id, static_cast<std::int64_t>(i)).second)
            return support::unexpected(Error::duplicateRule(rules[i].id));
    }
    for (const auto& group : groups) data->groupsByID.emplace(group.id, group);
    // Runs once all groups are in the map. From here on, a rule of this catalog can rely on its
    // group being found.
    for (const auto& rule : rules) {
        if (!data->groupsByID.contains(rule.group))
            return support::unexpected(Error::unknownGroup(rule.id, rule.group));
    }
    // Both lists are moved only now, since the loops above still read them.
    data->rules = std::move(rules);
    data->groups = std::move(groups);
    RuleCatalog catalog;
    catalog.data_ = std::move(data);
    return catalog;
}

// Returns a full copy of the rule, which stays valid without the catalog but costs more than a
// look into rules().
std::optional<Rule> RuleCatalog::rule(const std::string& id) const {
    auto it = data_->rulesByID.find(id);
    if (it == data_->rulesByID.end()) return std::nullopt;
    return data_->rules[static_cast<std::size_t>(it->second)];
}

std::optional<RuleGroup> RuleCatalog::group(const std::string& id) const {
    auto it = data_->groupsByID.find(id);
    if (it == data_->groupsByID.end()) return std::nullopt;
    return it->second;
}

// The fallback serves a rule that didn't come through this catalog's assemble. It keeps the rule's
// own category.
RuleGroup RuleCatalog::groupOfRule(const Rule& rule) const {
    if (auto found = group(rule.group)) return *found;
    return RuleGroup{rule.group, rule.group, rule.category};
}

}  // namespace rules
