#pragma once
// Which folders under a scanned root changed since the scan was taken, or that only a full rescan
// can be trusted. A replay reads the file-system event history from the marker the scan recorded
// when it started, collects the folders named by ordinary events, and ends at the end of the
// history, at the first event that says the history is incomplete, or when its time-out passes.
//
//     auto marker = ChangeJournal::currentMarker(volume.deviceID);       // when a scan starts
//     auto changes = ChangeJournal::changes(*scan.info.journal, scan.info.rootPath,
//                                           scan.info.volume->deviceID, support::durationFromSeconds(10));

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "node-model/ScanInfo.h"
#include "platform/events/EventHistory.h"
#include "support/Clock.h"

namespace scanner::ChangeJournal {

enum class RescanReason { journalReset, eventsDropped, eventIDsWrapped, rootChanged, timedOut, unavailable };

inline constexpr std::array<RescanReason, 6> allRescanReasons{
    RescanReason::journalReset, RescanReason::eventsDropped, RescanReason::eventIDsWrapped,
    RescanReason::rootChanged,  RescanReason::timedOut,      RescanReason::unavailable};

/// The case name ("journalReset", ...).
std::string_view toString(RescanReason reason);
/// The reason of exactly that case name (case-sensitive), else none.
std::optional<RescanReason> rescanReasonFromString(std::string_view text);

/// The history was replayed to its end: every folder named by an ordinary event, and the largest
/// identifier among those events (0 when there was none).
struct Changed {
    std::set<std::string> directories;
    std::uint64_t latestEventID = 0;

    friend bool operator==(const Changed&, const Changed&) = default;
};

/// The changes cannot be known; the whole scan is stale.
struct FullRescanNeeded {
    RescanReason reason = RescanReason::unavailable;

    friend bool operator==(const FullRescanNeeded&, const FullRescanNeeded&) = default;
};

using Changes = std::variant<Changed, FullRescanNeeded>;

/// Where a replay reads the history and measures its time-out; each default is this system's own.
struct Environment {
    platform::EventHistory* history = nullptr;  ///< platform::systemEventHistory() when null
    support::Clock* clock = nullptr;            ///< the system clock when null
};

/// The marker of a volume now: the current event identifier, then the event-store identifier of
/// the device (absent when there is none). Never fails. This is what a scan records when it starts.
node_model::JournalMarker currentMarker(std::int32_t device,
                                        platform::EventHistory& history = platform::systemEventHistory());

/// The folders that changed under `root` since `marker`. Blocks the calling thread until the result
/// is known, and no longer than `timeout` (plus at most one file-system call of the replay, which
/// is stopped and waited for before this returns): call it off the GUI thread. Never fails: every
/// failure is a FullRescanNeeded reason.
Changes changes(const node_model::JournalMarker& marker, const std::string& root, std::int32_t device,
                support::Duration timeout, const Environment& environment = {});

}  // namespace scanner::ChangeJournal

template <>
struct std::hash<scanner::ChangeJournal::RescanReason> {
    std::size_t operator()(scanner::ChangeJournal::RescanReason reason) const noexcept {
        return std::hash<std::string_view>{}(scanner::ChangeJournal::toString(reason));
    }
};
template <>
struct std::hash<scanner::ChangeJournal::Changed> {
    std::size_t operator()(const scanner::ChangeJournal::Changed& value) const noexcept;
};
template <>
struct std::hash<scanner::ChangeJournal::FullRescanNeeded> {
    std::size_t operator()(const scanner::ChangeJournal::FullRescanNeeded& value) const noexcept {
        return std::hash<scanner::ChangeJournal::RescanReason>{}(value.reason);
    }
};
