#include "cleanup/restore/CleanupRecovery.h"

#include <algorithm>
#include <map>
#include <optional>

#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/RecordedObject.h"
#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/RunHashing.h"
#include "platform/UniqueFd.h"
#include "platform/fsops/FileOps.h"
#include "platform/restore/FileType.h"
#include "platform/trash/TrashCalls.h"
#include "support/Hash.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace cleanup {

std::unordered_map<FileIdentity, CleanupRecovery::TrashEntry> CleanupRecovery::trashIndex(
    const std::vector<std::string>& folders) {
    std::unordered_map<FileIdentity, TrashEntry> index;
    for (const auto& given : folders) {
        // A desktop Trash folder keeps its items in "files"; a plain folder holds them itself.
        std::string folder = given;
        std::string files = support::appendingPathComponent(given, "files");
        if (auto inner = platform::stampAt(platform::workingFolder, files.c_str());
            inner && platform::fileTypeOfMode(inner->type) == platform::FileType::directory)
            folder = files;
        auto opened = platform::openFolder(folder);
        if (!opened) continue;
        const platform::UniqueFd fd = std::move(*opened);
        auto names = platform::namesInFolder(fd.get());
        if (names) {
            for (const auto& name : *names) {
                auto stamp = platform::stampAt(fd.get(), name.c_str());
                if (!stamp) continue;
                index[FileIdentity::ofStatus(stamp->device, stamp->inode)] =
                    TrashEntry{support::appendingPathComponent(folder, name), *stamp};
            }
        }
    }
    return index;
}

namespace {

/// Settles the put backs of a run that stopped between a "puttingBack" line and its "putBack" line.
void settlePutBacks(const CleanupRecord& record, JournalWriter& writer, const support::Clock& clock,
                    CleanupRecovery::Outcome& outcome) {
    for (const auto& pending : record.interruptedPutBacks) {
        auto trashed = std::find_if(record.trashed.begin(), record.trashed.end(),
                                    [&](const TrashedItem& item) { return item.trashPath == pending.trashPath; });
        if (trashed == record.trashed.end() || !trashed->identity) {
            outcome.unresolvedPutBacks.push_back(pending);
            continue;
        }
        // The item keeps its device and inode through the rename, in either place.
        const RecordedObject recorded{trashed->identity, std::nullopt};
        auto isTheItem = [&](const std::string& path) {
            auto stamp = platform::stampAt(platform::workingFolder, path.c_str());
            return stamp && isRecordedObject(*stamp, recorded);
        };
        std::optional<PutBackOutcome> settled;
        std::optional<std::string> detail;
        if (isTheItem(pending.trashPath)) {
            settled = PutBackOutcome::failed;
            detail = PARDLE_TR_NOOP("CleanupEngine", "The put back stopped before moving it.");
        } else if (isTheItem(pending.path)) {
            settled = PutBackOutcome::restored;
        }
        if (!settled) {
            outcome.unresolvedPutBacks.push_back(pending);
            continue;
        }
        auto line = JournalLine::make(JournalLine::Event::putBack, clock.now());
        line.restore = JournalLine::Restore{pending.trashPath, pending.path, *settled, detail};
        if (!writer.write(line)) {
            outcome.unresolvedPutBacks.push_back(pending);
            continue;
        }
        if (*settled == PutBackOutcome::restored) {
            PutBack::removeTrashInfo(pending.trashPath);
            outcome.putBack.push_back(*trashed);
        } else {
            outcome.stillInTrash.push_back(*trashed);
        }
    }
}

}  // namespace

