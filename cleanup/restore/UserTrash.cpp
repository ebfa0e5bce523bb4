/*
 * Finds the Trash folders of the user, counts and measures their contents, and empties them.
 * Emptying first reduces the given folders to those that are known, well shaped and real, then
 * takes a summary, opens the journal run, lets the administrator erase its items, and removes the
 * rest folder by folder. A second summary of the same folders gives the freed bytes by difference.
 * The journal writer, when there is one, lives from before the first removal until the closing
 * lines are written. Listing, removal and journal writes go through the io queue, while measuring
 * runs on the calling thread.
 */
#include "cleanup/restore/UserTrash.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "cleanup/IoQueue.h"
#include "node-model/NodeValues.h"
#include "platform/UniqueFd.h"
#include "platform/fsops/FileOps.h"
#include "platform/machine/UserAccounts.h"
#include "platform/restore/RestoreCalls.h"
#include "platform/trash/TrashCalls.h"
#include "scanner/DiskScanner.h"
#include "support/Paths.h"

namespace cleanup {

namespace {

// Left out of the counts and of the listed paths, yet removed with the rest when the Trash is
// emptied, even if the confirmed list does not name it.
constexpr const char* storeName = ".DS_Store";

bool isRealFolder(const std::string& path) {
    auto status = platform::statusAtPath(path);
    return status && status->type == platform::ItemStatus::Type::directory;
}

/// The names in the Trash folder's "files": none when the folder or its "files" cannot be listed;
/// an empty list when there is no "files" yet.
std::optional<std::vector<std::string>> listItems(const std::string& folder) {
    auto trash = platform::openFolderAt(platform::workingFolder, folder.c_str());
    if (!trash) return std::nullopt;
    auto files = platform::openFolderAt(trash->get(), "files");
    if (!files) {
        // A Trash without "files" is empty only if the Trash folder itself can be listed;
        // otherwise it counts as unreadable, like a failure to open "files" for another reason.
        if (files.error().code == ENOENT)
            return platform::namesInFolder(trash->get()).has_value()
                       ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                       : std::nullopt;
        return std::nullopt;
    }
    auto names = platform::namesInFolder(files->get());
    if (!names) return std::nullopt;
    return std::move(*names);
}

// No real "files" folder measures as zero, while a failed scan gives nothing, so the caller can
// tell the two apart.
std::optional<node_model::NodeSizes> measure(const std::string& folder) {
    std::string files = support::appendingPathComponent(folder, "files");
    if (!isRealFolder(files)) return node_model::NodeSizes::zero;
    const scanner::ScanOptions options{.countsClonesOnce = true};
    auto scanned = scanner::DiskScanner::scan(files, options);
    if (!scanned) return std::nullopt;
    return scanned->tree.sizes(node_model::NodeID::root);
}

}  // namespace

std::string UserTrash::homeTrashFolder(const std::string& home) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Testing the first character sends an unset, empty or relative value to the home folder's
    // default.
    if (data && data[0] == '/') return support::appendingPathComponent(data, "Trash");
    return support::appendingPathComponent(home, ".local/share/Trash");
}

std::vector<std::string> UserTrash::folders(const std::string& home) {
    // An unreadable mount table counts as an empty one, which leaves just the home Trash as a
    // candidate.
    return folders(home, platform::readMountTable().value_or(std::vector<platform::MountEntry>{}),
                   platform::realUser());
}

