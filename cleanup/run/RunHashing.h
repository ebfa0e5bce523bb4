#pragma once
// Hashing of the run's values over every field, in declaration order (an absent optional hashes
// as a presence byte 0, a present one as 1 followed by its value).

#include <cstddef>
#include <functional>

#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/JournalLine.h"

namespace cleanup {

std::size_t hashValue(const PendingMove& value);
std::size_t hashValue(const TrashedItem& value);
std::size_t hashValue(const SkippedItem& value);
std::size_t hashValue(const CommandOutcome& value);
std::size_t hashValue(const JournalLine& value);
std::size_t hashValue(const CleanupProgress& value);
std::size_t hashValue(const AdministratorMove& value);
std::size_t hashValue(const AdministratorFailure& value);
std::size_t hashValue(const AdministratorErasure& value);

}  // namespace cleanup

#define DEZOZOVI_RUN_HASH(T)                                                                         \
    template <>                                                                                      \
    struct std::hash<cleanup::T> {                                                                   \
        std::size_t operator()(const cleanup::T& v) const noexcept { return cleanup::hashValue(v); } \
    };
DEZOZOVI_RUN_HASH(PendingMove)
DEZOZOVI_RUN_HASH(TrashedItem)
DEZOZOVI_RUN_HASH(SkippedItem)
DEZOZOVI_RUN_HASH(CommandOutcome)
DEZOZOVI_RUN_HASH(JournalLine)
DEZOZOVI_RUN_HASH(CleanupProgress)
DEZOZOVI_RUN_HASH(AdministratorMove)
DEZOZOVI_RUN_HASH(AdministratorFailure)
DEZOZOVI_RUN_HASH(AdministratorErasure)
#undef DEZOZOVI_RUN_HASH