CleanupRecovery::Outcome CleanupRecovery::recover(const std::string& journalFolder,
                                                  const std::vector<std::string>& trashFolders,
                                                  const support::Clock& clock) {
    Outcome outcome;
    CleanupJournal journal;
    journal.directory = journalFolder;
    std::optional<std::unordered_map<FileIdentity, TrashEntry>> index;

    for (const auto& record : journal.records()) {
        const bool unfinished = !record.isFinished();
        if (record.interrupted.empty() && record.interruptedPutBacks.empty() && !unfinished) continue;
        auto reopened = journal.reopen(record.id);
        if (!reopened) {
            outcome.unresolved.insert(outcome.unresolved.end(), record.interrupted.begin(), record.interrupted.end());
            outcome.unresolvedPutBacks.insert(outcome.unresolvedPutBacks.end(), record.interruptedPutBacks.begin(),
                                              record.interruptedPutBacks.end());
            continue;
        }
        std::shared_ptr<JournalWriter> writer = *reopened;
        if (!writer->lock()) continue;  // a live run: its moves are its own

        // A run killed midway never wrote "finished": what it did move stays in the Trash, and the
        // scan saved before it still shows those items where nothing is now.
        if (unfinished)
            for (const auto& item : record.remainingTrashed())
                if (!platform::stampAt(platform::workingFolder, item.path.c_str()))
                    outcome.trashedByUnfinishedRuns.push_back(item);

        // When each move was announced: the object it names existed then.
        auto movingDates = journalDatesByPath(journal.path(record.id), JournalLine::Event::moving);

        for (const auto& move : record.interrupted) {
            std::optional<support::Date> announcedAt;
            if (auto found = movingDates.find(move.path); found != movingDates.end()) announcedAt = found->second;
            RecordedObject recorded{move.identity, announcedAt};

            const auto stamp = platform::stampAt(platform::workingFolder, move.path.c_str());
            const bool present = stamp.has_value();
            // A move handed to the helper whose item is gone may have been carried out: without an
            // identity to find it by, it stays unresolved rather than being called not moved.
            const bool helperMayHaveMoved = move.byAdministrator == true && !present;
            if (!move.identity && helperMayHaveMoved) {
                outcome.unresolved.push_back(move);
                continue;
            }
            if (!move.identity || (present && isRecordedObject(*stamp, recorded))) {
                auto line = JournalLine::make(JournalLine::Event::skipped, clock.now());
                line.skipped =
                    SkippedItem{move.path,
                                move.logicalPath,
                                move.ruleID,
                                move.bytes,
                                present ? CleanupProblem::cancelled : CleanupProblem::missing,
                                std::string(PARDLE_TR_NOOP("CleanupEngine", "The run stopped before moving it."))};
                if (writer->write(line)) {
                    outcome.notMoved.push_back(move);
                    // The .trashinfo written for a rename that never happened would list the item in
                    // the desktop's Trash: it goes, when it is the very file this run wrote.
                    if (move.trashInfo) {
                        const FileIdentity infoFile = move.trashInfo->identity.deviceAndInode();
                        (void)platform::removeUnusedTrashInfo(
                            move.trashInfo->path, move.trashInfo->text, [&](dev_t device, ino_t inode) {
                                return FileIdentity::ofStatus(device, inode) == infoFile;
                            });
                    }
                } else
                    outcome.unresolved.push_back(move);
                continue;
            }

            if (!index) index = trashIndex(trashFolders);
            auto entry = index->find(move.identity->deviceAndInode());
            // The entry must be the moved object itself, not a later file that got its inode. Its
            // change time says nothing here (the move into the Trash changed it): only a birth time does.
            RecordedObject inTrash = recorded;
            if (entry != index->end() && !entry->second.stamp.birthTime) inTrash.existedAt.reset();
            if (entry == index->end() || !isRecordedObject(entry->second.stamp, inTrash)) {
                outcome.unresolved.push_back(move);
                continue;
            }
            TrashedItem item{move.path,  move.logicalPath,  entry->second.path, move.ruleID,
                             move.bytes, move.logicalBytes, move.identity,      move.byAdministrator};
            auto line = JournalLine::make(JournalLine::Event::trashed, clock.now());
            line.trashed = item;
            if (writer->write(line)) {
                outcome.recovered.push_back(item);
                index->erase(entry);
            } else {
                outcome.unresolved.push_back(move);
            }
        }
        settlePutBacks(record, *writer, clock, outcome);
        // Releasing the writer closes the descriptor and drops the lock; no "finished" line.
    }
    return outcome;
}

std::size_t hashValue(const CleanupRecovery::Outcome& outcome) {
    return support::hashValues(outcome.recovered, outcome.trashedByUnfinishedRuns, outcome.notMoved, outcome.unresolved,
                               outcome.putBack, outcome.stillInTrash, outcome.unresolvedPutBacks.size());
}

}  // namespace cleanup
