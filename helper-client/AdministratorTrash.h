#pragma once
// The cleanup engine's way to an administrator's rights: moving one item into the user's Trash,
// putting one such item back, and erasing what the helper moved into the Trash. Every operation
// blocks its caller (run it on a worker thread) and answers a value; none throws.
//
// These types belong with the cleanup run; they stand here until the cleanup run's inputs and its
// journal records exist, which will take them over unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/CleanupProblem.h"
#include "cleanup/FileIdentity.h"
#include "helper-protocol/HelperMessages.h"
#include "support/Result.h"

namespace HelperClient {

using DezozOvi::CleanupProblem;
using DezozOvi::FileIdentity;
using DezozOvi::TrashTarget;
using HelperShared::PutBackOutcome;

/// An item now in a Trash folder, as the cleanup journal records it.
struct TrashedItem {
    std::string path;
    std::string logicalPath;
    std::string trashPath;
    std::string ruleID;
    std::uint64_t bytes = 0;
    std::uint64_t logicalBytes = 0;
    std::optional<FileIdentity> identity;
    std::optional<bool> byAdministrator;
    friend bool operator==(const TrashedItem&, const TrashedItem&) = default;
};

struct AdministratorMove {
    std::string trashPath;
    std::optional<FileIdentity> identity;
    friend bool operator==(const AdministratorMove&, const AdministratorMove&) = default;
};

struct AdministratorFailure {
    CleanupProblem problem = CleanupProblem::failed;
    std::optional<std::string> detail;
    friend bool operator==(const AdministratorFailure&, const AdministratorFailure&) = default;
};

struct AdministratorErasure {
    std::int64_t erasedCount = 0;
    std::vector<std::string> failedPaths;
    std::optional<AdministratorFailure> failure;  ///< only when the whole request failed
    friend bool operator==(const AdministratorErasure&, const AdministratorErasure&) = default;
};

class AdministratorTrash {
public:
    virtual ~AdministratorTrash() = default;
    virtual support::Result<AdministratorMove, AdministratorFailure> move(const TrashTarget& target,
                                                                          const std::string& ruleID) = 0;
    virtual PutBackOutcome putBack(const TrashedItem& item) = 0;
    virtual AdministratorErasure eraseItemsInTrash() = 0;
};

}  // namespace HelperClient
