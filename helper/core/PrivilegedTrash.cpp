/*
 * Moves items into a caller's Trash, puts them back and erases them, working on open folder
 * descriptors. Each change takes the same route: an intent line in the journal, a rename into the
 * staging folder, a check there that it is the recorded object, then the final rename or removal
 * and an outcome line. move() and moveChecked() meet in moveTarget(); putBack() and eraseMoved()
 * start from the journal's outstanding entries. settle() looks at where the object lies now to
 * finish or undo an intent left open between two of those steps.
 */
#include "helper/core/PrivilegedTrash.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "cleanup/run/TrashMover.h"
#include "platform/files/DeviceNumbers.h"
#include "platform/files/FileCalls.h"
#include "platform/fsops/FileOps.h"
#include "platform/restore/RestoreCalls.h"
#include "platform/trash/TrashCalls.h"

namespace helper {

using cleanup::CleanupProblem;
using cleanup::FileIdentity;
using cleanup::PutBackOutcome;
using Event = MovedItems::Event;
using Entry = MovedItems::Entry;
using platform::SystemError;
using platform::UniqueFd;

namespace {

HelperFailure failed(std::string detail) {
    return HelperFailure{CleanupProblem::failed, false, std::move(detail)};
}
HelperFailure changed(std::string detail) {
    return HelperFailure{CleanupProblem::changed, false, std::move(detail)};
}
/// "couldn't <phrase>: <the system's reason>" with the problem of the system's error.
HelperFailure callFailed(std::string_view phrase, const SystemError& error) {
    return HelperFailure{cleanup::cleanupProblemOf(error), false,
                         "couldn't " + std::string(phrase) + ": " + platform::errnoText(error.code)};
}

std::string joined(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name);
}

// An item in "files" and its record in "info" are tied by name alone: "a.txt" belongs to
// "a.txt.trashinfo". Both must be made and dropped together.
std::string trashInfoName(const std::string& name) {
    return name + ".trashinfo";
}

/// Opens the folder `name` in `parent` for the caller, making it when missing. A folder the helper
/// makes must still be exactly what it made (its own, the mode given, empty) before it is given to
/// the caller; any folder used must be the caller's.
support::Result<UniqueFd, HelperFailure> openCallerFolder(int parent, const char* name, mode_t mode,
                                                          const Caller& caller, bool create) {
    auto opened = platform::openFolderAt(parent, name);
    if (!opened) {
        SystemError error = std::move(opened).error();
        if (error.code == ENOTDIR) {
            auto link = platform::statusAt(parent, name);
            if (link && link->type == platform::ItemStatus::Type::symlink)
                error.code = ELOOP;  // a link where a folder belongs
        }
        // Only a missing folder is made. Anything else in its place, such as a file, a link or a
        // folder that can't be opened, ends the request.
        if (error.code != ENOENT || !create) return support::unexpected(callFailed("open the Trash", error));
        // A folder that someone else made since the open above also ends up here as an error,
        // because this call must be the one that makes it.
        if (auto made = platform::makeFolderAt(parent, name, mode); !made)
            return support::unexpected(callFailed("make the Trash", made.error()));
        opened = platform::openFolderAt(parent, name);
        if (!opened) return support::unexpected(callFailed("open the Trash", opened.error()));
        const uid_t self = platform::effectiveUser();
        auto made = platform::statusOf(opened->get());
        // Only a folder that belongs to the helper is handed over. When the helper runs as the
        // caller itself, there is nothing to hand over and this part is skipped.
        if (made && made->owner == self && caller.uid != self) {
            // Emptiness and ownership show that it is the folder made here (a link count says
            // nothing on file systems that do not count subfolders).
            const auto names = platform::namesInFolder(opened->get());
            if (made->permissions != mode || !names || !names->empty())
                return support::unexpected(failed("the Trash changed as it was made"));
            (void)platform::changeOwner(opened->get(), caller.uid, caller.gid);
        }
        (void)platform::syncToDisk(parent);
    }
    UniqueFd folder = std::move(opened).value();
    // Read again from the descriptor after the change of owner, whose result is ignored above: had
    // it failed, the owner would be wrong here and the folder refused.
    auto status = platform::statusOf(folder.get());
    if (!status || status->type != platform::ItemStatus::Type::directory || status->owner != caller.uid)
        return support::unexpected(failed("the Trash isn't the caller's own folder"));
    return folder;
}

/// The staging folder in the open Trash: root's alone, on the Trash's device.
support::Result<UniqueFd, HelperFailure> openStaging(int trash, std::uint64_t device) {
    if (auto made = platform::makeFolderAt(trash, PrivilegedTrash::stagingName, 0700);
        !made && !made.error().alreadyExists())
        return support::unexpected(callFailed("make the Trash", made.error()));
    auto staging = platform::openFolderAt(trash, PrivilegedTrash::stagingName);
    if (!staging) return support::unexpected(callFailed("open the Trash", staging.error()));
    auto status = platform::statusOf(staging->get());
    // A folder that was already there must meet the same terms as a new one: the helper's own and
    // exactly 0700, so that no other user can alter what lies in it. It must share the device of
    // "files", because a rename can't cross devices.
    if (!status || status->owner != platform::effectiveUser() || status->permissions != 0700 ||
        status->device != device)
        return support::unexpected(failed("the Trash changed as it was made"));
    return std::move(staging).value();
}

}  // namespace

