#pragma once
// What the agent's panel shows, worked out from the model's values without any widget: the free
// space with its weekly comparison, what changed since the last daily measurement, the room for a
// waiting update, the load rows and the name of the main application. Each section's widget draws
// one of these values as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/AgentLoad.h"
#include "history/DailySummary.h"
#include "history/SpaceSample.h"
#include "history/UpdateCheck.h"
#include "support/Date.h"

namespace agent::PanelCopy {

/// A byte count as the panel words it: decimal units, zero spelled out.
std::string bytes(std::int64_t count);
/// The magnitude of a signed count, the most negative value capped at the largest.
std::int64_t magnitude(std::int64_t value);
/// a − b, held within the signed 64-bit range.
std::int64_t saturatingDifference(std::int64_t a, std::int64_t b);

struct WeeklyComparison {
    bool up = true;             ///< the difference is 0 or more
    std::string symbol;         ///< "arrow.up.right" or "arrow.down.right"
    std::string title;          ///< amount " since " date
    std::string tooltip;        ///< "On " date ", " amount " was available."
    std::string accessibility;  ///< amount " more|less available than on " date
};

struct FreeSpace {
    /// Without a reading only this text shows.
    std::optional<std::string> unreadable;
    std::string available;  ///< "40 GB available"
    double gaugeValue = 0;  ///< used bytes
    double gaugeTop = 1;    ///< the larger of capacity and 1
    std::string usage;      ///< used " of " capacity " used"
    bool low = false;       ///< "Space is getting low." shows
    std::optional<WeeklyComparison> weekly;
};

/// `used`: the bytes in use as the volume counts them (blocks not free); without it, the capacity
/// less what is available (which also counts the blocks kept for the system as used).
FreeSpace freeSpace(const std::optional<history::SpaceSample>& space,
                    const std::optional<history::SpaceSample>& weekAgo,
                    std::optional<std::int64_t> used = std::nullopt);

struct ChangeRow {
    std::string id;
    std::string title;
    std::string change;  ///< "+3 GB", "−120 MB"
};

struct WhatChanged {
    std::string title;  ///< "Since Yesterday", "Since Monday", "Since 3 Mar"
    std::optional<std::string> subtitle;
    std::vector<ChangeRow> rows;  ///< at most four
    std::string tooltip;          ///< empty without a daily summary
};

/// `measurementRetry`: when the last measurement could not be started, the time of the next try,
/// which the subtitle tells (the rows of the last comparison stay).
WhatChanged whatChanged(const std::optional<history::DailySummary>& daily, bool isMeasuring,
                        const std::optional<std::string>& historyProblem, const std::string& appName, support::Date now,
                        const std::optional<support::Date>& measurementRetry = std::nullopt);
/// A time of day in the current locale's short form ("14:05", "2:05 PM").
std::string timeOfDay(support::Date date);
/// "+" or "−" (U+2212) and the magnitude as bytes.
std::string signedChange(std::int64_t change);
/// The measurement's date relative to now ("yesterday", "3 hours ago") in the current locale.
std::string relativeDate(support::Date date, support::Date now);

struct UpdateRoom {
    std::string name;
    std::string symbol;  ///< "exclamationmark.triangle.fill" without room, else "arrow.down"
    std::string detail;
    bool makeRoom = false;  ///< the "Make Room…" button shows
    std::string tooltip;    ///< empty without a download size
};

UpdateRoom updateRoom(const history::WaitingUpdate& update, const std::optional<history::SpaceSample>& space);

struct MeterRow {
    std::string symbol;
    std::string title;
    std::string value;  ///< "37%", "9.2 GB of 17.2 GB", or "—"
    std::optional<double> fraction;
    std::string detail;
    /// Every detail the row may show as the readings change (the busiest process as it is now, or
    /// a family's name before there is one): the panel gives the detail the room of the longest,
    /// so that nothing below it moves when the sentence changes.
    std::vector<std::string> details;
};

MeterRow processorRow(const std::optional<AgentLoad>& load);
MeterRow memoryRow(const std::optional<AgentLoad>& load);
/// The one sentence under the memory gauge: by the pressure, and whether swap is in use.
std::string memorySentence(const std::optional<system_monitor::MemoryUsage>& memory);
/// The tooltip of "Open System Monitor".
std::string systemMonitorTooltip(const std::string& appName);

/// The application's display name: its bundle's, else the agent's own, else empty.
std::string displayName(const std::optional<std::string>& appBundleName, const std::optional<std::string>& ownName);

}  // namespace agent::PanelCopy
