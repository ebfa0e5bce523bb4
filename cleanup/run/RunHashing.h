/*
 * Lets the run's values serve as keys in unordered standard containers. The `hashValue` overloads
 * do the work, and the std::hash specialisations at the end only forward to them, so both routes
 * give the same number.
 */
#pragma once
// Hashing of the run's values over every field, in declaration order (support/Hash.h).

#include <cstddef>
#include <functional>

#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/JournalLine.h"

namespace cleanup {

std::size_t hashValue(const PendingMove& value);
std::size_t hashValue(const TrashedItem& value);
std::size_t hashValue(const SkippedItem& value);
std::size_t hashValue(const CommandOutcome& value);
std::size_t hashValue(const JournalLine::Start& value);
std::size_t hashValue(const JournalLine::Finish& value);
std::size_t hashValue(const JournalLine::Restore& value);
std::size_t hashValue(const JournalLine::PendingPutBack& value);
std::size_t hashValue(const JournalLine::Emptied& value);
std::size_t hashValue(const JournalLine& value);
std::size_t hashValue(const CleanupProgress& value);
std::size_t hashValue(const AdministratorMove& value);
std::size_t hashValue(const AdministratorFailure& value);
std::size_t hashValue(const AdministratorErasure& value);

}  // namespace cleanup

// Has to be expanded outside any namespace, since it specialises a std template by its qualified
// name. The call operator is noexcept, so an exception leaving `hashValue` would end the program.
// The closing semicolon is part of the macro, which is why the uses below have none.
#define PARDLE_CLEANUP_RUN_HASH(T)                                                                   \
    template <>                                                                                      \
    struct std::hash<cleanup::T> {                                                                   \
        std::size_t operator()(const cleanup::T& v) const noexcept { return cleanup::hashValue(v); } \
    };
// The structs nested in JournalLine get no specialisation here; they are reached through their
// `hashValue` overloads.
PARDLE_CLEANUP_RUN_HASH(PendingMove)
PARDLE_CLEANUP_RUN_HASH(TrashedItem)
PARDLE_CLEANUP_RUN_HASH(SkippedItem)
PARDLE_CLEANUP_RUN_HASH(CommandOutcome)
PARDLE_CLEANUP_RUN_HASH(JournalLine)
PARDLE_CLEANUP_RUN_HASH(CleanupProgress)
PARDLE_CLEANUP_RUN_HASH(AdministratorMove)
PARDLE_CLEANUP_RUN_HASH(AdministratorFailure)
PARDLE_CLEANUP_RUN_HASH(AdministratorErasure)
#undef PARDLE_CLEANUP_RUN_HASH
