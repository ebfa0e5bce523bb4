#pragma once
// Telling whether what stands at a place now is the object a journal recorded. Device and inode
// alone are not enough: a file system reuses the inode of a removed file for a new one. So the
// object must also be of the recorded kind, and have the recorded birth time, when the identity
// carries them. Where the identity has no birth time (older journals, file systems without one) or
// the object shows none, it must have been created no later than the moment the journal proves the
// recorded object existed (its birth time, or its change time where the file system records no birth).

#include <map>
#include <optional>
#include <string>

#include "cleanup/values/FileIdentity.h"
#include "cleanup/values/JournalLine.h"
#include "platform/restore/RestoreCalls.h"
#include "support/Date.h"

namespace cleanup {

struct RecordedObject {
    std::optional<FileIdentity> identity;
    std::optional<support::Date> existedAt;  ///< a moment at which the object surely existed

    friend bool operator==(const RecordedObject&, const RecordedObject&) = default;
};

/// Journal dates hold whole seconds: an object created within the second after a line's date still
/// counts as created no later than it.
inline constexpr double journalDateSlack = 1.0;

/// Whether the stamp can be the recorded object: each recorded fact must agree.
bool isRecordedObject(const platform::ObjectStamp& now, const RecordedObject& recorded);

/// The dates of a run's lines of one event, by a path of the line's payload ("moving": the item's
/// path; "trashed": its Trash path); the latest line wins. Empty when the journal cannot be read.
std::map<std::string, support::Date> journalDatesByPath(const std::string& journalFile, JournalLine::Event event);

}  // namespace cleanup
