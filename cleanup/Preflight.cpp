/*
 * Checks whether trash targets and commands can still go ahead, without moving anything. For a
 * target, control goes from the denylist to the opened parent folder and then to checks made by
 * name inside it: kind, conditions, locks, rights, recent changes and, if asked for, the Trash
 * folder. The first problem found ends the checks. Commands are judged by denylist, tool and
 * rights instead. checkPlan and checkTargets run their whole loop as one body on the io queue, so
 * they must not be called from a body already on it.
 */
#include "cleanup/Preflight.h"

#include <algorithm>
#include <cerrno>

#include "cleanup/IoQueue.h"
#include "platform/fsops/FileOps.h"
#include "platform/fsops/FolderCalls.h"
#include "platform/trash/TrashCalls.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace cleanup {

node_model::NodeKind nodeKind(const platform::ItemStatus& status) {
    switch (status.type) {
        case platform::ItemStatus::Type::directory:
            return node_model::NodeKind::directory;
        case platform::ItemStatus::Type::regular:
            return node_model::NodeKind::file;
        case platform::ItemStatus::Type::symlink:
            return node_model::NodeKind::symlink;
        case platform::ItemStatus::Type::other:
            return node_model::NodeKind::other;
    }
    return node_model::NodeKind::other;
}

// Hands the body an open descriptor of the parent and the item's name, so checks made through them
// concern one folder even if its path is renamed meanwhile. The descriptor belongs to the local
// handle and must not be kept by the body.
std::optional<CleanupProblem> openParentFolder(std::string_view path, const FolderBody& body) {
    std::string name = support::lastPathComponent(path);
    std::string parent = support::deletingLastPathComponent(path);
    if (!path.starts_with('/') || name.empty() || name == "/" || parent == path) return CleanupProblem::protected_;
    auto folder = platform::openFolderRefusingLinks(parent);
    if (!folder) return cleanupProblemOf(folder.error());
    return body(folder->get(), name);
}

bool Preflight::conditionsHold(const TrashTarget& target, const platform::ItemStatus& status, support::Date now,
                               bool isCloudItem) {
    if (!target.conditions) return true;
    if (isCloudItem) return false;
    std::optional<std::uint64_t> size;
    if (status.type != platform::ItemStatus::Type::directory) {
        // A negative size becomes 0 before the cast, where -1 would turn into a huge number.
        // Folders pass no size, since their status does not give the size of their contents.
        size = static_cast<std::uint64_t>(std::max<std::int64_t>(status.size, 0));
    }
    return target.conditions->conditionsHold(size, status.dataless, now, status.modified());
}

std::optional<CleanupProblem> Preflight::permissionProblem(int folder, const std::string& name,
                                                           const platform::ItemStatus& status) {
    if (!platform::effectiveAccessAt(folder, ".", W_OK | X_OK, false)) return CleanupProblem::needsAdministrator;
    auto parent = platform::statusOf(folder);
    if (!parent) return CleanupProblem::failed;
    uid_t user = platform::effectiveUser();
    // In a sticky folder the check passes only for the owner of the entry or of the folder: for
    // user 1001, an entry of user 1000 in a folder of user 0 needs an administrator.
    if (parent->isSticky() && status.owner != user && parent->owner != user) return CleanupProblem::needsAdministrator;
    if (status.type != platform::ItemStatus::Type::directory) return std::nullopt;
    // Moving a directory to another parent rewrites its ".." entry, which needs write access to
    // the directory itself.
    if (!platform::effectiveAccessAt(folder, name.c_str(), W_OK, true)) return CleanupProblem::needsAdministrator;
    return std::nullopt;
}

bool Preflight::changedRecently(int folder, const std::string& name, std::int64_t childLimit, double cutoff) {
    if (childLimit <= 0) return false;
    auto opened = platform::openFolderAt(folder, name.c_str());
    if (!opened) return false;
    // Taken before the handle is moved into the visit, because the entries are examined relative
    // to this descriptor while the visit runs.
    const int entries = opened->get();
    bool changed = false;
    std::int64_t examined = 0;
    (void)platform::visitFolderNames(std::move(*opened), [&](const char* entry) {
        if (auto status = platform::statusAt(entries, entry); status && status->modified() > cutoff) {
            changed = true;
            return false;
        }
        // An entry whose status cannot be read still counts towards the limit. With a limit of 3,
        // the visit ends after the third entry.
        return ++examined < childLimit;
    });
    return changed;
}

std::optional<CleanupProblem> Preflight::checkInFolder(const TrashTarget& target, int folder, const std::string& name,
                                                       support::Date now, std::int64_t childLimit, double window) {
    auto found = platform::statusAt(folder, name.c_str());
    if (!found) return cleanupProblemOf(found.error());
    const platform::ItemStatus& status = *found;
    if (nodeKind(status) != target.kind) return CleanupProblem::changed;
    bool isCloudItem = target.conditions && platform::isUbiquitousItem(target.path);
    if (!conditionsHold(target, status, now, isCloudItem)) return CleanupProblem::noLongerMatches;
    if (status.immutable || status.appendOnly) return CleanupProblem::locked;
    if (auto problem = permissionProblem(folder, name, status)) {
        if (target.conditions && *problem == CleanupProblem::needsAdministrator) return CleanupProblem::leftForFinder;
        return problem;
    }
    double cutoff = now.unixTime() - window;
    // The bound is strict: at time 1000 with a window of 60 the cutoff is 940, so 950 is in use
    // and 940 passes.
    if (status.modified() > cutoff) return CleanupProblem::inUse;
    // A folder's own time changes when entries are added, removed or renamed, not when a file in
    // it is written, so its direct entries are looked at as well.
    if (target.kind == node_model::NodeKind::directory && changedRecently(folder, name, childLimit, cutoff)) {
        return CleanupProblem::inUse;
    }
    return std::nullopt;
}

