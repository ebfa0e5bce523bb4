/*
 * Computes one hash for each value of a cleanup run by handing its fields to the shared
 * `hashValues`. The functions keep no state and do not depend on call order. Two equal values must
 * give equal hashes, so a field may be listed here only if equality compares it too.
 */
#include "cleanup/run/RunHashing.h"

#include "support/Hash.h"

namespace cleanup {

using support::hashValues;

std::size_t hashValue(const PendingMove& v) {
    return hashValues(v.path, v.logicalPath, v.ruleID, v.bytes, v.logicalBytes, v.identity, v.byAdministrator);
}
std::size_t hashValue(const TrashedItem& v) {
    return hashValues(v.path, v.logicalPath, v.trashPath, v.ruleID, v.bytes, v.logicalBytes, v.identity,
                      v.byAdministrator);
}
std::size_t hashValue(const SkippedItem& v) {
    return hashValues(v.path, v.logicalPath, v.ruleID, v.bytes, v.problem, v.detail);
}
// The measured sizes and the output tail count as well, so two runs of the same command usually
// hash differently.
std::size_t hashValue(const CommandOutcome& v) {
    return hashValues(v.path, v.logicalPath, v.ruleID, v.title, v.argv, v.exitCode, v.bytesBefore, v.bytesAfter,
                      v.logicalBytesAfter, v.partial, v.problem, v.outputTail, v.measured);
}
std::size_t hashValue(const JournalLine::Start& v) {
    return hashValues(v.kind, v.source, v.itemCount, v.plannedBytes, v.subject);
}
std::size_t hashValue(const JournalLine::Finish& v) {
    return hashValues(v.cancelled);
}
std::size_t hashValue(const JournalLine::Restore& v) {
    return hashValues(v.trashPath, v.path, v.outcome, v.detail);
}
std::size_t hashValue(const JournalLine::PendingPutBack& v) {
    return hashValues(v.trashPath, v.path);
}
std::size_t hashValue(const JournalLine::Emptied& v) {
    return hashValues(v.itemCount, v.bytes, v.failedCount);
}
// The event and date are hashed together with every payload member, whichever of them the event
// uses, so no switch on the event is needed here. A payload added to the line belongs in this list
// too, or lines differing only in it will collide.
std::size_t hashValue(const JournalLine& v) {
    return hashValues(v.event, v.date, v.start, v.moving, v.trashed, v.skipped, v.command, v.finish, v.restore,
                      v.emptied, v.puttingBack);
}
std::size_t hashValue(const CleanupProgress& v) {
    return hashValues(v.completed, v.total, v.trashedBytes, v.currentPath);
}
std::size_t hashValue(const AdministratorMove& v) {
    return hashValues(v.trashPath, v.identity);
}
std::size_t hashValue(const AdministratorFailure& v) {
    return hashValues(v.problem, v.detail, v.outcomeUnknown);
}
std::size_t hashValue(const AdministratorErasure& v) {
    return hashValues(v.erasedCount, v.failedPaths, v.failure);
}

}  // namespace cleanup
