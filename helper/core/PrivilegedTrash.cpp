#include "helper/core/PrivilegedTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
using platform::UniqueFd;

namespace {

std::string systemMessage(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

HelperFailure failed(std::string detail) {
    return HelperFailure{CleanupProblem::failed, false, std::move(detail)};
}
HelperFailure changed(std::string detail) {
    return HelperFailure{CleanupProblem::changed, false, std::move(detail)};
}
/// "couldn't <phrase>: <message>" with the problem of the errno.
HelperFailure callFailed(std::string_view phrase, int error) {
    return HelperFailure{cleanup::cleanupProblemFromErrno(error), false,
                         "couldn't " + std::string(phrase) + ": " + systemMessage(error)};
}

std::string joined(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name);
}

std::string trashInfoName(const std::string& name) {
    return name + ".trashinfo";
}

/// Opens the folder `name` in `parent` for the caller, making it when missing. A folder the helper
/// makes must still be exactly what it made (its own, the mode given, empty) before it is given to
/// the caller; any folder used must be the caller's.
support::Result<UniqueFd, HelperFailure> openCallerFolder(int parent, const char* name, mode_t mode,
                                                          const Caller& caller, bool create) {
    UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        int error = errno;
        struct stat link {};
        if (error == ENOTDIR && ::fstatat(parent, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
            error = ELOOP;  // a link where a folder belongs
        if (error != ENOENT || !create) return support::unexpected(callFailed("open the Trash", error));
        if (::mkdirat(parent, name, mode) != 0) return support::unexpected(callFailed("make the Trash", errno));
        folder.reset(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) return support::unexpected(callFailed("open the Trash", errno));
        struct stat made {};
        if (::fstat(folder.get(), &made) == 0 && made.st_uid == ::geteuid() && caller.uid != ::geteuid()) {
            // Emptiness and ownership show that it is the folder made here (a link count says
            // nothing on file systems that do not count subfolders).
            const auto names = platform::namesInFolder(folder.get());
            if ((made.st_mode & 07777) != mode || !names || !names->empty())
                return support::unexpected(failed("the Trash changed as it was made"));
            (void)::fchown(folder.get(), caller.uid, caller.gid);
        }
        (void)::fsync(parent);
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != caller.uid)
        return support::unexpected(failed("the Trash isn't the caller's own folder"));
    return folder;
}

/// The staging folder in the open Trash: root's alone, on the Trash's device.
support::Result<UniqueFd, HelperFailure> openStaging(int trash, std::uint64_t device) {
    if (::mkdirat(trash, PrivilegedTrash::stagingName, 0700) != 0 && errno != EEXIST)
        return support::unexpected(callFailed("make the Trash", errno));
    UniqueFd staging(::openat(trash, PrivilegedTrash::stagingName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!staging.valid()) return support::unexpected(callFailed("open the Trash", errno));
    struct stat status {};
    if (::fstat(staging.get(), &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700 ||
        status.st_dev != device)
        return support::unexpected(failed("the Trash changed as it was made"));
    return staging;
}

}  // namespace

// ---- objects ----

namespace {
void fill(const platform::ObjectStamp& stamp, uid_t owner, ObjectFacts& facts) {
    facts.identity = FileIdentity::ofStamp(stamp);
    facts.owner = owner;
    facts.device = stamp.device;
}
}  // namespace

int ObjectFacts::of(int folder, const std::string& name, ObjectFacts& facts) {
    auto stamp = platform::stampAt(folder, name.c_str());
    if (!stamp) return stamp.error().code;
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (status.st_ino != stamp->inode) return EAGAIN;  // replaced between the two looks
    fill(*stamp, status.st_uid, facts);
    return 0;
}

int ObjectFacts::ofDescriptor(int descriptor, ObjectFacts& facts) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return errno;
    facts.identity = FileIdentity(platform::deviceNumber32(status.st_dev), status.st_ino,
                                  cleanup::fileKindOfType(status.st_mode & S_IFMT));
    facts.owner = status.st_uid;
    facts.device = status.st_dev;
    return 0;
}

bool isSameObject(const ObjectFacts& now, const FileIdentity& recorded, std::optional<std::uint32_t> owner) {
    if (now.identity.device != recorded.device || now.identity.inode != recorded.inode) return false;
    if (recorded.kind && now.identity.kind != recorded.kind) return false;
    if (recorded.birthTime && now.identity.birthTime != recorded.birthTime) return false;
    if (owner && now.owner != *owner) return false;
    return true;
}

// ---- the Trash ----

PrivilegedTrash::PrivilegedTrash(Parts parts) : parts_(std::move(parts)) {}

std::string PrivilegedTrash::trashFolder() const {
    return parts_.caller.home + "/.local/share/Trash";
}

std::string PrivilegedTrash::filesFolder() const {
    return trashFolder() + "/files";
}

support::Result<PrivilegedTrash::OpenTrash, HelperFailure> PrivilegedTrash::openTrash() const {
    const Caller& caller = parts_.caller;
    auto opened = platform::openFolderRefusingLinks(caller.home);
    if (!opened) return support::unexpected(callFailed("open the home folder", opened.error().code));
    const UniqueFd home = std::move(*opened);
    struct stat status {};
    if (::fstat(home.get(), &status) != 0 || status.st_uid != caller.uid)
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
    if (::fstat(files->get(), &status) != 0) return support::unexpected(callFailed("look at the Trash", errno));
    auto staging = openStaging(trash->get(), status.st_dev);
    if (!staging) return support::unexpected(staging.error());
    OpenTrash open;
    open.device = status.st_dev;
    open.trash = std::move(trash).value();
    open.files = std::move(files).value();
    open.info = std::move(info).value();
    open.staging = std::move(staging).value();
    return open;
}

Entry PrivilegedTrash::closing(const Entry& entry, Event event) const {
    Entry closed = entry;
    closed.event = event;
    closed.date = parts_.clock->now();
    return closed;
}

// ---- moving ----

support::Result<MoveResult, HelperFailure> PrivilegedTrash::move(const helper_protocol::MoveRequest& request) const {
    if (!parts_.validator) return support::unexpected(failed("no catalog"));
    auto target = parts_.validator->check(request);
    if (!target) return support::unexpected(target.error());
    return moveTarget(*target, parts_.preflight.recentChangeWindow, request.ruleID, std::nullopt);
}

support::Result<MoveResult, HelperFailure> PrivilegedTrash::moveChecked(const CheckedItem& item) const {
    return moveTarget(item.target, 0, item.ruleID, item.identity);
}

support::Result<MoveResult, HelperFailure> PrivilegedTrash::moveTarget(
    const cleanup::TrashTarget& target, double window, const std::optional<std::string>& ruleID,
    const std::optional<FileIdentity>& expected) const {
    auto parent = RequestPath::openParent(target.path);
    if (!parent) return support::unexpected(changed("not written as the disk names it"));
    UniqueFd folder(parent->descriptor);
    cleanup::Preflight preflight = parts_.preflight;
    preflight.recentChangeWindow = window;
    if (auto problem = preflight.checkItem(target, folder.get(), parent->name, parts_.clock->now()))
        return support::unexpected(HelperFailure{*problem, false, std::string("checked again as root")});
    return moveIntoTrash(target, ruleID, folder.get(), parent->name, expected);
}

support::Result<MoveResult, HelperFailure> PrivilegedTrash::moveIntoTrash(
    const cleanup::TrashTarget& target, const std::optional<std::string>& ruleID, int folder, const std::string& name,
    const std::optional<FileIdentity>& expected) const {
    const Caller& caller = parts_.caller;
    auto opened = openTrash();
    if (!opened) return support::unexpected(opened.error());
    OpenTrash& trash = *opened;
    ObjectFacts item;
    if (int error = ObjectFacts::of(folder, name, item)) return support::unexpected(callFailed("look at it", error));
    auto found = platform::statusAt(folder, name.c_str());
    if (!found) return support::unexpected(callFailed("look at it", found.error().code));
    const platform::ItemStatus& status = *found;
    if (cleanup::nodeKind(status) != target.kind) return support::unexpected(changed("another kind of item"));
    ObjectFacts parentFacts;
    if (int error = ObjectFacts::ofDescriptor(folder, parentFacts))
        return support::unexpected(callFailed("look at the folder that holds it", error));
    struct stat trashStatus {};
    if (::fstat(trash.files.get(), &trashStatus) != 0)
        return support::unexpected(callFailed("look at the Trash", errno));
    if (item.device != trashStatus.st_dev) return support::unexpected(failed("it's on another volume than the Trash"));
    if (expected && !isSameObject(item, *expected, std::nullopt))
        return support::unexpected(changed("it isn't the one that was checked"));

    // A free name, announced in the journal before anything is made: its .trashinfo is then made
    // exclusively, as the caller's, and nothing of that name may be in "files".
    const std::string info =
        platform::trashInfoText(target.path, static_cast<std::time_t>(parts_.clock->now().unixTime()));
    std::string chosen;
    Entry intent{Event::moving, caller.uid,          target.path,          "",        item.identity,
                 ruleID,        parts_.clock->now(), parentFacts.identity, item.owner};
    int nameError = EEXIST;
    for (int i = 1; i <= 1000 && chosen.empty(); ++i) {
        const std::string candidate = cleanup::SystemTrash::candidateName(name, i);
        const std::string infoName = trashInfoName(candidate);
        struct stat existing {};
        if (::fstatat(trash.info.get(), infoName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 ||
            ::fstatat(trash.files.get(), candidate.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 ||
            ::fstatat(trash.staging.get(), candidate.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        intent.trashPath = joined(filesFolder(), candidate);
        intent.date = parts_.clock->now();
        if (auto written = parts_.record.append(intent); !written)
            return support::unexpected(failed("couldn't record the move: " + written.error().description()));
        step("announced");
        UniqueFd record(
            ::openat(trash.info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!record.valid()) {
            nameError = errno;
            (void)parts_.record.append(closing(intent, Event::abandoned));
            if (nameError == EEXIST) continue;
            break;
        }
        const ssize_t written = ::write(record.get(), info.data(), info.size());
        if (written != static_cast<ssize_t>(info.size()) || ::fchown(record.get(), caller.uid, caller.gid) != 0 ||
            ::fsync(record.get()) != 0) {
            nameError = written < 0 ? errno : EIO;
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            (void)parts_.record.append(closing(intent, Event::abandoned));
            break;
        }
        chosen = candidate;
    }
    if (chosen.empty()) return support::unexpected(callFailed("move it to the Trash", nameError));
    const std::string infoName = trashInfoName(chosen);
    const std::string trashPath = intent.trashPath;
    auto dropInfo = [&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); };
    step("reserved");

    auto abandon = [&] {
        dropInfo();
        (void)parts_.record.append(closing(intent, Event::abandoned));
    };

    // Into the staging folder, where nobody else can touch it, and recognised there.
    if (int error =
            platform::errorCode(platform::renameNoReplace(folder, name.c_str(), trash.staging.get(), chosen.c_str()))) {
        abandon();
        return support::unexpected(callFailed("move it to the Trash", error));
    }
    step("staged");
    const std::string stagedPath = joined(trashFolder(), stagingName) + "/" + chosen;
    ObjectFacts staged;
    if (ObjectFacts::of(trash.staging.get(), chosen, staged) != 0 || !isSameObject(staged, item.identity, item.owner)) {
        if (platform::errorCode(platform::renameNoReplace(trash.staging.get(), chosen.c_str(), folder, name.c_str())) ==
            0) {
            abandon();
            return support::unexpected(changed("it changed as it moved, so it went back"));
        }
        return support::unexpected(changed("it changed as it moved; it's at " + stagedPath));
    }
    if (int error = platform::errorCode(
            platform::renameNoReplace(trash.staging.get(), chosen.c_str(), trash.files.get(), chosen.c_str()))) {
        if (platform::errorCode(platform::renameNoReplace(trash.staging.get(), chosen.c_str(), folder, name.c_str())) ==
            0) {
            abandon();
            return support::unexpected(callFailed("move it to the Trash", error));
        }
        return support::unexpected(changed("it changed as it moved; it's at " + stagedPath));
    }
    step("placed");

    Entry moved = closing(intent, Event::moved);
    if (auto written = parts_.record.append(moved); !written) {
        const std::string error = written.error().description();
        // Undone the same way: through the staging folder, recognised there, back to its folder.
        int undo = platform::errorCode(
            platform::renameNoReplace(trash.files.get(), chosen.c_str(), trash.staging.get(), chosen.c_str()));
        if (undo == 0) {
            ObjectFacts back;
            if (ObjectFacts::of(trash.staging.get(), chosen, back) != 0 ||
                !isSameObject(back, item.identity, item.owner)) {
                (void)platform::renameNoReplace(trash.staging.get(), chosen.c_str(), trash.files.get(), chosen.c_str());
                undo = EBUSY;
            } else {
                undo = platform::errorCode(
                    platform::renameNoReplace(trash.staging.get(), chosen.c_str(), folder, name.c_str()));
                if (undo != 0)
                    (void)platform::renameNoReplace(trash.staging.get(), chosen.c_str(), trash.files.get(),
                                                    chosen.c_str());
            }
        }
        if (undo == 0) {
            abandon();
            return support::unexpected(failed("couldn't record the move: " + error));
        }
        return support::unexpected(failed("couldn't record the move (" + error + ") or undo it (" +
                                          systemMessage(undo) + "); it's at " + trashPath));
    }
    step("recorded");
    return MoveResult{trashPath, item.identity};
}

// ---- put back and erasing ----

PutBackOutcome PrivilegedTrash::putBack(const std::string& trashPath, const std::string& path) const {
    const Caller& caller = parts_.caller;
    const auto items = parts_.record.outstanding(caller.uid);
    const auto found = items.find(trashPath);
    if (found == items.end()) return PutBackOutcome::failed;
    const Entry& entry = found->second;
    if (entry.path != path) return PutBackOutcome::failed;
    const auto inTrash = RequestPath::split(entry.trashPath);
    if (inTrash.parent != filesFolder()) return PutBackOutcome::failed;
    if (!RequestPath::isValid(entry.trashPath) || !RequestPath::isValid(entry.path) || entry.path == "/")
        return PutBackOutcome::failed;
    const rules::Denylist& denylist =
        parts_.validator ? parts_.validator->matcher().denylist() : parts_.preflight.denylist;
    const rules::PathContext context =
        parts_.validator ? parts_.validator->matcher().context() : rules::PathContext("/", caller.home);
    if (denylist.neverRemoves(context.abbreviate(entry.path))) return PutBackOutcome::failed;
    // Without the object's and its folder's identities nothing proves what would be moved where.
    if (!entry.identity || !entry.parent) return PutBackOutcome::failed;

    auto opened = openTrash();
    if (!opened) return PutBackOutcome::failed;
    OpenTrash& trash = *opened;
    const std::string& name = inTrash.name;
    ObjectFacts now;
    if (int error = ObjectFacts::of(trash.files.get(), name, now)) {
        if (error != ENOENT) return PutBackOutcome::failed;
        (void)parts_.record.append(closing(entry, Event::erased));
        return PutBackOutcome::goneFromTrash;
    }
    if (!isSameObject(now, *entry.identity, entry.owner)) return PutBackOutcome::replacedInTrash;

    const auto old = RequestPath::split(entry.path);
    auto openedFolder = platform::openFolderRefusingLinks(old.parent);
    if (!openedFolder) return PutBackOutcome::failed;
    const UniqueFd folder = std::move(*openedFolder);
    ObjectFacts folderFacts;
    if (ObjectFacts::ofDescriptor(folder.get(), folderFacts) != 0 ||
        folderFacts.identity.device != entry.parent->device || folderFacts.identity.inode != entry.parent->inode)
        return PutBackOutcome::failed;

    Entry intent = closing(entry, Event::puttingBack);
    if (!parts_.record.append(intent)) return PutBackOutcome::failed;
    auto abandon = [&] { (void)parts_.record.append(closing(entry, Event::abandoned)); };
    step("announced");
    if (int error = platform::errorCode(
            platform::renameNoReplace(trash.files.get(), name.c_str(), trash.staging.get(), name.c_str()))) {
        abandon();
        if (error == ENOENT) {
            (void)parts_.record.append(closing(entry, Event::erased));
            return PutBackOutcome::goneFromTrash;
        }
        return PutBackOutcome::failed;
    }
    step("staged");
    ObjectFacts staged;
    if (ObjectFacts::of(trash.staging.get(), name, staged) != 0 ||
        !isSameObject(staged, *entry.identity, entry.owner)) {
        // Someone swapped the name: what came is given back, untouched.
        (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
        abandon();
        return PutBackOutcome::replacedInTrash;
    }
    if (int error = platform::errorCode(
            platform::renameNoReplace(trash.staging.get(), name.c_str(), folder.get(), old.name.c_str()))) {
        (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
        abandon();
        return error == EEXIST ? PutBackOutcome::occupied : PutBackOutcome::failed;
    }
    step("placed");
    ::unlinkat(trash.info.get(), trashInfoName(name).c_str(), 0);
    (void)parts_.record.append(closing(entry, Event::restored));
    return PutBackOutcome::restored;
}

EraseResult PrivilegedTrash::eraseMoved() const {
    const Caller& caller = parts_.caller;
    std::vector<Entry> entries;
    for (auto& [path, entry] : parts_.record.outstanding(caller.uid)) entries.push_back(entry);
    EraseResult result;
    if (entries.empty()) return result;
    auto opened = openTrash();
    if (!opened) {
        for (const auto& entry : entries) result.failedPaths.push_back(entry.trashPath);
        return result;
    }
    OpenTrash& trash = *opened;
    const std::string files = filesFolder();
    for (const auto& entry : entries) {
        const auto split = RequestPath::split(entry.trashPath);
        if (split.parent != files || !RequestPath::isValid(entry.trashPath)) continue;
        const std::string& name = split.name;
        ObjectFacts now;
        if (int error = ObjectFacts::of(trash.files.get(), name, now)) {
            if (error == ENOENT) (void)parts_.record.append(closing(entry, Event::erased));
            continue;
        }
        if (!entry.identity) continue;
        if (!isSameObject(now, *entry.identity, entry.owner)) {
            (void)parts_.record.append(closing(entry, Event::erased));
            continue;
        }
        Entry intent = closing(entry, Event::erasing);
        if (!parts_.record.append(intent)) {
            result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        auto abandon = [&] { (void)parts_.record.append(closing(entry, Event::abandoned)); };
        if (int error = platform::errorCode(
                platform::renameNoReplace(trash.files.get(), name.c_str(), trash.staging.get(), name.c_str()))) {
            abandon();
            if (error == ENOENT)
                (void)parts_.record.append(closing(entry, Event::erased));
            else
                result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        step("staged");
        ObjectFacts staged;
        if (ObjectFacts::of(trash.staging.get(), name, staged) != 0 ||
            !isSameObject(staged, *entry.identity, entry.owner)) {
            (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
            abandon();
            result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        if (removeTree(trash.staging.get(), name, 0) != 0) {
            // What is left goes back under its name, still the recorded folder, still outstanding.
            (void)platform::renameNoReplace(trash.staging.get(), name.c_str(), trash.files.get(), name.c_str());
            abandon();
            result.failedPaths.push_back(entry.trashPath);
            continue;
        }
        step("removed");
        ::unlinkat(trash.info.get(), trashInfoName(name).c_str(), 0);
        (void)parts_.record.append(closing(entry, Event::erased));
        ++result.erasedCount;
    }
    return result;
}

int PrivilegedTrash::removeTree(int folder, const std::string& name, int depth) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(status.st_mode)) {
        if (depth >= 512) return ELOOP;
        // Never into another mount, a bind mount of the same file system included (EXDEV).
        auto opened = platform::openSubfolder(folder, name.c_str());
        if (!opened) return opened.error().code;
        UniqueFd child = std::move(opened).value();
        struct stat inside {};
        if (::fstat(child.get(), &inside) != 0 || inside.st_dev != status.st_dev || inside.st_ino != status.st_ino)
            return EBUSY;
        const auto names = platform::namesInFolder(child.get());
        if (!names) return names.error().code ? names.error().code : EIO;
        int kept = 0;
        for (const auto& entry : *names) {
            struct stat inner {};
            int result;
            if (::fstatat(child.get(), entry.c_str(), &inner, AT_SYMLINK_NOFOLLOW) == 0 &&
                inner.st_dev != inside.st_dev)
                result = EXDEV;
            else
                result = removeTree(child.get(), entry, depth + 1);
            if (result != 0 && kept == 0) kept = result;
        }
        child.reset();
        if (kept != 0) return kept;
        return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

// ---- settling ----

void PrivilegedTrash::settle(const Entry& intent) const {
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
        ObjectFacts facts;
        return ObjectFacts::of(folder, entry, facts) == 0 && isSameObject(facts, *intent.identity, intent.owner);
    };
    auto openOldFolder = [&]() -> UniqueFd {
        auto oldFolder = platform::openFolderRefusingLinks(old.parent);
        UniqueFd folder = oldFolder ? std::move(*oldFolder) : UniqueFd();
        ObjectFacts facts;
        if (folder.valid() && intent.parent &&
            (ObjectFacts::ofDescriptor(folder.get(), facts) != 0 || facts.identity.device != intent.parent->device ||
             facts.identity.inode != intent.parent->inode))
            folder.reset();
        return folder;
    };
    auto dropInfo = [&] { ::unlinkat(trash.info.get(), trashInfoName(name).c_str(), 0); };
    const bool staged = here(trash.staging.get(), name);
    switch (intent.event) {
        case Event::moving: {
            if (here(trash.files.get(), name)) {
                (void)parts_.record.append(closing(intent, Event::moved));
                return;
            }
            if (staged) {
                UniqueFd folder = openOldFolder();
                if (folder.valid() && platform::errorCode(platform::renameNoReplace(
                                          trash.staging.get(), name.c_str(), folder.get(), old.name.c_str())) == 0) {
                    dropInfo();
                    (void)parts_.record.append(closing(intent, Event::abandoned));
                } else if (platform::errorCode(platform::renameNoReplace(trash.staging.get(), name.c_str(),
                                                                         trash.files.get(), name.c_str())) == 0) {
                    (void)parts_.record.append(closing(intent, Event::moved));
                }
                return;
            }
            dropInfo();
            (void)parts_.record.append(closing(intent, Event::abandoned));
            return;
        }
        case Event::puttingBack: {
            if (staged) {
                UniqueFd folder = openOldFolder();
                if (folder.valid() && platform::errorCode(platform::renameNoReplace(
                                          trash.staging.get(), name.c_str(), folder.get(), old.name.c_str())) == 0) {
                    dropInfo();
                    (void)parts_.record.append(closing(intent, Event::restored));
                } else if (platform::errorCode(platform::renameNoReplace(trash.staging.get(), name.c_str(),
                                                                         trash.files.get(), name.c_str())) == 0) {
                    (void)parts_.record.append(closing(intent, Event::abandoned));
                }
                return;
            }
            UniqueFd folder = openOldFolder();
            if (folder.valid() && here(folder.get(), old.name)) {
                dropInfo();
                (void)parts_.record.append(closing(intent, Event::restored));
                return;
            }
            (void)parts_.record.append(closing(intent, Event::abandoned));
            return;
        }
        case Event::erasing: {
            if (staged) {
                if (removeTree(trash.staging.get(), name, 0) == 0) {
                    dropInfo();
                    (void)parts_.record.append(closing(intent, Event::erased));
                } else if (platform::errorCode(platform::renameNoReplace(trash.staging.get(), name.c_str(),
                                                                         trash.files.get(), name.c_str())) == 0) {
                    (void)parts_.record.append(closing(intent, Event::abandoned));
                }
                return;
            }
            if (here(trash.files.get(), name)) {
                (void)parts_.record.append(closing(intent, Event::abandoned));
                return;
            }
            dropInfo();
            (void)parts_.record.append(closing(intent, Event::erased));
            return;
        }
        default:
            return;
    }
}

std::size_t PrivilegedTrash::settleIntents(const MovedItems& record,
                                           const std::function<std::optional<Caller>(std::uint32_t)>& callerFor,
                                           const support::Clock& clock) {
    std::size_t settled = 0;
    for (const auto& intent : record.openIntents()) {
        auto caller = callerFor(intent.uid);
        if (!caller) continue;
        Parts parts{*caller, std::nullopt, cleanup::Preflight{rules::Denylist::builtIn(), 300, 20000},
                    record,  &clock,       {}};
        PrivilegedTrash trash(std::move(parts));
        trash.settle(intent);
        ++settled;
    }
    return settled;
}

}  // namespace helper
