#include "cleanup/run/RunHashing.h"

#include <string>

#include "support/Hash.h"

namespace cleanup {

namespace {

struct Hasher {
    std::size_t seed = 0;
    template <class T>
    Hasher& add(const T& value) {
        support::hashCombine(seed, std::hash<T>{}(value));
        return *this;
    }
    template <class T>
    Hasher& add(const std::optional<T>& value) {
        add(value.has_value());
        if (value) add(*value);
        return *this;
    }
    template <class T>
    Hasher& add(const std::vector<T>& values) {
        add(values.size());
        for (const auto& v : values) add(v);
        return *this;
    }
    Hasher& addEnum(int value) { return add(value); }
};

}  // namespace

std::size_t hashValue(const PendingMove& v) {
    return Hasher{}
        .add(v.path)
        .add(v.logicalPath)
        .add(v.ruleID)
        .add(v.bytes)
        .add(v.logicalBytes)
        .add(v.identity)
        .add(v.byAdministrator)
        .seed;
}
std::size_t hashValue(const TrashedItem& v) {
    return Hasher{}
        .add(v.path)
        .add(v.logicalPath)
        .add(v.trashPath)
        .add(v.ruleID)
        .add(v.bytes)
        .add(v.logicalBytes)
        .add(v.identity)
        .add(v.byAdministrator)
        .seed;
}
std::size_t hashValue(const SkippedItem& v) {
    return Hasher{}.add(v.path).add(v.logicalPath).add(v.ruleID).add(v.bytes).add(v.problem).add(v.detail).seed;
}
std::size_t hashValue(const CommandOutcome& v) {
    return Hasher{}
        .add(v.path)
        .add(v.logicalPath)
        .add(v.ruleID)
        .add(v.title)
        .add(v.argv)
        .add(v.exitCode)
        .add(v.bytesBefore)
        .add(v.bytesAfter)
        .add(v.logicalBytesAfter)
        .add(v.partial)
        .add(v.problem)
        .add(v.outputTail)
        .add(v.measured)
        .seed;
}
std::size_t hashValue(const JournalLine& v) {
    Hasher h;
    h.addEnum(static_cast<int>(v.event)).add(v.date);
    h.add(v.start.has_value());
    if (v.start) {
        h.addEnum(static_cast<int>(v.start->kind))
            .add(v.start->source)
            .add(v.start->itemCount)
            .add(v.start->plannedBytes)
            .add(v.start->subject);
    }
    h.add(v.moving).add(v.trashed).add(v.skipped).add(v.command);
    h.add(v.finish.has_value());
    if (v.finish) h.add(v.finish->cancelled);
    h.add(v.restore.has_value());
    if (v.restore) h.add(v.restore->trashPath).add(v.restore->path).addEnum(static_cast<int>(v.restore->outcome));
    h.add(v.emptied.has_value());
    if (v.emptied) h.add(v.emptied->itemCount).add(v.emptied->bytes).add(v.emptied->failedCount);
    return h.seed;
}
std::size_t hashValue(const CleanupProgress& v) {
    return Hasher{}.add(v.completed).add(v.total).add(v.trashedBytes).add(v.currentPath).seed;
}
std::size_t hashValue(const AdministratorMove& v) {
    return Hasher{}.add(v.trashPath).add(v.identity).seed;
}
std::size_t hashValue(const AdministratorFailure& v) {
    return Hasher{}.add(std::string(toString(v.problem))).add(v.detail).seed;
}
std::size_t hashValue(const AdministratorErasure& v) {
    Hasher h;
    h.add(v.erasedCount).add(v.failedPaths).add(v.failure.has_value());
    if (v.failure) h.add(hashValue(*v.failure));
    return h.seed;
}

}  // namespace cleanup
