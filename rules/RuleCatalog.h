#pragma once
// The rules catalog: every rule file and the groups file read into one validated, immutable
// value, with look-up by identifier.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "rules/RuleModel.h"
#include "support/Result.h"

namespace rules {

class RuleCatalog {
public:
    /// The catalog's own failures.
    struct Error {
        enum class Case { missingResource, invalidRule, duplicateRule, unknownGroup };
        Case kind = Case::missingResource;
        std::string first;   ///< resource name, rule file, rule id, or rule id
        std::string second;  ///< decoding reason (invalidRule) or group (unknownGroup)

        static Error missingResource(std::string name) { return {Case::missingResource, std::move(name), {}}; }
        static Error invalidRule(std::string file, std::string reason) {
            return {Case::invalidRule, std::move(file), std::move(reason)};
        }
        static Error duplicateRule(std::string id) { return {Case::duplicateRule, std::move(id), {}}; }
        static Error unknownGroup(std::string rule, std::string group) {
            return {Case::unknownGroup, std::move(rule), std::move(group)};
        }

        std::string description() const;
        friend bool operator==(const Error&, const Error&) = default;
    };

    /// Any failure of a load: the catalog's own error, or a failure of the file system or of the
    /// JSON decoder passed through with its own message.
    struct LoadError {
        struct FileSystem {
            std::string message;
            friend bool operator==(const FileSystem&, const FileSystem&) = default;
        };
        struct Decoding {
            std::string message;
            friend bool operator==(const Decoding&, const Decoding&) = default;
        };
        std::variant<Error, FileSystem, Decoding> value;

        std::string description() const;
        const Error* catalogError() const { return std::get_if<Error>(&value); }
        friend bool operator==(const LoadError&, const LoadError&) = default;
    };

    RuleCatalog();

    /// Loads the catalog of the resource bundle.
    static support::Result<RuleCatalog, LoadError> loadBundled();
    /// Loads the catalog of a given bundle folder (the privileged helper finds the bundle inside
    /// the application it serves).
    static support::Result<RuleCatalog, LoadError> loadBundle(const std::filesystem::path& bundle);
    /// Loads the given rule files, in that order, and the groups file.
    static support::Result<RuleCatalog, LoadError> load(const std::vector<std::filesystem::path>& ruleFiles,
                                                        const std::filesystem::path& groupsFile);
    /// Validates decoded rules and groups into a catalog.
    static support::Result<RuleCatalog, Error> assemble(std::vector<Rule> rules, std::vector<RuleGroup> groups);

    const std::vector<Rule>& rules() const noexcept { return data_->rules; }
    const std::vector<RuleGroup>& groups() const noexcept { return data_->groups; }
    const std::unordered_map<std::string, std::int64_t>& rulesByID() const noexcept { return data_->rulesByID; }
    const std::unordered_map<std::string, RuleGroup>& groupsByID() const noexcept { return data_->groupsByID; }

    std::optional<Rule> rule(const std::string& id) const;
    std::optional<RuleGroup> group(const std::string& id) const;
    /// The rule's group, or one made on the spot titled with the group's id.
    RuleGroup groupOfRule(const Rule& rule) const;

private:
    struct Data {
        std::vector<Rule> rules;
        std::vector<RuleGroup> groups;
        std::unordered_map<std::string, std::int64_t> rulesByID;
        std::unordered_map<std::string, RuleGroup> groupsByID;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace rules
