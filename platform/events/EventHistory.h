#pragma once
// The file-system event history: the current event identifier, the event-store identifier of a
// device, and a stream that replays the events under one folder since an identifier. Events
// arrive in batches on an executor of the caller's; the history ends with an event carrying
// `historyDone`.
//
// Two backends: `LinuxEventHistory` (the identifier is the wall clock in nanoseconds; a replay
// walks the folders under the root and reports each folder whose change time is not before the
// identifier) and `FixtureEventHistory` (a scripted log, for tests).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Executor.h"

namespace platform {

/// Flags of one event.
namespace EventFlag {
inline constexpr std::uint32_t none = 0x00000000;
inline constexpr std::uint32_t mustScanSubDirs = 0x00000001;
inline constexpr std::uint32_t userDropped = 0x00000002;
inline constexpr std::uint32_t kernelDropped = 0x00000004;
inline constexpr std::uint32_t eventIdsWrapped = 0x00000008;
inline constexpr std::uint32_t historyDone = 0x00000010;
inline constexpr std::uint32_t rootChanged = 0x00000020;
}  // namespace EventFlag

struct HistoryEvent {
    std::string path;
    std::uint32_t flags = EventFlag::none;
    std::uint64_t id = 0;

    friend bool operator==(const HistoryEvent&, const HistoryEvent&) = default;
};

/// Receives one batch of events (never called concurrently with itself: it runs on the executor).
using EventBatchHandler = std::function<void(const std::vector<HistoryEvent>&)>;

/// One replay stream. Destroying it stops it.
class EventStream {
public:
    virtual ~EventStream() = default;
    /// Starts delivering; false when the stream could not start.
    virtual bool start() = 0;
    /// Stops delivering: once it returns, no further batch is posted. Safe to call more than once,
    /// and from the executor's thread.
    virtual void stop() = 0;
};

class EventHistory {
public:
    virtual ~EventHistory() = default;

    /// The identifier of the latest event now.
    virtual std::uint64_t currentEventID() = 0;
    /// The event-store identifier of a device (the 32-bit encoding of the scan metadata); none when
    /// the device has none.
    virtual std::optional<std::string> deviceIdentifier(std::int32_t device) = 0;
    /// A stream replaying the events under `root` after `sinceWhen`, posting each batch to `executor`
    /// (which must outlive the stream) and calling `handler` there; none when it cannot be created.
    virtual std::unique_ptr<EventStream> createStream(const std::string& root, std::uint64_t sinceWhen,
                                                      support::Executor& executor, EventBatchHandler handler) = 0;
};

/// The history of this system (the Linux backend), shared by the program.
EventHistory& systemEventHistory();

}  // namespace platform
