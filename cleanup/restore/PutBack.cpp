#include "cleanup/restore/PutBack.h"

#include <cerrno>
#include <map>
#include <memory>

#include "cleanup/IoQueue.h"
#include "cleanup/restore/RecordedObject.h"
#include "cleanup/run/RunHashing.h"
#include "platform/UniqueFd.h"
#include "platform/fsops/FileOps.h"
#include "platform/machine/UserAccounts.h"
#include "platform/restore/RestoreCalls.h"
#include "platform/trash/TrashCalls.h"
#include "support/Hash.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace cleanup {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

/// The freedesktop Trash keeps "info/<name>.trashinfo" beside "files/<name>": once the item is back
/// it is no longer in the Trash, so its record goes too (a failure leaves a stale record only).
void PutBack::removeTrashInfo(const std::string& trashPath) {
    std::string filesFolder = support::deletingLastPathComponent(trashPath);
    if (support::lastPathComponent(filesFolder) != "files") return;
    std::string infoFolder = support::appendingPathComponent(support::deletingLastPathComponent(filesFolder), "info");
    auto info = platform::openFolderAt(platform::workingFolder, infoFolder.c_str());
    if (!info) return;
    std::string record = support::lastPathComponent(trashPath) + ".trashinfo";
    (void)platform::removeEntryAt(info->get(), record.c_str());
}

namespace {

void appendLine(const std::shared_ptr<JournalWriter>& writer, const TrashedItem& item, PutBackOutcome outcome,
                const std::optional<std::string>& detail, support::Date date) {
    if (!writer) return;
    auto line = JournalLine::make(JournalLine::Event::putBack, date);
    line.restore = JournalLine::Restore{item.trashPath, item.path, outcome, detail};
    (void)writer->write(line);
}

}  // namespace

PutBackOutcome PutBack::restoreItem(const TrashedItem& item, std::optional<support::Date> trashedAt) {
    std::optional<std::string> detail;
    return restoreItem(item, trashedAt, detail, {});
}

PutBackOutcome PutBack::restoreItem(const TrashedItem& item, std::optional<support::Date> trashedAt,
                                    std::optional<std::string>& detail, const std::function<bool()>& beforeRename) {
    std::string trashPath = withoutTrailingSlashes(item.trashPath);
    std::string path = withoutTrailingSlashes(item.path);
    std::string trashName = support::lastPathComponent(trashPath);
    std::string name = support::lastPathComponent(path);
    if (trashName.empty() || trashName == "/" || name.empty() || name == "/") return PutBackOutcome::failed;

    // The Trash folder is opened once; the check and the rename both work on its entry.
    auto opened = platform::openFolder(support::deletingLastPathComponent(trashPath));
    if (!opened) return opened.error().code == ENOENT ? PutBackOutcome::goneFromTrash : PutBackOutcome::failed;
    const platform::UniqueFd trashFolder = std::move(*opened);

    auto stamp = platform::stampAt(trashFolder.get(), trashName.c_str());
    if (!stamp) return stamp.error().isMissing() ? PutBackOutcome::goneFromTrash : PutBackOutcome::failed;
    if (!isRecordedObject(*stamp, RecordedObject{item.identity, trashedAt})) return PutBackOutcome::replacedInTrash;

    if (platform::statusAtPath(path)) return PutBackOutcome::occupied;

    // Missing folders on the way back are made again, each relative to its opened parent; a link
    // anywhere on the way fails the put back and the item stays in the Trash.
    // An existing folder on the way that someone else made and others may write to is not where the
    // item came from: the item stays in the Trash.
    auto parent = platform::openOrCreateFolderChainFor(support::deletingLastPathComponent(path), platform::realUser());
    if (!parent) {
        if (parent.error().code == EPERM && !parent.error().path.empty())
            detail = "The folder \"" + parent.error().path + "\" belongs to another user and others can write to it.";
        return PutBackOutcome::failed;
    }
    if (beforeRename && !beforeRename()) {
        detail = PARDLE_TR_NOOP("CleanupEngine", "The put back couldn't be recorded in the journal.");
        return PutBackOutcome::failed;
    }

    const auto renamed = platform::renameNoReplace(trashFolder.get(), trashName.c_str(), parent->get(), name.c_str());
    if (renamed) {
        removeTrashInfo(trashPath);
        return PutBackOutcome::restored;
    }
    if (renamed.error().alreadyExists()) return PutBackOutcome::occupied;
    if (renamed.error().isMissing()) return PutBackOutcome::goneFromTrash;
    return PutBackOutcome::failed;
}

