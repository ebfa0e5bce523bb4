/*
 * Decides whether the event history can tell what changed since a marker, and replays it if so. A
 * marker pairs an event identifier with the identifier of the device's event store, and changes
 * compares the store first, because event identifiers mean nothing in another store. Only on a
 * match does a JournalReplay run and give the answer. The reason names convert both ways through
 * toString.
 */
#include "scanner/change-journal/ChangeJournal.h"

#include "scanner/change-journal/JournalReplay.h"
#include "support/EnumStrings.h"
#include "support/Hash.h"

namespace scanner::ChangeJournal {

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
    // Reached only by a value outside the enumeration.
    return "unavailable";
}

std::optional<RescanReason> rescanReasonFromString(std::string_view text) {
    return support::enumFromString<RescanReason>(allRescanReasons, text);
}

node_model::JournalMarker currentMarker(std::int32_t device, platform::EventHistory& history) {
    node_model::JournalMarker marker;
    marker.eventID = history.currentEventID();
    marker.deviceUUID = history.deviceIdentifier(device);
    return marker;
}

Changes changes(const node_model::JournalMarker& marker, const std::string& root, std::int32_t device,
                support::Duration timeout, const Environment& environment) {
    platform::EventHistory& history = environment.history ? *environment.history : platform::systemEventHistory();
    support::Clock& clock = environment.clock ? *environment.clock : support::SystemClock::shared();
    if (!marker.deviceUUID) return FullRescanNeeded{RescanReason::journalReset};
    const auto now = history.deviceIdentifier(device);
    // A device that has no store now is treated like one whose store was replaced.
    if (!now || *now != *marker.deviceUUID) return FullRescanNeeded{RescanReason::journalReset};
    JournalReplay replay(root, history);
    // run drains the replay's queue before it returns, so the local replay is not destroyed under
    // a running delivery.
    return replay.run(marker.eventID, timeout, clock);
}

}  // namespace scanner::ChangeJournal

std::size_t std::hash<scanner::ChangeJournal::Changed>::operator()(
    const scanner::ChangeJournal::Changed& value) const noexcept {
    return support::hashValues(value.directories, value.latestEventID);
}