std::vector<std::string> UserTrash::folders(const std::string& home, const std::vector<platform::MountEntry>& mounts,
                                            uid_t uid) {
    std::vector<std::string> candidates{homeTrashFolder(home)};
    // Every volume a move can choose a Trash folder on, tmpfs ones included, under the same checks
    // the move makes: a folder another user made for us in advance is not ours.
    for (const auto& volume : platform::trashVolumeMountPoints(mounts))
        for (auto& folder : platform::volumeTrashFolders(volume, uid)) candidates.push_back(std::move(folder));
    std::vector<std::string> found;
    // The first occurrence of a path is kept, so the home Trash stays in front and no folder is
    // counted or emptied twice under the same text.
    for (const auto& candidate : candidates)
        if (isRealFolder(candidate) && std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    return found;
}

bool UserTrash::isTrashFolder(const std::string& path, const std::string& home) {
    if (path == homeTrashFolder(home)) return true;
    // For user id 1000, "/mnt/a/.Trash-1000" and "/mnt/a/.Trash/1000" match, while
    // "/mnt/a/.Trash/1001" does not.
    const std::string id = std::to_string(platform::realUser());
    std::string last = support::lastPathComponent(path);
    if (last == ".Trash-" + id) return true;
    std::string parent = support::deletingLastPathComponent(path);
    return last == id && support::lastPathComponent(parent) == ".Trash";
}

UserTrash::Summary UserTrash::summary(const std::vector<std::string>& folders) {
    Summary summary;
    for (const auto& folder : folders) {
        // A path that is no real folder is passed over without being reported; the unreadable list
        // is for folders that exist but refuse listing.
        if (!isRealFolder(folder)) continue;
        auto names = IoQueue::run([&] { return listItems(folder); });
        if (!names) {
            summary.unreadableFolders.push_back(folder);
            continue;
        }
        summary.folders.push_back(folder);
        const std::string files = support::appendingPathComponent(folder, "files");
        for (const auto& name : *names) {
            if (name == storeName) continue;
            ++summary.itemCount;
            summary.itemPaths.push_back(support::appendingPathComponent(files, name));
        }
        // If measuring fails, the items stay counted and the folder adds nothing to the sizes.
        if (auto sizes = measure(folder)) summary.sizes += *sizes;
    }
    return summary;
}

UserTrash::RemovedContents UserTrash::removeContents(const std::string& folder,
                                                     const std::optional<std::vector<std::string>>& only) {
    RemovedContents removed;
    auto trash = platform::openFolderAt(platform::workingFolder, folder.c_str());
    // When the Trash folder or its "files" cannot be opened or listed, the result is zero removed
    // and no failed paths.
    if (!trash) return removed;
    auto openedFiles = platform::openFolderAt(trash->get(), "files");
    if (!openedFiles) return removed;
    const platform::UniqueFd files = std::move(*openedFiles);
    auto names = platform::namesInFolder(files.get());
    if (!names) return removed;
    auto openedInfo = platform::openFolderAt(trash->get(), "info");
    // Without an "info" folder the descriptor stays invalid: items are still removed and both
    // record steps are skipped.
    const platform::UniqueFd info = openedInfo ? std::move(*openedInfo) : platform::UniqueFd();
    std::string filesPath = support::appendingPathComponent(folder, "files");
    std::unordered_set<std::string> chosen;
    if (only) chosen.insert(only->begin(), only->end());
    for (const auto& name : *names) {
        // An absent list lets everything through, whereas an empty list keeps every entry but
        // ".DS_Store". Names are compared as full paths, built the same way as in the summary, so
        // the folder text must be the same in both.
        if (only && name != storeName && !chosen.count(support::appendingPathComponent(filesPath, name))) continue;
        // The item goes before its record: if removal fails, the record stays with what is left of
        // the item.
        if (!platform::removeTreeAt(files.get(), name.c_str())) {
            removed.failedPaths.push_back(support::appendingPathComponent(filesPath, name));
            continue;
        }
        if (name != storeName) ++removed.count;
        if (info.valid()) (void)platform::removeEntryAt(info.get(), (name + ".trashinfo").c_str());
    }
    // Records left without their item (its item was erased by the administrator, or went some other
    // way) describe nothing any more.
    if (info.valid()) {
        const std::string suffix = ".trashinfo";
        for (const auto& record : platform::namesInFolder(info.get()).value_or(std::vector<std::string>{})) {
            // The length test keeps the subtraction from wrapping and passes over a bare
            // ".trashinfo", which would give an empty item name. "a.txt.trashinfo" has 15
            // characters, less 10 for the suffix, which leaves "a.txt".
            if (record.size() <= suffix.size() ||
                record.compare(record.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            std::string item = record.substr(0, record.size() - suffix.size());
            // Only an item known to be missing loses its record; any other error in examining it
            // keeps the record.
            if (auto status = platform::statusAt(files.get(), item.c_str()); !status && status.error().isMissing())
                (void)platform::removeEntryAt(info.get(), record.c_str());
        }
    }
    return removed;
}

UserTrash::EmptyResult UserTrash::empty(const std::vector<std::string>& folders, const std::string& home,
                                        const std::optional<CleanupJournal>& journal, const std::string& source,
                                        AdministratorTrash* administrator, const support::Clock& clock,
                                        const std::optional<std::vector<std::string>>& counted) {
    return emptyAmong(folders, UserTrash::folders(home), home, journal, source, administrator, clock, counted);
}

UserTrash::EmptyResult UserTrash::emptyAmong(const std::vector<std::string>& folders,
                                             const std::vector<std::string>& userFolders, const std::string& home,
                                             const std::optional<CleanupJournal>& journal, const std::string& source,
                                             AdministratorTrash* administrator, const support::Clock& clock,
                                             const std::optional<std::vector<std::string>>& counted) {
    std::vector<std::string> kept;
    for (const auto& folder : folders) {
        // All three tests must hold: the exact text is among the user's folders, the path has the
        // shape of a Trash folder, and a real folder stands there now.
        bool known = std::find(userFolders.begin(), userFolders.end(), folder) != userFolders.end();
        if (known && isTrashFolder(folder, home) && isRealFolder(folder)) kept.push_back(folder);
    }
    Summary before = summary(kept);
    if (counted) {
        // What is journalled as planned is what was confirmed and is still there.
        std::unordered_set<std::string> present(before.itemPaths.begin(), before.itemPaths.end());
        // If five paths were confirmed, one has since gone and two new items arrived, the planned
        // count is four.
        before.itemCount = std::count_if(counted->begin(), counted->end(),
                                         [&](const std::string& path) { return present.count(path) > 0; });
    }

    EmptyResult result;
    std::shared_ptr<JournalWriter> writer;
    if (journal) {
        JournalLine::Start start{CleanupKind::emptyTrash, source, before.itemCount, before.sizes.allocated,
                                 std::nullopt};
        support::Date date = clock.now();
        IoQueue::run([&] {
            // The run begins before anything is erased. If it cannot begin, the writer stays null
            // and the emptying goes on without a run identifier.
            if (auto begun = journal->begin(start, date)) writer = *begun;
        });
        if (writer) result.runID = writer->runID();
    }

    // This must come before the loop below: it assigns the count and the failed paths, which the
    // loop then adds to. The loop also clears the records whose items were erased here.
    if (administrator) {
        AdministratorErasure erasure = administrator->eraseItemsInTrash();
        result.removedCount = erasure.erasedCount;
        result.failedPaths = erasure.failedPaths;
        result.administratorFailure = erasure.failure;
    }

    // Only folders that the first summary could list are emptied, and the same ones are measured
    // again afterwards.
    for (const auto& folder : before.folders) {
        RemovedContents removed = IoQueue::run([&] { return removeContents(folder, counted); });
        result.removedCount += removed.count;
        result.failedPaths.insert(result.failedPaths.end(), removed.failedPaths.begin(), removed.failedPaths.end());
    }

    Summary after = summary(before.folders);
    // From 500 bytes to 200 gives 300. If the folders grew meanwhile, say from 500 to 600, the
    // answer is 0, since the unsigned field cannot hold a negative difference.
    result.removedBytes =
        before.sizes.allocated > after.sizes.allocated ? before.sizes.allocated - after.sizes.allocated : 0;

    if (writer) {
        auto emptied = JournalLine::make(JournalLine::Event::emptiedTrash, clock.now());
        emptied.emptied = JournalLine::Emptied{result.removedCount, result.removedBytes,
                                               static_cast<std::int64_t>(result.failedPaths.size())};
        auto finished = JournalLine::make(JournalLine::Event::finished, clock.now());
        finished.finish = JournalLine::Finish{false};
        IoQueue::run([&] {
            // The finished line is written only after the totals were, so a run marked finished
            // here has them. This reference to the writer is then released on the io queue too.
            if (writer->write(emptied)) (void)writer->write(finished);
            writer.reset();
        });
    }
    return result;
}

}  // namespace cleanup
