/*
 * Works out an application's folders from environment variables and carries files of an earlier
 * layout into them. The environment comes in as a function, so a caller can supply its own
 * variables. moveEarlierLayout pairs each earlier path with its new one, hands the pairs that need
 * it to moveItem and sorts the outcomes into lists, then narrows the three folders. The final step
 * of a move is a rename that refuses an existing target, so whatever already stands there is not
 * overwritten.
 */
#include "platform/paths/AppFolders.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <system_error>

#include "platform/PrivateFiles.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// With HOME=/home/u, a cache variable of "relative/cache" is ignored and gives /home/u/.cache.
// HOME must be absolute too; otherwise the result is /.cache. An empty value fails the same test
// on its first character.
fs::path baseFolder(const std::function<const char*(const char*)>& environment, const char* variable,
                    const char* fallback) {
    const char* value = environment(variable);
    if (value != nullptr && value[0] == '/') return value;
    const char* home = environment("HOME");
    return fs::path(home != nullptr && home[0] == '/' ? home : "/") / fallback;
}

// lstat does not follow links, so a dangling link counts as something. So does any error but
// ENOENT: when a look-up is refused, the path is treated as taken.
bool somethingAt(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

std::string systemText(int code) {
    return std::generic_category().message(code);
}

// The kernel checks and renames in one step, so nothing can slip into the target between a look
// and the move. errno is saved at once, before another call can change it.
bool renameNoReplace(const fs::path& from, const fs::path& to, int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    return false;
}

/// Flushes a copied tree's files to the disk before the copy takes the original's place.
void syncTree(const fs::path& root) {
    // Flushing is best effort: a file that cannot be opened is skipped and the move goes on.
    std::error_code ignored;
    auto syncOne = [](const fs::path& path) {
        // O_NOFOLLOW keeps a link from leading the flush to a file outside the tree.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    };
    if (fs::is_directory(fs::symlink_status(root, ignored))) {
        for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (!it->is_symlink(ignored)) syncOne(it->path());
        }
    }
    // Handles a root that is a plain file, and flushes a root folder after its contents.
    syncOne(root);
}

}  // namespace

const char* AppFolders::defaultEnvironment(const char* name) {
    return std::getenv(name);
}

fs::path configHome(const std::function<const char*(const char*)>& environment) {
    return baseFolder(environment, "XDG_CONFIG_HOME", ".config");
}

fs::path cacheHome(const std::function<const char*(const char*)>& environment) {
    return baseFolder(environment, "XDG_CACHE_HOME", ".cache");
}

fs::path dataHome(const std::function<const char*(const char*)>& environment) {
    return baseFolder(environment, "XDG_DATA_HOME", ".local/share");
}

AppFolders AppFolders::of(std::string_view appIdentifier, const std::function<const char*(const char*)>& environment) {
    const std::string id(appIdentifier);
    return AppFolders{configHome(environment) / id, cacheHome(environment) / id, dataHome(environment) / id};
}

bool moveItem(const fs::path& from, const fs::path& to, std::string& problem) {
    // The rename needs the target's parent folder to exist.
    if (auto made = makePrivateFolders(to.parent_path().string()); !made) {
        problem = "couldn't make " + to.parent_path().string() + ": " + systemText(made.error().code);
        return false;
    }
    std::error_code error;
    int code = 0;
    if (renameNoReplace(from, to, code)) return true;
    // Only EXDEV, a target on another file system, is worth a copy. Other errors, such as EEXIST,
    // end the move with the original in place.
    if (code != EXDEV) {
        problem = "couldn't move it to " + to.string() + ": " + systemText(code);
        return false;
    }
    // Another file system: a whole copy beside the target first, so that the target is never
    // half there, then the original goes.
    const fs::path partial =
        to.parent_path() / ("." + to.filename().string() + ".moving-" + std::to_string(::getpid()));
    // The process id keeps two running processes from sharing a partial copy. A leftover under the
    // same name is cleared first, so that old files don't mix with the new copy.
    fs::remove_all(partial, error);
    // Links are copied as links, not as the files they point to.
    fs::copy(from, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        problem = "couldn't copy it to " + to.parent_path().string() + ": " + error.message();
        fs::remove_all(partial, error);
        return false;
    }
    syncTree(partial);
    // The target may have appeared during the copy. Then the copy is thrown away and the original
    // stays.
    if (!renameNoReplace(partial, to, code)) {
        problem = "couldn't move it to " + to.string() + ": " + systemText(code);
        fs::remove_all(partial, error);
        return false;
    }
    // From here the move has succeeded. A failed removal still returns true but sets problem, so
    // callers must look at problem in both cases.
    fs::remove_all(from, error);
    if (error) problem = "moved, but the earlier copy couldn't be removed: " + error.message();
    return true;
}

LayoutMove moveEarlierLayout(std::string_view appIdentifier, const AppFolders& folders,
                             const std::function<const char*(const char*)>& environment) {
    const std::string id(appIdentifier);
    std::vector<std::pair<fs::path, fs::path>> moves;
    const fs::path configBase = configHome(environment);
    for (const std::string& domain : {id, id + ".agent"}) {
        for (const char* suffix : {".plist", ".plist.bad"}) {
            // For example, org.example.App.plist goes from the base folder into the application's
            // own folder under the same name.
            moves.emplace_back(configBase / (domain + suffix), folders.config / (domain + suffix));
        }
    }
    const fs::path earlierData = dataHome(environment) / id;
    for (const char* name : {"Scans", "Explanations.json"}) {
        moves.emplace_back(earlierData / name, folders.cache / name);
    }

    LayoutMove result;
    for (const auto& [from, to] : moves) {
        // Both paths are equal when, say, the cache and data variables name the same folder; the
        // item would otherwise be reported as kept beside itself.
        if (from == to || !somethingAt(from)) continue;
        // This look only sorts the item into keptBeside. Something that appears after it makes
        // moveItem fail, and the item lands in problems.
        if (somethingAt(to)) {
            result.keptBeside.push_back(from.string());
            continue;
        }
        std::string problem;
        if (moveItem(from, to, problem)) {
            result.moved.push_back(from.string());
            if (!problem.empty()) result.problems.push_back(from.string() + ": " + problem);
        } else {
            result.problems.push_back(from.string() + ": " + problem);
        }
    }
    // What an earlier version left open to other users is this user's alone from now on.
    for (const auto& folder : {folders.config, folders.cache, folders.data}) {
        // Runs after the moves, so that items just brought in are covered too.
        auto narrowing = narrowToOwner(folder.string());
        std::move(narrowing.narrowed.begin(), narrowing.narrowed.end(), std::back_inserter(result.narrowed));
        std::move(narrowing.problems.begin(), narrowing.problems.end(), std::back_inserter(result.problems));
    }
    return result;
}

}  // namespace platform
