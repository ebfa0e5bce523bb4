/*
 * Puts items into a freedesktop Trash by first reserving a name with a new .trashinfo file and
 * then renaming the item beside it. A move looks up the item's device, has a Trash folder on that
 * device chosen and opened, and then works through the open "files" and "info" descriptors instead
 * of their paths. The chooser tries the home Trash, then the shared ".Trash" of the volume, then
 * ".Trash-$uid", and the volume folders pass through one common owner and mode check. Two other
 * entry points apply the same volume checks without making folders, one to predict a failure and
 * one to list what exists. A cleanup call removes the .trashinfo that an interrupted move left
 * behind.
 */
#include "platform/trash/TrashCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/fsops/FileOps.h"

namespace platform {

// The kernel tests for the destination and renames in a single step, so no entry can appear in
// between. moveToTrash relies on this: a taken name comes back as an error it can answer with the
// next candidate, and the entry already there stays intact.
support::Result<void, SystemError> renameNoReplace(int fromFolder, const char* fromName, int toFolder,
                                                   const char* toName) {
    if (::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) != 0)
        return support::unexpected(SystemError::fromErrno("rename", fromName));
    return {};
}

// The lock belongs to the open file description, so a second open() of the same file conflicts
// even within one process, and closing the last descriptor of the first open releases it.
support::Result<void, SystemError> lockExclusiveNoWait(int descriptor) {
    int result;
    do {
        // A signal may interrupt the call, which says nothing about the lock, so EINTR is tried
        // again. A lock held elsewhere gives EWOULDBLOCK, which leaves the loop at once.
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return support::unexpected(SystemError::fromErrno("flock"));
    return {};
}

namespace {

// Adds no second slash when the folder ends in one, which matters for a top folder of "/": "/" and
// ".Trash" give "/.Trash", while "/mnt/usb" and ".Trash" give "/mnt/usb/.Trash".
std::string joined(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

/// Makes every missing folder of an absolute path.
int ensureFolders(const std::string& path) {
    // Starting at 1 skips the leading slash, and running up to path.size() includes the last
    // folder. For "/a/b" the prefixes made are "/a" (at = 2) and "/a/b" (at = 4), each parent
    // before its child.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            std::string prefix = path.substr(0, at);
            if (prefix.empty()) continue;
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        }
    }
    // EEXIST is also what mkdir answers for a plain file, so the finished path is looked at once
    // more. stat follows links, so a link to a folder is accepted here.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

/// How strictly a Trash folder's ownership is checked.
enum class Rule {
    /// owned by the user, exactly mode 0700 (the per-user folder inside a shared ".Trash")
    privateFolder,
    /// owned by the user, not writable by group or others
    ownFolder,
};

/// Opens (and with `create`, first makes, mode 0700) the folder `name` inside the open folder
/// `parent`, never through a link, and checks the opened folder itself: 0, or the errno (EPERM for
/// a folder another user owns or others may write to).
int openTrustedChild(int parent, const char* name, bool create, uid_t uid, Rule rule, UniqueFd& out) {
    if (create && ::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return errno;
    // The flags make a link or a plain file fail at this open. The checks that follow read the
    // descriptor, so swapping the name afterwards cannot change which folder was checked.
    UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return errno == ENOTDIR ? ENOTDIR : errno;
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return errno;
    if (status.st_uid != uid) return EPERM;
    // The mask keeps the setuid, setgid and sticky bits, so a private folder of mode 01700 is
    // refused just like one of 0755.
    const mode_t mode = status.st_mode & 07777;
    // Mode 0755 passes ownFolder, since group and others cannot write, but fails privateFolder.
    // Mode 0775 fails both: 0775 & 0022 leaves 0020.
    if (rule == Rule::privateFolder ? mode != 0700 : (mode & (S_IWGRP | S_IWOTH)) != 0) return EPERM;
    // The descriptor is handed over after the last check, so a failure leaves `out` as the caller
    // passed it.
    out = std::move(folder);
    return 0;
}

/// The "files" and "info" folders of an opened Trash folder, made when `create`.
int openLayout(int trash, bool create, uid_t uid, Rule rule, UniqueFd& files, UniqueFd& info) {
    // Stops at the first failure, so "files" may already exist and be open when "info" fails.
    // Callers must go by the returned code, not by whether `files` is valid.
    if (int e = openTrustedChild(trash, "files", create, uid, rule, files)) return e;
    return openTrustedChild(trash, "info", create, uid, rule, info);
}

/// "<top>/.Trash" as a real, sticky folder, opened; invalid when it is not one.
UniqueFd openSharedTrash(int top) {
    UniqueFd shared(::openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!shared.valid()) return shared;
    struct stat status {};
    // The sticky bit keeps ordinary users from renaming or removing each other's entries, so the
    // "$uid" folder inside cannot be swapped by another user. Who owns ".Trash" itself is not
    // compared, because the folder inside gets its own owner check.
    if (::fstat(shared.get(), &status) != 0 || (status.st_mode & S_ISVTX) == 0) shared.reset();
    return shared;
}

// Gives "/a" for "/a/b", and "/" for both "/a" and "/". Since the root is its own parent, loops
// that climb with this must stop at "/" themselves.
std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The topmost folder of the item's device above its parent.
std::string topFolderOf(dev_t device, const std::string& parentPath) {
    std::string topdir = parentPath.empty() ? "/" : parentPath;
    while (topdir != "/") {
        std::string up = parentOf(topdir);
        struct stat status {};
        // The climb ends below the first parent on another device or one that cannot be read. With
        // a volume mounted at "/mnt/usb", "/mnt/usb/a/b" climbs to "/mnt/usb" and stops there
        // because "/mnt" has another device.
        if (::stat(up.c_str(), &status) != 0 || status.st_dev != device) break;
        topdir = up;
    }
    return topdir;
}

// Whether this user may make entries in the open folder: 0, or the errno (EACCES, EROFS).
int mayMakeEntriesIn(int folder) {
    // Making an entry needs both write and search permission on the folder. AT_EACCESS asks for
    // the effective user, the one a later mkdirat would be judged by.
    return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Whether the "files" and "info" of an existing Trash folder are usable or can be made: 0, or the
// errno with the name that failed.
int layoutProblem(int trash, uid_t uid, Rule rule, const char** failedName) {
    // The name is stored before each check, so on failure it is the one that failed. It points to
    // a string literal and stays valid after the return.
    for (const char* name : {"files", "info"}) {
        *failedName = name;
        UniqueFd inner;
        int e = openTrustedChild(trash, name, false, uid, rule, inner);
        // A missing folder is no problem in itself, as the move would make it. What counts then is
        // whether the Trash folder around it accepts new entries.
        if (e == ENOENT) e = mayMakeEntriesIn(trash);
        if (e != 0) return e;
    }
    return 0;
}

std::string deletionDate(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    // The format yields 19 characters for a four-digit year, such as "1970-01-01T00:00:00", which
    // fits with its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

}  // namespace

std::string percentEncodedPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // The unsigned type matters for bytes above 0x7F: as a negative char, the shift below would
    // give a negative index into `hex`.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high half of the byte comes first: 0xC3 gives hex[12] and hex[3], so "%C3". The
            // percent sign is itself encoded, as "%25", which keeps the result unambiguous to
            // decode.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> homeTrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value counts as unset and HOME is tried next. With neither absolute there is no
    // home Trash, and callers go straight to the volume's folders.
    if (data && data[0] == '/') return joined(data, "Trash");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return joined(home, ".local/share/Trash");
    return std::nullopt;
}

support::Result<OpenTrash, SystemError> openTrashFor(dev_t device, const std::string& parentPath) {
    const uid_t uid = ::getuid();
    if (auto home = homeTrashFolder()) {
        // The home Trash serves items on its own device.
        if (ensureFolders(*home) == 0) {
            // Failing to make or open the home Trash is not an error here, the volume's Trash is
            // tried instead. The device is read from the opened folder, because a rename cannot
            // cross file systems.
            UniqueFd trash(::open(home->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat status {};
            if (trash.valid() && ::fstat(trash.get(), &status) == 0 && status.st_dev == device) {
                OpenTrash open{*home, "", {}, {}};
                // Once the device matches, the choice is final: a bad "files" or "info" is
                // returned as the failure and the volume's folders are not tried.
                if (int e = openLayout(trash.get(), true, uid, Rule::ownFolder, open.files, open.info))
                    return support::unexpected(SystemError{"mkdir", *home, e});
                return open;
            }
        }
    }
    const std::string topdir = topFolderOf(device, parentPath);
    UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) return support::unexpected(SystemError{"open", topdir, errno});
    const std::string id = std::to_string(uid);
    // "$topdir/.Trash/$uid" when ".Trash" is a real, sticky folder and the user's folder in it, with
    // its "files" and "info", are real folders of the user's own that nobody else can enter: a
    // folder someone else made there in advance is never used.
    if (UniqueFd shared = openSharedTrash(top.get()); shared.valid()) {
        UniqueFd own;
        OpenTrash open{joined(joined(topdir, ".Trash"), id), topdir, {}, {}};
        // A failure at either step falls through to ".Trash-$uid" without being reported. A "$uid"
        // folder of mode 0755, for example, gives EPERM here and the move goes on with the other
        // folder.
        if (openTrustedChild(shared.get(), id.c_str(), true, uid, Rule::privateFolder, own) == 0 &&
            openLayout(own.get(), true, uid, Rule::privateFolder, open.files, open.info) == 0)
            return open;
    }
    const std::string name = ".Trash-" + id;
    const std::string path = joined(topdir, name);
    UniqueFd own;
    // This is the last choice, so its failure is the one the caller sees. The looser rule applies
    // because the folder lies directly in the top folder and need only be closed to other writers.
    if (int e = openTrustedChild(top.get(), name.c_str(), true, uid, Rule::ownFolder, own))
        return support::unexpected(SystemError{"mkdir", path, e});
    OpenTrash open{path, topdir, {}, {}};
    if (int e = openLayout(own.get(), true, uid, Rule::ownFolder, open.files, open.info))
        return support::unexpected(SystemError{"mkdir", path, e});
    return open;
}

std::optional<SystemError> trashFolderProblem(dev_t device, const std::string& parentPath) {
    const uid_t uid = ::getuid();
    if (auto home = homeTrashFolder()) {
        // The home Trash, made by the move when missing, serves the device of its nearest folder.
        std::string existing = *home;
        struct stat status {};
        while (::stat(existing.c_str(), &status) != 0 && existing != "/") existing = parentOf(existing);
        if (status.st_dev == device) return std::nullopt;
    }
    const std::string topdir = topFolderOf(device, parentPath);
    UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) return SystemError{"open", topdir, errno};
    const std::string id = std::to_string(uid);
    const char* inner = nullptr;
    if (UniqueFd shared = openSharedTrash(top.get()); shared.valid()) {
        UniqueFd own;
        const int e = openTrustedChild(shared.get(), id.c_str(), false, uid, Rule::privateFolder, own);
        if (e == 0 && layoutProblem(own.get(), uid, Rule::privateFolder, &inner) == 0) return std::nullopt;
        // A missing "$uid" folder is fine when this user could make it in the shared ".Trash".
        // Other failures go on to ".Trash-$uid", the same order openTrashFor takes.
        if (e == ENOENT && mayMakeEntriesIn(shared.get()) == 0) return std::nullopt;
    }
    const std::string name = ".Trash-" + id;
    const std::string path = joined(topdir, name);
    UniqueFd own;
    const int e = openTrustedChild(top.get(), name.c_str(), false, uid, Rule::ownFolder, own);
    if (e == ENOENT) {
        if (const int make = mayMakeEntriesIn(top.get())) return SystemError{"mkdir", path, make};
        return std::nullopt;
    }
    if (e != 0) return SystemError{"open", path, e};
    // EPERM is what openTrustedChild gives for an existing folder with the wrong owner or mode, so
    // it is reported as "open". Other codes are reported as "mkdir", with "files" or "info" added
    // to the path.
    if (const int layout = layoutProblem(own.get(), uid, Rule::ownFolder, &inner))
        return SystemError{layout == EPERM ? "open" : "mkdir", joined(path, inner), layout};
    return std::nullopt;
}

std::string describe(const SystemError& failure) {
    return failure.operation + " failed for " + failure.path + ": " + errnoText(failure.code);
}

support::Result<std::pair<std::string, std::string>, SystemError> trashFolderFor(dev_t device,
                                                                                 const std::string& parentPath) {
    // The descriptors close on return, so the caller gets paths alone, though folders made on the
    // way stay.
    auto open = openTrashFor(device, parentPath);
    if (!open) return support::unexpected(open.error());
    return std::pair{open->folder, open->topdir};
}

std::vector<std::string> volumeTrashFolders(const std::string& topdir, uid_t uid) {
    std::vector<std::string> found;
    UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) return found;
    const std::string id = std::to_string(uid);
    auto layoutTrusted = [&](int trash, Rule rule) {
        for (const char* name : {"files", "info"}) {
            UniqueFd inner;
            int e = openTrustedChild(trash, name, false, uid, rule, inner);
            // A missing "files" or "info" does not disqualify a Trash folder, but one that exists
            // and fails the check drops the whole folder from the list.
            if (e != 0 && e != ENOENT) return false;
        }
        return true;
    };
    if (UniqueFd shared = openSharedTrash(top.get()); shared.valid()) {
        UniqueFd own;
        if (openTrustedChild(shared.get(), id.c_str(), false, uid, Rule::privateFolder, own) == 0 &&
            layoutTrusted(own.get(), Rule::privateFolder))
            found.push_back(joined(joined(topdir, ".Trash"), id));
    }
    const std::string name = ".Trash-" + id;
    UniqueFd own;
    if (openTrustedChild(top.get(), name.c_str(), false, uid, Rule::ownFolder, own) == 0 &&
        layoutTrusted(own.get(), Rule::ownFolder))
        found.push_back(joined(topdir, name));
    return found;
}

support::Result<std::string, SystemError> moveToTrash(int parent, const std::string& parentPath,
                                                      const std::string& name,
                                                      const std::function<std::string(int)>& candidate,
                                                      std::time_t deletionTime, const BeforeTrashRename& beforeRename) {
    const std::string path = joined(parentPath, name);
    struct stat item {};
    // The entry itself is examined, not what a link points to, because the rename moves the link.
    if (::fstatat(parent, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return support::unexpected(SystemError{"trashItem", path, errno});

    auto opened = openTrashFor(item.st_dev, parentPath);
    if (!opened) return support::unexpected(opened.error());
    const std::string& trash = opened->folder;
    const std::string& topdir = opened->topdir;

    std::string recorded = path;
    if (!topdir.empty()) {
        // On another volume the recorded path is relative to the volume's top folder.
        recorded = topdir == "/" ? path.substr(1) : path.substr(topdir.size() + 1);
    }
    const std::string info = trashInfoText(recorded, deletionTime);

    const std::string filesPath = joined(trash, "files");
    const std::string infoPath = joined(trash, "info");
    // The folders checked are the folders used: both stay open from the check to the move.
    const int files = opened->files.get();
    const int infos = opened->info.get();
    auto done = [&](support::Result<std::string, SystemError> result) { return result; };

    for (int i = 1; i <= 10000; ++i) {
        const std::string entry = candidate(i);
        const std::string infoName = entry + ".trashinfo";
        auto descriptor = writeNewFileAt(infos, infoName.c_str(), info, 0600);
        if (!descriptor) {
            const SystemError& error = descriptor.error();
            // A .trashinfo of that name belongs to another entry, so the next candidate is tried.
            // Other failures, such as a full disk, would hit the next name as well and end the
            // move.
            if (error.operation == "open" && error.code == EEXIST) continue;
            const char* operation = error.operation == "open" ? "open" : "write";
            return done(support::unexpected(SystemError{operation, joined(infoPath, infoName), error.code}));
        }
        struct stat infoStatus {};
        // Device and inode are needed just for the callback; they let removeUnusedTrashInfo
        // recognise this very file later. The errno is saved before the descriptor is closed,
        // which could change it.
        const int statusError = beforeRename && ::fstat(descriptor->get(), &infoStatus) != 0 ? errno : 0;
        descriptor->reset();
        if (statusError != 0) {
            ::unlinkat(infos, infoName.c_str(), 0);
            return done(support::unexpected(SystemError{"write", joined(infoPath, infoName), statusError}));
        }
        // Runs once for each .trashinfo written, so one move may call it several times when
        // renames find their names taken.
        if (beforeRename &&
            !beforeRename(TrashInfoWritten{joined(infoPath, infoName), info, infoStatus.st_dev, infoStatus.st_ino})) {
            ::unlinkat(infos, infoName.c_str(), 0);
            return done(support::unexpected(SystemError{"trashItem", path, ECANCELED}));
        }
        const auto renamed = renameNoReplace(parent, name.c_str(), files, entry.c_str());
        if (renamed) return done(joined(filesPath, entry));
        ::unlinkat(infos, infoName.c_str(), 0);
        // A taken name means "files" holds an entry without a .trashinfo. The new .trashinfo is
        // already removed, so the loop can go on; other errors end the move with the item still in
        // place.
        if (!renamed.error().alreadyExists())
            return done(support::unexpected(SystemError{"rename", path, renamed.error().code}));
    }
    return done(support::unexpected(SystemError{"rename", path, EEXIST}));
}

bool removeUnusedTrashInfo(const std::string& path, const std::string& text,
                           const std::function<bool(dev_t, ino_t)>& isWrittenFile) {
    constexpr std::string_view suffix = ".trashinfo";
    const auto slash = path.rfind('/');
    // The length test demands at least one character before the suffix: "/t/info/.trashinfo" has
    // 18 characters, equal to 7 + 1 + 10, and is refused, while "/t/info/a.trashinfo" passes with
    // the entry "a".
    if (slash == std::string::npos || path.size() <= slash + 1 + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string infoFolder = path.substr(0, slash);
    const std::string infoName = path.substr(slash + 1);
    const std::string entry = infoName.substr(0, infoName.size() - suffix.size());
    const auto parentSlash = infoFolder.rfind('/');
    if (parentSlash == std::string::npos || infoFolder.substr(parentSlash + 1) != "info") return false;
    const std::string trash = infoFolder.substr(0, parentSlash);

    UniqueFd files(::open(joined(trash, "files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd infos(::open(infoFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.valid() || !infos.valid()) return false;
    struct stat moved {};
    // Only ENOENT proves that the item never arrived. Success means the .trashinfo is in use, and
    // another error leaves the question open, so both keep the file.
    if (::fstatat(files.get(), entry.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;

    UniqueFd descriptor(::openat(infos.get(), infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.valid()) return false;
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (!isWrittenFile(status.st_dev, status.st_ino)) return false;
    // The loop below reads no more than text.size() bytes, so without this test a longer file that
    // merely begins with the text would match.
    if (status.st_size != static_cast<off_t>(text.size())) return false;
    std::string contents(text.size(), '\0');
    std::size_t got = 0;
    while (got < contents.size()) {
        ssize_t n = ::read(descriptor.get(), contents.data() + got, contents.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes here means the file shrank after its size was taken, and it is then
        // left alone.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    if (contents != text) return false;
    return ::unlinkat(infos.get(), infoName.c_str(), 0) == 0;
}

// The local time zone enters the text, so building it again later can give different bytes. A
// cleanup that compares exact text needs the string handed to beforeRename.
std::string trashInfoText(const std::string& recordedPath, std::time_t deletionTime) {
    return "[Trash Info]\nPath=" + percentEncodedPath(recordedPath) + "\nDeletionDate=" + deletionDate(deletionTime) +
           "\n";
}

}  // namespace platform