std::optional<CleanupProblem> Preflight::checkItem(const TrashTarget& target, int folder, const std::string& name,
                                                   support::Date now) const {
    if (denylist.neverRemoves(target.logicalPath)) return CleanupProblem::protected_;
    return checkInFolder(target, folder, name, now, childLimit, recentChangeWindow);
}

std::optional<CleanupProblem> Preflight::checkTarget(const TrashTarget& target, support::Date now,
                                                     std::string* reason) const {
    if (denylist.neverRemoves(target.logicalPath)) return CleanupProblem::protected_;
    return openParentFolder(target.path, [&](int folder, const std::string& name) -> std::optional<CleanupProblem> {
        if (auto problem = checkInFolder(target, folder, name, now, childLimit, recentChangeWindow)) return problem;
        if (!checksTrashFolder) return std::nullopt;
        // Read again for the device number, as checkInFolder keeps its status to itself; an item
        // that vanished in between is reported here.
        auto status = platform::statusAt(folder, name.c_str());
        if (!status) return cleanupProblemOf(status.error());
        const std::string parent = support::deletingLastPathComponent(target.path);
        if (auto failure = platform::trashFolderProblem(static_cast<dev_t>(status->device), parent)) {
            if (reason)
                *reason = support::trFormat(
                    "CleanupEngine", "No Trash folder on its volume can take it: {0}.")(platform::describe(*failure));
            return CleanupProblem::failed;
        }
        return std::nullopt;
    });
}

bool userCanRunCommandIn(std::string_view tool, const std::string& folder) {
    // Tools that act through a service, not on the folder: flatpak asks for the rights it needs
    // itself; docker's engine does the work for whoever may use its socket.
    if (tool == "flatpak") return true;
    if (tool == "docker") {
        constexpr const char* socket = "/var/run/docker.sock";
        // Without a socket there is no right to test, so the command is let through.
        return !platform::statusFollowingLinks(socket) ||
               platform::effectiveAccessAt(platform::workingFolder, socket, W_OK, false);
    }
    // Without an absolute path to something that exists there is nothing to test, and the answer
    // is yes.
    if (folder.empty() || folder.front() != '/') return true;
    if (!platform::statusAtPath(folder)) return true;
    return platform::effectiveAccessAt(platform::workingFolder, folder.c_str(), W_OK | X_OK, true);
}

bool Preflight::userCanRunCommand(const CleanupStep& step) {
    const auto* command = std::get_if<CleanupStep::Command>(&step.action);
    const std::string tool = command && !command->argv.empty() ? command->argv.front() : std::string();
    std::string folder = step.measurePath.value_or(step.path);
    // When the measured path is missing or is not a folder, rights are tested on the folder that
    // holds the step's path.
    if (auto status = platform::statusAtPath(folder); !status || status->type != platform::ItemStatus::Type::directory)
        folder = support::deletingLastPathComponent(step.path);
    return userCanRunCommandIn(tool, folder);
}

ProblemMap Preflight::checkPlan(const std::vector<CleanupStep>& steps, const ToolLocator* tools, support::Date now,
                                ProblemReasons* reasons) const {
    return IoQueue::run([&] {
        // Problems of a command are keyed by step id, those of a target by its path.
        ProblemMap problems;
        for (const auto& step : steps) {
            if (const auto* command = std::get_if<CleanupStep::Command>(&step.action)) {
                if (denylist.neverRemoves(step.logicalPath)) {
                    problems.insert_or_assign(step.id, CleanupProblem::protected_);
                } else if (tools) {
                    std::string_view tool = command->argv.empty() ? std::string_view() : command->argv.front();
                    if (!tools->locate(tool, step.path))
                        problems.insert_or_assign(step.id, CleanupProblem::toolNotFound);
                }
                // Runs only if nothing was found yet, so an earlier problem is not replaced by
                // this one. A canRunCommand that is set takes the place of the built-in test.
                if (!problems.count(step.id) && !(canRunCommand ? canRunCommand(step) : userCanRunCommand(step)))
                    problems.insert_or_assign(step.id, CleanupProblem::needsAdministrator);
                continue;
            }
            for (const auto& target : step.targets()) {
                std::string reason;
                if (auto problem = checkTarget(target, now, &reason)) {
                    problems.insert_or_assign(target.path, *problem);
                    if (reasons && !reason.empty()) reasons->insert_or_assign(target.path, std::move(reason));
                }
            }
        }
        return problems;
    });
}

ProblemMap Preflight::checkTargets(const std::vector<TrashTarget>& targets, support::Date now,
                                   ProblemReasons* reasons) const {
    return IoQueue::run([&] {
        ProblemMap problems;
        for (const auto& target : targets) {
            std::string reason;
            if (auto problem = checkTarget(target, now, &reason)) {
                problems.insert_or_assign(target.path, *problem);
                // A reason is kept only when checkTarget wrote one, which it does for the Trash
                // folder problem alone.
                if (reasons && !reason.empty()) reasons->insert_or_assign(target.path, std::move(reason));
            }
        }
        return problems;
    });
}

}  // namespace cleanup
