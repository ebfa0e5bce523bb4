#pragma once
// Moving items into the calling user's Trash as root, putting them back and erasing them.
//
// The caller's Trash is their desktop Trash, "<home>/.local/share/Trash" with its "files" and
// "info" folders, reached from the home folder without following a link; folders the helper makes
// there are checked to be exactly what it made (empty, its own, the mode it gave) and then given
// to the caller, and every existing one must be the caller's. An item goes to "files/<name>" with
// a "info/<name>.trashinfo" of the caller's, as the caller's own moves do, so the desktop lists it;
// the item keeps its owner.
//
// The caller owns that Trash and could swap names under the helper, so no object is renamed
// straight between the Trash and anywhere else: it goes first into a root-only staging folder on
// the same file system (inside the Trash folder, held open by descriptor), is recognised there by
// its identity (device, inode, kind, birth time) and owner, and only then goes on. Erasing removes
// the item inside the staging folder.
//
// Every change is announced in the journal (MovedItems) before it starts and recorded when done;
// settleIntents() finishes or undoes what a helper that died left half done, so an item is always
// in its place or in the Trash, and recorded. Answers are HelperFailure values whose detail is a
// short lower-case phrase; failed calls read "couldn't <step>: <the system's message>".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/Preflight.h"
#include "cleanup/values/FileIdentity.h"
#include "helper-protocol/HelperMessages.h"
#include "helper/core/Caller.h"
#include "helper/core/MoveValidator.h"
#include "helper/core/MovedItems.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Clock.h"
#include "support/Result.h"

namespace helper {

using helper_protocol::EraseResult;
using helper_protocol::HelperFailure;
using helper_protocol::MoveResult;

/// What an object on disk is: its identity (device, inode, kind, birth time) and its owner.
struct ObjectFacts {
    cleanup::FileIdentity identity;
    std::uint32_t owner = 0;
    std::uint64_t device = 0;  ///< the full device number

    /// The facts of `name` in the open folder (not following a link).
    static support::Result<ObjectFacts, platform::SystemError> of(int folder, const std::string& name);
    /// The facts of an open descriptor (its birth time left out).
    static support::Result<ObjectFacts, platform::SystemError> ofDescriptor(int descriptor);
};

/// Whether the object now is the recorded one: same device and inode, and the same kind, birth
/// time and owner wherever the record has them.
bool isSameObject(const ObjectFacts& now, const cleanup::FileIdentity& recorded, std::optional<std::uint32_t> owner);

/// An item accepted by a validator, to be moved with its rule and, when known, the identity it had.
struct CheckedItem {
    cleanup::TrashTarget target;
    std::string ruleID;
    std::optional<cleanup::FileIdentity> identity;
};

class PrivilegedTrash {
public:
    /// The steps at which a test may stop or disturb a change.
    using StepHook = std::function<void(std::string_view step)>;

    struct Parts {
        Caller caller;
        std::optional<MoveValidator> validator;  ///< needed by move(); put back and erase use it when present
        cleanup::Preflight preflight;
        MovedItems record;
        const support::Clock* clock = &support::SystemClock::shared();
        StepHook hook;
    };

    /// The Trash opened for one request.
    struct OpenTrash {
        platform::UniqueFd trash;
        platform::UniqueFd files;
        platform::UniqueFd info;
        platform::UniqueFd staging;
        std::uint64_t device = 0;
    };

    explicit PrivilegedTrash(Parts parts);

    const Caller& caller() const { return parts_.caller; }
    /// "<home>/.local/share/Trash"
    std::string trashFolder() const;
    /// "<home>/.local/share/Trash/files"
    std::string filesFolder() const;
    static constexpr const char* stagingName = ".helper-staging";

    support::Result<MoveResult, HelperFailure> move(const helper_protocol::MoveRequest& request) const;
    /// An item a validator accepted: the preflight without its recent-change window, the checked
    /// rule recorded and the checked identity required.
    support::Result<MoveResult, HelperFailure> moveChecked(const CheckedItem& item) const;
    support::Result<OpenTrash, HelperFailure> openTrash() const;
    support::Result<MoveResult, HelperFailure> moveIntoTrash(
        const cleanup::TrashTarget& target, const std::optional<std::string>& ruleID, int folder,
        const std::string& name, const std::optional<cleanup::FileIdentity>& expected) const;

    cleanup::PutBackOutcome putBack(const std::string& trashPath, const std::string& path) const;
    EraseResult eraseMoved() const;

    /// Removes `name` in the open folder and everything under it, never following a link, never
    /// entering another device or mount (EXDEV; a bind mount of the same file system included),
    /// never deeper than 512 levels (ELOOP); a folder that is not the one looked at when it is
    /// opened is left (EBUSY). The first failure; the rest of the tree is still attempted.
    static support::Result<void, platform::SystemError> removeTree(int folder, const std::string& name, int depth);

    /// Finishes or undoes every change the journal announced but did not record (a helper that
    /// died part-way): an item found in the staging folder goes back where it came from (or on to
    /// the Trash when its place is gone), an item found in the Trash is recorded, one found in
    /// place is left. `callerFor` gives the user of each intent. Answers how many were settled.
    static std::size_t settleIntents(const MovedItems& record,
                                     const std::function<std::optional<Caller>(std::uint32_t)>& callerFor,
                                     const support::Clock& clock);

private:
    support::Result<MoveResult, HelperFailure> moveTarget(const cleanup::TrashTarget& target, double window,
                                                          const std::optional<std::string>& ruleID,
                                                          const std::optional<cleanup::FileIdentity>& expected) const;
    void step(std::string_view name) const {
        if (parts_.hook) parts_.hook(name);
    }
    MovedItems::Entry closing(const MovedItems::Entry& entry, MovedItems::Event event) const;
    void settle(const MovedItems::Entry& intent) const;

    Parts parts_;
};

}  // namespace helper
