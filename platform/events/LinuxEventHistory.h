#pragma once
// The event history of this system, rebuilt from change times: the current identifier is the
// wall clock in nanoseconds (the coarse clock the kernel stamps change times with), a device's
// identifier is its file system's UUID (or fsid), and a replay walks the folders under the root,
// folders only, one statx each, never leaving the root's device nor entering another mount, and
// delivers an ordinary event for each folder whose change time is not before the identifier, then
// history-done.
//
// What a replay sees: a folder whose entries were added, removed or renamed (and a folder whose own
// owner, mode or attributes changed). What it does not see: a file that changed in place (grew,
// shrank, was rewritten) without an entry of its folder changing.
//
// Reasons instead of a result: a root that is gone or no folder gives root-changed; a clock that
// went back before the identifier gives ids-wrapped; a folder that could not be read for another
// reason than permission gives must-scan-subdirectories (folders this user may not read are passed
// over, as the scan passed over them).

#include <functional>

#include "platform/events/EventHistory.h"

namespace platform {

/// The coarse wall clock in nanoseconds (CLOCK_REALTIME_COARSE), the clock markers are read from.
std::uint64_t coarseWallClock();

class LinuxEventHistory final : public EventHistory {
public:
    /// Nanoseconds of the wall clock.
    using NowFunction = std::function<std::uint64_t()>;

    /// The real clock (CLOCK_REALTIME_COARSE; the current identifier is the start of its next tick:
    /// every change after it has a change time at or after it, while a change just before it may be
    /// reported too where the kernel hands out fine-grained change times), or another for tests.
    explicit LinuxEventHistory(NowFunction now = {});

    std::uint64_t currentEventID() override;
    std::optional<std::string> deviceIdentifier(std::int32_t device) override;
    std::unique_ptr<EventStream> createStream(const std::string& root, std::uint64_t sinceWhen,
                                              support::Executor& executor, EventBatchHandler handler) override;

    /// How many events a batch holds at most.
    static constexpr std::size_t batchSize = 256;

private:
    NowFunction now_;
};

}  // namespace platform