std::vector<PutBack::Result> PutBack::run(const std::vector<TrashedItem>& items,
                                          const std::optional<std::string>& runID,
                                          const std::optional<CleanupJournal>& journal,
                                          AdministratorTrash* administrator, const support::Clock& clock) {
    std::shared_ptr<JournalWriter> writer;
    std::map<std::string, support::Date> trashedDates;
    bool journalBusy = false;
    if (runID && journal) {
        IoQueue::run([&] {
            if (!RunID::isValid(*runID)) return;
            auto reopened = journal->reopen(*runID);
            if (!reopened) return;
            // The run's lock, as the run and the recovery hold it: while another holds it, its lines
            // are being written and nothing is put back, so the two never interleave.
            if (!(*reopened)->lock()) {
                journalBusy = true;
                return;
            }
            writer = *reopened;
            trashedDates = journalDatesByPath(journal->path(*runID), JournalLine::Event::trashed);
        });
    }
    if (journalBusy) {
        std::vector<Result> results;
        results.reserve(items.size());
        for (const auto& item : items)
            results.push_back(
                Result{item, PutBackOutcome::failed,
                       std::string(PARDLE_TR_NOOP(
                           "CleanupEngine", "Its cleanup's journal is in use right now. Try again in a moment."))});
        return results;
    }

    std::map<std::string, std::pair<PutBackOutcome, std::optional<std::string>>> outcomes;
    IoQueue::run([&] {
        for (const auto& item : items) {
            if (item.byAdministrator == true) continue;
            std::optional<support::Date> trashedAt;
            if (auto found = trashedDates.find(item.trashPath); found != trashedDates.end()) trashedAt = found->second;
            std::optional<std::string> detail;
            auto announce = [&] {
                if (!writer) return true;
                auto line = JournalLine::make(JournalLine::Event::puttingBack, clock.now());
                line.puttingBack = JournalLine::PendingPutBack{item.trashPath, item.path};
                return writer->write(line).has_value();
            };
            PutBackOutcome outcome = restoreItem(item, trashedAt, detail, announce);
            appendLine(writer, item, outcome, detail, clock.now());
            outcomes[item.trashPath] = {outcome, detail};
        }
    });

    for (const auto& item : items) {
        if (item.byAdministrator != true) continue;
        PutBackOutcome outcome = administrator ? administrator->putBack(item) : PutBackOutcome::needsAdministrator;
        IoQueue::run([&] { appendLine(writer, item, outcome, std::nullopt, clock.now()); });
        outcomes[item.trashPath] = {outcome, std::nullopt};
    }

    std::vector<Result> results;
    results.reserve(items.size());
    for (const auto& item : items) {
        auto found = outcomes.find(item.trashPath);
        if (found == outcomes.end())
            results.push_back(Result{item, PutBackOutcome::failed, std::nullopt});
        else
            results.push_back(Result{item, found->second.first, found->second.second});
    }
    // The writer is released here, closing the journal.
    if (writer) IoQueue::run([&] { writer.reset(); });
    return results;
}

std::size_t hashValue(const PutBack::Result& result) {
    return support::hashValues(result.item, result.outcome, result.detail);
}

}  // namespace cleanup
