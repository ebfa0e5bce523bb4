#pragma once
// What the agent's panel item shows, as plain values: one of three cases (load; free space with
// the drive symbol; the drive symbol alone), the row of symbols and texts, the text read to
// assistive technologies (also the item's tooltip), and what the panel's item is made of on Linux:
// a square picture (a disk ring whose fill is the free share, or the load's two gauges), the text
// beside it where the host shows one (the free space, or the load's figures) with the longest
// such text, and the fractions the picture draws. The two number formats of the item live here too.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/AgentLoad.h"
#include "history/HistorySettings.h"
#include "history/SpaceSample.h"

namespace agent {

struct MenuBarLabel {
    enum class Style {
        load,       ///< the load row (with free space first when present)
        freeSpace,  ///< the drive symbol and the compact free space
        iconOnly,   ///< the drive symbol alone, titled "Available Space"
    };
    struct Item {
        std::string symbol;  ///< "internaldrive", "cpu", "memorychip"
        std::optional<std::string> text;
        double trailingPadding = 0;  ///< points after the text
        friend bool operator==(const Item&, const Item&) = default;
    };

    Style style = Style::iconOnly;
    std::vector<Item> items;
    std::string title;  ///< freeSpace: the compact size; iconOnly: "Available Space"; load: empty
    std::string accessibilityText;
    /// The item's text beside its picture: "45.6 GB"; in load mode "45.6 GB · CPU  7% · Memory 41%"
    /// (the free space only when shown); empty when only the symbol shows.
    std::string text;
    /// The longest `text` of this case, so that the panel keeps its width as the figures change.
    std::string textGuide;
    /// The disk ring's fill: available ÷ capacity, 0 to 1; none when free space is not shown.
    std::optional<double> freeFraction;
    /// The load gauges' fills; none before a reading (and outside load mode).
    std::optional<double> cpuFraction;
    std::optional<double> memoryFraction;

    static MenuBarLabel make(const history::HistorySettings& settings, const std::optional<history::SpaceSample>& space,
                             const std::optional<AgentLoad>& load);

    friend bool operator==(const MenuBarLabel&, const MenuBarLabel&) = default;
};

/// The free space in the item: decimal units, three significant digits (45.6 GB, 512 MB, 1.23 TB,
/// 5.00 GB); 0 bytes or less reads "0.00 MB".
std::string compactSize(std::int64_t bytes);
/// A whole percentage padded with figure spaces (U+2007) to two characters before "%"; an absent
/// fraction reads U+2007 U+2013 U+2007.
std::string percentText(std::optional<double> fraction);
/// (app + wired + compressed) / physical, at most 1; 0 when physical is 0.
double memoryFraction(const system_monitor::MemoryUsage& memory);

}  // namespace agent