// ---- objects ----

support::Result<ObjectFacts, SystemError> ObjectFacts::of(int folder, const std::string& name) {
    // One look gives the identity and the owner together.
    auto stamp = platform::stampAt(folder, name.c_str());
    if (!stamp) return support::unexpected(std::move(stamp).error());
    ObjectFacts facts;
    facts.identity = FileIdentity::ofStamp(*stamp);
    facts.owner = stamp->owner;
    facts.device = stamp->device;
    return facts;
}

// This identity is built from device, inode and kind, with no birth time passed. isFolder()
// compares no more than device and inode, so it needs nothing else.
support::Result<ObjectFacts, SystemError> ObjectFacts::ofDescriptor(int descriptor) {
    auto stamp = platform::stampOf(descriptor);
    if (!stamp) return support::unexpected(std::move(stamp).error());
    ObjectFacts facts;
    facts.identity =
        FileIdentity(platform::deviceNumber32(stamp->device), stamp->inode, cleanup::fileKindOfType(stamp->type));
    facts.owner = stamp->owner;
    facts.device = stamp->device;
    return facts;
}

// Device and inode must always agree; kind, birth time and owner are compared only where they were
// recorded. A recorded birth time that `now` lacks counts as a difference. A new file that got the
// old inode number is thus told apart by its birth time when that was recorded.
bool isSameObject(const ObjectFacts& now, const FileIdentity& recorded, std::optional<std::uint32_t> owner) {
    if (now.identity.device != recorded.device || now.identity.inode != recorded.inode) return false;
    if (recorded.kind && now.identity.kind != recorded.kind) return false;
    if (recorded.birthTime && now.identity.birthTime != recorded.birthTime) return false;
    if (owner && now.owner != *owner) return false;
    return true;
}

namespace {

/// Whether `name` in the open folder is the recorded object now.
bool holds(int folder, const std::string& name, const FileIdentity& recorded, std::optional<std::uint32_t> owner) {
    // A look that fails, for a missing name or any other reason, counts as "not the object".
    auto now = ObjectFacts::of(folder, name);
    return now && isSameObject(*now, recorded, owner);
}

/// Whether the open folder is the recorded one (device and inode).
bool isFolder(int descriptor, const FileIdentity& recorded) {
    auto now = ObjectFacts::ofDescriptor(descriptor);
    return now && now->identity.device == recorded.device && now->identity.inode == recorded.inode;
}

}  // namespace

// ---- the Trash ----

PrivilegedTrash::PrivilegedTrash(Parts parts) : parts_(std::move(parts)) {}

std::string PrivilegedTrash::trashFolder() const {
    return parts_.caller.home + "/.local/share/Trash";
}

std::string PrivilegedTrash::filesFolder() const {
    return trashFolder() + "/files";
}

// Opens the chain from the home folder down, each folder relative to the descriptor of the one
// above, so that a path swapped meanwhile can't lead elsewhere. Missing folders are made on the
// way, and every one in the chain must belong to the caller. The first failure ends it, and the
// descriptors opened so far close themselves.
support::Result<PrivilegedTrash::OpenTrash, HelperFailure> PrivilegedTrash::openTrash() const {
    const Caller& caller = parts_.caller;
    auto opened = platform::openFolderRefusingLinks(caller.home);
    if (!opened) return support::unexpected(callFailed("open the home folder", opened.error()));
    const UniqueFd home = std::move(*opened);
    // The home folder is the anchor for all that follows and is not made when missing, so its
    // owner is checked on its own here.
    if (auto status = platform::statusOf(home.get()); !status || status->owner != caller.uid)
        return support::unexpected(failed("the home folder isn't the caller's"));
    auto local = openCallerFolder(home.get(), ".local", 0755, caller, true);
    if (!local) return support::unexpected(local.error());
    auto share = openCallerFolder(local->get(), "share", 0755, caller, true);
    if (!share) return support::unexpected(share.error());
    auto trash = openCallerFolder(share->get(), "Trash", 0700, caller, true);
    if (!trash) return support::unexpected(trash.error());
    auto files = openCallerFolder(trash->get(), "files", 0700, caller, true);
    if (!files) return support::unexpected(files.error());
    auto info = openCallerFolder(trash->get(), "info", 0700, caller, true);
    if (!info) return support::unexpected(info.error());
    auto status = platform::statusOf(files->get());
    if (!status) return support::unexpected(callFailed("look at the Trash", status.error()));
    // Compared with the device of "files", not of the Trash folder, since "files" is where staged
    // items are renamed to and from.
    auto staging = openStaging(trash->get(), status->device);
    if (!staging) return support::unexpected(staging.error());
    OpenTrash open;
    open.device = status->device;
    open.trash = std::move(trash).value();
    open.files = std::move(files).value();
    open.info = std::move(info).value();
    open.staging = std::move(staging).value();
    return open;
}

