#include "scanner/change-journal/ChangeJournal.h"
#include "support/EnumStrings.h"

#include "node-model/Hashing.h"
#include "scanner/change-journal/JournalReplay.h"

namespace ScanEngine::ChangeJournal {

std::string_view toString(RescanReason reason) {
    switch (reason) {
        case RescanReason::journalReset:
            return "journalReset";
        case RescanReason::eventsDropped:
            return "eventsDropped";
        case RescanReason::eventIDsWrapped:
            return "eventIDsWrapped";
        case RescanReason::rootChanged:
            return "rootChanged";
        case RescanReason::timedOut:
            return "timedOut";
        case RescanReason::unavailable:
            return "unavailable";
    }
    return "unavailable";
}

std::optional<RescanReason> rescanReasonFromString(std::string_view text) {
    return support::enumFromString<RescanReason>(allRescanReasons, text);
}

DiskCore::JournalMarker currentMarker(std::int32_t device, platform::EventHistory& history) {
    DiskCore::JournalMarker marker;
    marker.eventID = history.currentEventID();
    marker.deviceUUID = history.deviceIdentifier(device);
    return marker;
}

Changes changes(const DiskCore::JournalMarker& marker, const std::string& root, std::int32_t device,
                support::Duration timeout, const Environment& environment) {
    platform::EventHistory& history = environment.history ? *environment.history : platform::systemEventHistory();
    support::Clock& clock = environment.clock ? *environment.clock : support::SystemClock::shared();
    if (!marker.deviceUUID) return FullRescanNeeded{RescanReason::journalReset};
    const auto now = history.deviceIdentifier(device);
    if (!now || *now != *marker.deviceUUID) return FullRescanNeeded{RescanReason::journalReset};
    JournalReplay replay(root, history);
    return replay.run(marker.eventID, timeout, clock);
}

}  // namespace ScanEngine::ChangeJournal

std::size_t std::hash<ScanEngine::ChangeJournal::Changed>::operator()(
    const ScanEngine::ChangeJournal::Changed& value) const noexcept {
    std::size_t seed = 0;
    for (const auto& path : value.directories) DiskCore::detail::hashField(seed, path);
    DiskCore::detail::hashField(seed, value.directories.size());
    DiskCore::detail::hashField(seed, value.latestEventID);
    return seed;
}
