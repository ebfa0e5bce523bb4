/*
 * Decides whether an object found on disk can be the one a journal recorded, and reads from a
 * run's journal file the line dates that serve as proof of when the object existed.
 */
#include "cleanup/restore/RecordedObject.h"

#include <fstream>
#include <iterator>

#include "cleanup/run/CleanupJournal.h"

namespace cleanup {

bool isRecordedObject(const platform::ObjectStamp& now, const RecordedObject& recorded) {
    // With a proof dated 1000 and no birth time to compare, an object created at 1001 still passes
    // and one created at 1001.5 is rejected.
    bool sameBirth = false;
    if (recorded.identity) {
        const FileIdentity& identity = *recorded.identity;
        if (FileIdentity::ofStatus(now.device, now.inode) != identity.deviceAndInode()) return false;
        if (identity.kind && fileKindOfType(now.type) != identity.kind) return false;
        // A birth time counts only when both sides have one: a difference rejects the object, a
        // match makes the date check below unnecessary.
        if (identity.birthTime && now.birthSeconds) {
            if (*now.birthSeconds != *identity.birthTime) return false;
            sameBirth = true;
        }
    }
    // An equal birth time settles it; otherwise the object must not be younger than the journal's proof.
    if (!sameBirth && recorded.existedAt &&
        now.createdNoLaterThan() > recorded.existedAt->unixTime() + journalDateSlack)
        return false;
    return true;
}

std::map<std::string, support::Date> journalDatesByPath(const std::string& journalFile, JournalLine::Event event) {
    std::map<std::string, support::Date> dates;
    std::ifstream file(journalFile, std::ios::binary);
    if (!file) return dates;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const auto& line : decodeJournalLines(bytes)) {
        if (line.event != event) continue;
        if (event == JournalLine::Event::moving && line.moving) dates[line.moving->path] = line.date;
        if (event == JournalLine::Event::trashed && line.trashed) dates[line.trashed->trashPath] = line.date;
    }
    return dates;
}

}  // namespace cleanup