// Copies the entry and changes only its event and date. The user and Trash path stay as they were,
// and by these two MovedItems pairs an outcome with its intent or its "moved" line.
Entry PrivilegedTrash::closing(const Entry& entry, Event event) const {
    Entry closed = entry;
    closed.event = event;
    closed.date = parts_.clock->now();
    return closed;
}

// ---- moving ----

support::Result<MoveResult, HelperFailure> PrivilegedTrash::move(const helper_protocol::MoveRequest& request) const {
    // The validator is optional. Without one a request can't be judged, so it is refused; the
    // objects made in settleIntents() have none.
    if (!parts_.validator) return support::unexpected(failed("no catalog"));
    auto target = parts_.validator->check(request);
    if (!target) return support::unexpected(target.error());
    return moveTarget(*target, parts_.preflight.recentChangeWindow, request.ruleID, std::nullopt);
}

// Doesn't ask the validator. It sets the recent-change window to 0 and passes the item's identity
// along, which moveIntoTrash() compares with what lies at the path now.
support::Result<MoveResult, HelperFailure> PrivilegedTrash::moveChecked(const CheckedItem& item) const {
    return moveTarget(item.target, 0, item.ruleID, item.identity);
}

support::Result<MoveResult, HelperFailure> PrivilegedTrash::moveTarget(
    const cleanup::TrashTarget& target, double window, const std::optional<std::string>& ruleID,
    const std::optional<FileIdentity>& expected) const {
    auto parent = RequestPath::openParent(target.path);
    if (!parent) return support::unexpected(changed("not written as the disk names it"));
    UniqueFd folder = std::move(parent->folder);
    // A copy, so that this call's window doesn't touch the settings shared by the other calls.
    cleanup::Preflight preflight = parts_.preflight;
    preflight.recentChangeWindow = window;
    if (auto problem = preflight.checkItem(target, folder.get(), parent->name, parts_.clock->now()))
        return support::unexpected(HelperFailure{*problem, false, std::string("checked again as root")});
    // The descriptor used for the preflight goes on to the move, so both act on the same folder
    // even if its path has come to mean another one.
    return moveIntoTrash(target, ruleID, folder.get(), parent->name, expected);
}

// Looks at the item, reserves a name with its .trashinfo, then renames twice: into staging and on
// into "files". Up to the first rename the item is untouched. After it, each failure tries to
// bring the item back, and the intent is closed as abandoned only when that worked.
support::Result<MoveResult, HelperFailure> PrivilegedTrash::moveIntoTrash(
    const cleanup::TrashTarget& target, const std::optional<std::string>& ruleID, int folder, const std::string& name,
    const std::optional<FileIdentity>& expected) const {
    const Caller& caller = parts_.caller;
    auto opened = openTrash();
    if (!opened) return support::unexpected(opened.error());
    OpenTrash& trash = *opened;
    // These facts are the reference for the rest of the method: they go into the journal and are
    // compared again once the item is in staging.
    auto facts = ObjectFacts::of(folder, name);
    if (!facts) return support::unexpected(callFailed("look at it", facts.error()));
    const ObjectFacts item = *facts;
    auto found = platform::statusAt(folder, name.c_str());
    if (!found) return support::unexpected(callFailed("look at it", found.error()));
    const platform::ItemStatus& status = *found;
    if (cleanup::nodeKind(status) != target.kind) return support::unexpected(changed("another kind of item"));
    auto parentFacts = ObjectFacts::ofDescriptor(folder);
    if (!parentFacts) return support::unexpected(callFailed("look at the folder that holds it", parentFacts.error()));
    auto trashStatus = platform::statusOf(trash.files.get());
    if (!trashStatus) return support::unexpected(callFailed("look at the Trash", trashStatus.error()));
    // Refused before anything is announced, since the renames below work only within one device.
    if (item.device != trashStatus->device) return support::unexpected(failed("it's on another volume than the Trash"));
    // No owner is compared, because the expected identity doesn't carry one.
    if (expected && !isSameObject(item, *expected, std::nullopt))
        return support::unexpected(changed("it isn't the one that was checked"));

    // A free name, announced in the journal before anything is made: its .trashinfo is then made
    // exclusively, as the caller's, and nothing of that name may be in "files".
    const std::string info =
        platform::trashInfoText(target.path, static_cast<std::time_t>(parts_.clock->now().unixTime()));
    std::string chosen;
    Entry intent{Event::moving, caller.uid,          target.path,           "",        item.identity,
                 ruleID,        parts_.clock->now(), parentFacts->identity, item.owner};
    // When every name is taken: the last one tried was there.
    SystemError nameError{"open", "", EEXIST};
    for (int i = 1; i <= 1000 && chosen.empty(); ++i) {
        const std::string candidate = cleanup::SystemTrash::candidateName(name, i);
        const std::string infoName = trashInfoName(candidate);
        // A name is skipped if it exists in any of the three folders. Staging is included because
        // something from an earlier run may still lie there. A name taken after this look is still
        // caught by the exclusive creation or by the renames that don't replace.
        if (platform::statusAt(trash.info.get(), infoName.c_str()) ||
            platform::statusAt(trash.files.get(), candidate.c_str()) ||
            platform::statusAt(trash.staging.get(), candidate.c_str()))
            continue;
        // Each candidate gets its own intent line, because the journal tells intents apart by
        // Trash path.
        intent.trashPath = joined(filesFolder(), candidate);
        intent.date = parts_.clock->now();
        // If the announcement can't be written, nothing has been made yet and the move simply
        // ends.
        if (auto written = parts_.record.append(intent); !written)
            return support::unexpected(failed("couldn't record the move: " + written.error().description()));
        step("announced");
        // Made exclusively as the caller's; a file that could not be written whole is removed again.
        auto record = platform::writeNewFileAt(trash.info.get(), infoName.c_str(), info, 0600,
                                               platform::FileOwner{caller.uid, caller.gid});
        if (!record) {
            nameError = std::move(record).error();
            (void)parts_.record.append(closing(intent, Event::abandoned));
            // Only a .trashinfo that someone else created since the look above is worth another
            // name. Any other error, such as a full disk, would most likely meet the next name
            // too, so the loop stops.
            if (nameError.alreadyExists() && nameError.operation == "open") continue;
            break;
        }
        // Ends the loop, and leaves `intent` holding the path of this candidate for the steps
        // below.
        chosen = candidate;
    }
    if (chosen.empty()) return support::unexpected(callFailed("move it to the Trash", nameError));
    const std::string infoName = trashInfoName(chosen);
    const std::string trashPath = intent.trashPath;
    auto dropInfo = [&] { (void)platform::removeEntryAt(trash.info.get(), infoName.c_str()); };
    step("reserved");

    // The .trashinfo goes before the closing line. If the helper dies between the two, the intent
    // is still open and settle() drops the .trashinfo again; in the other order it would stay
    // behind with nothing pointing to it.
    auto abandon = [&] {
        dropInfo();
        (void)parts_.record.append(closing(intent, Event::abandoned));
    };

    // Into the staging folder, where nobody else can touch it, and recognised there.
    if (auto staged = platform::renameNoReplace(folder, name.c_str(), trash.staging.get(), chosen.c_str()); !staged) {
        // The rename did nothing, so the item is still in its folder and only the reservation has
        // to go.
        abandon();
        return support::unexpected(callFailed("move it to the Trash", staged.error()));
    }
    step("staged");
    const std::string stagedPath = joined(trashFolder(), stagingName) + "/" + chosen;
    // Between the first look and the rename, the name could have been given to another object. The
    // check comes after the rename because in staging the caller can no longer swap it.
    if (!holds(trash.staging.get(), chosen, item.identity, item.owner)) {
        // Giving it back must not replace something that has taken the old name since. If that
        // fails, the thing stays in staging and the message says where.
        if (platform::renameNoReplace(trash.staging.get(), chosen.c_str(), folder, name.c_str())) {
            abandon();
            return support::unexpected(changed("it changed as it moved, so it went back"));
        }
        return support::unexpected(changed("it changed as it moved; it's at " + stagedPath));
    }
    if (auto placed = platform::renameNoReplace(trash.staging.get(), chosen.c_str(), trash.files.get(), chosen.c_str());
        !placed) {
        // The intent is closed only if the item got back to its folder. Otherwise it stays open,
        // and settle() will find the recorded object in staging and try again.
        if (platform::renameNoReplace(trash.staging.get(), chosen.c_str(), folder, name.c_str())) {
            abandon();
            return support::unexpected(callFailed("move it to the Trash", placed.error()));
        }
        return support::unexpected(changed("it changed as it moved; it's at " + stagedPath));
    }
    step("placed");

    Entry moved = closing(intent, Event::moved);
    // Without its "moved" line the item would not be outstanding, and neither putBack() nor
    // eraseMoved() would touch it. So a move that can't be recorded is undone.
    if (auto written = parts_.record.append(moved); !written) {
        const std::string error = written.error().description();
        // Undone the same way: through the staging folder, recognised there, back to its folder.
        auto undone = platform::renameNoReplace(trash.files.get(), chosen.c_str(), trash.staging.get(), chosen.c_str());
        if (undone) {
            // The item was in the caller's own folder for a moment, so it has to be recognised
            // again before it is carried back.
            if (!holds(trash.staging.get(), chosen, item.identity, item.owner)) {
                (void)platform::renameNoReplace(trash.staging.get(), chosen.c_str(), trash.files.get(), chosen.c_str());
                // What was found is not the recorded item, so it was sent back to "files", and the
                // undoing is marked as failed with EBUSY for the message below.
                undone = support::unexpected(SystemError{"rename", stagedPath, EBUSY});
            } else {
                undone = platform::renameNoReplace(trash.staging.get(), chosen.c_str(), folder, name.c_str());
                // When the old folder doesn't take it, the item returns to "files", where the
                // final message says it is.
                if (!undone)
                    (void)platform::renameNoReplace(trash.staging.get(), chosen.c_str(), trash.files.get(),
                                                    chosen.c_str());
            }
        }
        if (undone) {
            abandon();
            return support::unexpected(failed("couldn't record the move: " + error));
        }
        // No outcome line is written here, so the "moving" intent stays open. If settle() later
        // finds the item in "files", it writes the missing "moved" line.
        return support::unexpected(failed("couldn't record the move (" + error + ") or undo it (" +
                                          platform::errnoText(undone.error().code) + "); it's at " + trashPath));
    }
    step("recorded");
    return MoveResult{trashPath, item.identity};
}

// ---- put back and erasing ----

PutBackOutcome PrivilegedTrash::putBack(const std::string& trashPath, const std::string& path) const {
    const Caller& caller = parts_.caller;
    // Only what the journal shows as moved for this user can be put back; any other Trash path
    // fails here, whatever lies at it.
    const auto items = parts_.record.outstanding(caller.uid);
    const auto found = items.find(trashPath);
    if (found == items.end()) return PutBackOutcome::failed;
    const Entry& entry = found->second;
    // The destination asked for must be the recorded one, so a caller can't have an item placed
    // somewhere else.
    if (entry.path != path) return PutBackOutcome::failed;
    const auto inTrash = RequestPath::split(entry.trashPath);
    // The item must lie directly in the caller's "files". For the home "/home/u" that is
    // "/home/u/.local/share/Trash/files", and a deeper path is refused.
    if (inTrash.parent != filesFolder()) return PutBackOutcome::failed;
    if (!RequestPath::isValid(entry.trashPath) || !RequestPath::isValid(entry.path) || entry.path == "/")
        return PutBackOutcome::failed;
    // Without a validator, the preflight's denylist and a context made from the root and the
    // caller's home take the place of the matcher's.
    const rules::Denylist& denylist =
        parts_.validator ? parts_.validator->matcher().denylist() : parts_.preflight.denylist;
    const rules::PathContext context =
        parts_.validator ? parts_.validator->matcher().context() : rules::PathContext("/", caller.home);
    // The denylist applies to the way back as well: nothing is placed at a path the helper would
    // refuse to take away.
    if (denylist.neverRemoves(context.abbreviate(entry.path))) return PutBackOutcome::failed;
    // Without the object's and its folder's identities nothing proves what would be moved where.
    if (!entry.identity || !entry.parent) return PutBackOutcome::failed;

    auto opened = openTrash();
    if (!opened) return PutBackOutcome::failed;
    OpenTrash& trash = *opened;
    const std::string& name = inTrash.name;
    auto now = ObjectFacts::of(trash.files.get(), name);
    if (!now) {
        // Only a plainly missing item is written off. After any other error it may still be there,
        // so the journal is left alone and the call can be repeated.
        if (!now.error().isMissing()) return PutBackOutcome::failed;
        (void)parts_.record.append(closing(entry, Event::erased));
        return PutBackOutcome::goneFromTrash;
    }
    // Another object now has the name. It is left where it is, and no line is written.
    if (!isSameObject(*now, *entry.identity, entry.owner)) return PutBackOutcome::replacedInTrash;

    const auto old = RequestPath::split(entry.path);
    auto openedFolder = platform::openFolderRefusingLinks(old.parent);
    if (!openedFolder) return PutBackOutcome::failed;
    const UniqueFd folder = std::move(*openedFolder);
    // A folder deleted and made again under the same path has another inode, so it doesn't count
    // as the one that held the item.
    if (!isFolder(folder.get(), *entry.parent)) return PutBackOutcome::failed;

    Entry intent = closing(entry, Event::puttingBack);
    if (!parts_.record.append(intent)) return PutBackOutcome::failed;
    // An "abandoned" line closes the intent but leaves the item outstanding, so it can be put back
    // or erased later.
    auto abandon = [&] { (void)parts_.record.append(closing(entry, Event::abandoned)); };
    step("announced");
    if (auto staged = platform::renameNoReplace(trash.files.get(), name.c_str(), trash.staging.get(), name.c_str());
        !staged) {
        abandon();
        // The two lines do different work: "abandoned" has closed the intent, and "erased" now
        // takes the vanished item off the outstanding ones.
        if (staged.error().isMissing()) {
            (void)parts_.record.append(closing(entry, Event::erased));
            return PutBackOutcome::goneFromTrash;
        }
        return PutBackOutcome::failed;
    }
    step("staged");
    // The look in "files" was made while the caller could still change that folder, so the object
    // is recognised again where they can't.
    if (!holds(trash.staging.get(), name, *entry.identity, entry.owner)) {
        // Someone swapped the name: what came is given back, untouched.
        (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
        abandon();
        return PutBackOutcome::replacedInTrash;
    }
    if (auto placed = platform::renameNoReplace(trash.staging.get(), name.c_str(), folder.get(), old.name.c_str());
        !placed) {
        (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
        // The item went back to "files" under the same name, so the journal and the Trash agree
        // again. A caller told `occupied` can clear the old path and ask once more.
        abandon();
        return placed.error().alreadyExists() ? PutBackOutcome::occupied : PutBackOutcome::failed;
    }
    step("placed");
    (void)platform::removeEntryAt(trash.info.get(), trashInfoName(name).c_str());
    (void)parts_.record.append(closing(entry, Event::restored));
    // The item is back, so a failure of the last two steps doesn't change the answer. If the
    // "restored" line was not written, the intent stays open, and settle() can find the item in
    // its old folder and close it.
    return PutBackOutcome::restored;
}

// Erases the caller's outstanding items one by one, and a failure with one doesn't stop the
// others. Items found missing or replaced are closed in the journal but not counted, so
// `erasedCount` holds only what was removed here.
EraseResult PrivilegedTrash::eraseMoved() const {
    const Caller& caller = parts_.caller;
    std::vector<Entry> entries;
    for (auto& [path, entry] : parts_.record.outstanding(caller.uid)) entries.push_back(entry);
    EraseResult result;
    if (entries.empty()) return result;
    auto opened = openTrash();
    if (!opened) {
        // Without the Trash nothing could be tried, so every outstanding item is reported as
        // failed.
        for (const auto& entry : entries) result.failedPaths.push_back(entry.trashPath);
        return result;
    }
    OpenTrash& trash = *opened;
    const std::string files = filesFolder();
    for (const auto& entry : entries) {
        const auto split = RequestPath::split(entry.trashPath);
        // An entry outside the caller's "files" is passed over; it shows up neither as erased nor
        // as failed.
        if (split.parent != files || !RequestPath::isValid(entry.trashPath)) continue;
        const std::string& name = split.name;
        auto now = ObjectFacts::of(trash.files.get(), name);
        if (!now) {
            if (now.error().isMissing()) (void)parts_.record.append(closing(entry, Event::erased));
            continue;
        }
        // With no identity, nothing shows that the thing at this name is what was moved, so it is
        // left there and stays outstanding.
        if (!entry.identity) continue;
        // The recorded object is gone from this name. The entry is closed, and whatever has taken
        // its place is not touched.
        if (!isSameObject(*now, *entry.identity, entry.owner)) {
            (void)parts_.record.append(closing(entry, Event::erased));
            continue;
        }
        Entry intent = closing(entry, Event::erasing);
        // Nothing is removed without an announcement, because a removal cut short could not be
        // recognised at the next start.
        if (!parts_.record.append(intent)) {
            result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        auto abandon = [&] { (void)parts_.record.append(closing(entry, Event::abandoned)); };
        // The tree is removed in staging and not in "files", so that the caller can't swap the
        // name between the check and the removal.
        if (auto staged = platform::renameNoReplace(trash.files.get(), name.c_str(), trash.staging.get(), name.c_str());
            !staged) {
            abandon();
            if (staged.error().isMissing())
                (void)parts_.record.append(closing(entry, Event::erased));
            else
                result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        step("staged");
        if (!holds(trash.staging.get(), name, *entry.identity, entry.owner)) {
            (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
            // The swapped object was given back under its name. The entry stays outstanding and is
            // checked afresh on the next call.
            abandon();
            result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        if (!removeTree(trash.staging.get(), name, 0)) {
            // What is left goes back under its name, still the recorded folder, still outstanding.
            (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
            abandon();
            result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        step("removed");
        (void)platform::removeEntryAt(trash.info.get(), trashInfoName(name).c_str());
        (void)parts_.record.append(closing(entry, Event::erased));
        ++result.erasedCount;
    }
    return result;
}

// Removes depth first: the contents of a folder, then the folder. An entry that fails doesn't stop
// its siblings, so as much as possible goes, and the first error is the one returned.
support::Result<void, SystemError> PrivilegedTrash::removeTree(int folder, const std::string& name, int depth) {
    auto status = platform::statusAt(folder, name.c_str());
    if (!status) return support::unexpected(std::move(status).error());
    // Anything but a folder, a symbolic link included, is removed as an entry of its folder, so a
    // link's target is not touched.
    if (status->type != platform::ItemStatus::Type::directory) return platform::removeEntryAt(folder, name.c_str());
    // Each level keeps a folder descriptor and a stack frame open, so the depth is bounded.
    // Folders at depths 0 to 511 are entered; at 512 a folder gives ELOOP, while a file there was
    // already removed above.
    if (depth >= 512) return support::unexpected(SystemError{"open", name, ELOOP});
    // Never into another mount, a bind mount of the same file system included (EXDEV).
    auto opened = platform::openSubfolder(folder, name.c_str());
    if (!opened) return support::unexpected(std::move(opened).error());
    UniqueFd child = std::move(opened).value();
    auto inside = platform::statusOf(child.get());
    // Makes sure that the folder opened is the one looked at a moment ago and not another given
    // the name in between.
    if (!inside || inside->device != status->device || inside->inode != status->inode)
        return support::unexpected(SystemError{"open", name, EBUSY});
    auto names = platform::namesInFolder(child.get());
    if (!names) {
        SystemError error = std::move(names).error();
        // A failure that came without an error number gets EIO, so that the error returned isn't
        // one with code 0.
        if (error.code == 0) error.code = EIO;
        return support::unexpected(std::move(error));
    }
    std::optional<SystemError> kept;
    for (const auto& entry : *names) {
        support::Result<void, SystemError> result;
        // An entry on another device is a mount point. It is reported as EXDEV, and nothing below
        // it is touched.
        if (auto inner = platform::statusAt(child.get(), entry.c_str()); inner && inner->device != inside->device)
            result = support::unexpected(SystemError{"open", entry, EXDEV});
        else
            result = removeTree(child.get(), entry, depth + 1);
        if (!result && !kept) kept = std::move(result).error();
    }
    child.reset();
    // Something is still inside, so removing the folder would fail as well and hide the real
    // cause.
    if (kept) return support::unexpected(std::move(*kept));
    return platform::removeEntryAt(folder, name.c_str(), true);
}

// ---- settling ----

void PrivilegedTrash::settle(const Entry& intent) const {
    // Without an identity the object can't be recognised anywhere, so the intent is closed and
    // nothing is moved.
    if (!intent.identity) {
        (void)parts_.record.append(closing(intent, Event::abandoned));
        return;
    }
    auto opened = openTrash();
    if (!opened) return;  // stays open: settled at a later start
    OpenTrash& trash = *opened;
    const auto inTrash = RequestPath::split(intent.trashPath);
    if (inTrash.parent != filesFolder()) {
        (void)parts_.record.append(closing(intent, Event::abandoned));
        return;
    }
    const std::string& name = inTrash.name;
    const auto old = RequestPath::split(intent.path);
    auto here = [&](int folder, const std::string& entry) {
        return holds(folder, entry, *intent.identity, intent.owner);
    };
    auto openOldFolder = [&]() -> UniqueFd {
        // Gives an invalid descriptor when the old folder can't be opened, or when a parent was
        // recorded and this is another folder. The callers then fall back to "files".
        auto oldFolder = platform::openFolderRefusingLinks(old.parent);
        UniqueFd folder = oldFolder ? std::move(*oldFolder) : UniqueFd();
        if (folder.valid() && intent.parent && !isFolder(folder.get(), *intent.parent)) folder.reset();
        return folder;
    };
    auto dropInfo = [&] { (void)platform::removeEntryAt(trash.info.get(), trashInfoName(name).c_str()); };
    // Only the recorded object counts as staged; another one under the same name is treated as if
    // staging were empty.
    const bool staged = here(trash.staging.get(), name);
    switch (intent.event) {
        case Event::moving: {
            // Both renames were done and only the outcome line is missing, so the move counts as
            // complete.
            if (here(trash.files.get(), name)) {
                (void)parts_.record.append(closing(intent, Event::moved));
                return;
            }
            if (staged) {
                // The move was cut off halfway. Going back to the old folder comes first; if that
                // isn't possible, the item goes on into "files" and counts as moved, so that it
                // can still be put back.
                UniqueFd folder = openOldFolder();
                if (folder.valid() &&
                    platform::renameNoReplace(trash.staging.get(), name.c_str(), folder.get(), old.name.c_str())) {
                    dropInfo();
                    (void)parts_.record.append(closing(intent, Event::abandoned));
                } else if (platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(),
                                                     name.c_str())) {
                    (void)parts_.record.append(closing(intent, Event::moved));
                }
                // If both renames failed, no line was written and the intent stays open for a
                // later start.
                return;
            }
            // The item is neither in "files" nor in staging, so there is no move to complete, and
            // only the reserved .trashinfo has to go.
            dropInfo();
            (void)parts_.record.append(closing(intent, Event::abandoned));
            return;
        }
        case Event::puttingBack: {
            if (staged) {
                // The put back was under way, so it is completed if the old folder takes the item.
                // Otherwise the item returns to "files" and stays outstanding.
                UniqueFd folder = openOldFolder();
                if (folder.valid() &&
                    platform::renameNoReplace(trash.staging.get(), name.c_str(), folder.get(), old.name.c_str())) {
                    dropInfo();
                    (void)parts_.record.append(closing(intent, Event::restored));
                } else if (platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(),
                                                     name.c_str())) {
                    (void)parts_.record.append(closing(intent, Event::abandoned));
                }
                return;
            }
            UniqueFd folder = openOldFolder();
            // The last rename had been done, and only the clean-up and the outcome line were
            // missing.
            if (folder.valid() && here(folder.get(), old.name)) {
                dropInfo();
                (void)parts_.record.append(closing(intent, Event::restored));
                return;
            }
            (void)parts_.record.append(closing(intent, Event::abandoned));
            // The item is not found in its old folder, so the put back is taken as not done. It
            // stays outstanding, and the next putBack() or eraseMoved() looks at it again.
            return;
        }
        case Event::erasing: {
            if (staged) {
                // An object found in staging had been recognised for erasing, so its removal is
                // carried on. What can't be removed goes back to "files" and stays outstanding.
                if (removeTree(trash.staging.get(), name, 0)) {
                    dropInfo();
                    (void)parts_.record.append(closing(intent, Event::erased));
                } else if (platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(),
                                                     name.c_str())) {
                    (void)parts_.record.append(closing(intent, Event::abandoned));
                }
                return;
            }
            // Either it had not been staged yet, or what was left of it had been returned. It is
            // not erased now but stays outstanding for the next eraseMoved().
            if (here(trash.files.get(), name)) {
                (void)parts_.record.append(closing(intent, Event::abandoned));
                return;
            }
            // The recorded object is in neither place, so the removal is taken as done and its
            // .trashinfo goes too.
            dropInfo();
            (void)parts_.record.append(closing(intent, Event::erased));
            return;
        }
        // openIntents() returns only the three kinds above, so the outcome events have nothing to
        // settle.
        default:
            return;
    }
}

// Settles every open intent in file order. The list is read once at the start, so the lines that
// settle() appends don't change the loop.
std::size_t PrivilegedTrash::settleIntents(const MovedItems& record,
                                           const std::function<std::optional<Caller>(std::uint32_t)>& callerFor,
                                           const support::Clock& clock) {
    std::size_t settled = 0;
    for (const auto& intent : record.openIntents()) {
        auto caller = callerFor(intent.uid);
        // With no caller for this user there is no home folder to look in, so the intent stays
        // open and isn't counted.
        if (!caller) continue;
        // There is no validator, as settle() judges no new request; it only needs the caller, the
        // journal and the clock.
        Parts parts{*caller, std::nullopt, cleanup::Preflight{rules::Denylist::builtIn(), 300, 20000},
                    record,  &clock,       {}};
        PrivilegedTrash trash(std::move(parts));
        trash.settle(intent);
        // Counts the intents that were tried, including those settle() had to leave open.
        ++settled;
    }
    return settled;
}

}  // namespace helper
