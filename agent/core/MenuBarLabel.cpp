/*
 * Turns settings, a space sample and a load reading into the finished texts, fractions and symbols
 * of the panel item. The make function picks one of three layouts, and the formatting functions
 * above it supply the figures, each with its own answer for absent or out-of-range input. Nothing
 * is kept between calls, so equal inputs in the same locale and language give equal labels.
 */
#include "agent/core/MenuBarLabel.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>

#include "support/ByteCount.h"
#include "support/Translation.h"

namespace agent {
namespace {

// As wide as a digit in most fonts, so padding with it keeps the text from shifting.
const std::string figureSpace = "\u2007";

std::string available(std::int64_t bytes) {
    // Negative counts become 0 before the cast, which would otherwise turn them into huge unsigned
    // values.
    return support::trFormat(
        "Agent", "{0} available")(support::formatFileByteCount(bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0));
}

enum class Unit { megabytes, gigabytes, terabytes };

/// A number already written in the locale, with its unit.
std::string withUnit(const std::string& number, Unit unit) {
    switch (unit) {
        case Unit::gigabytes:
            return support::trFormat("Agent", "{0} GB")(number);
        case Unit::terabytes:
            return support::trFormat("Agent", "{0} TB")(number);
        case Unit::megabytes:
            break;
    }
    return support::trFormat("Agent", "{0} MB")(number);
}

}  // namespace

// The unit is chosen from the exact byte count, then the decimals from the size of the value.
// 45,600,000,000 bytes give 45.6, magnitude 1, one decimal: "45.6 GB". 5,000 bytes give 0.005 MB,
// magnitude -3, five decimals: "0.00500 MB". Zero and negative counts skip the scaling and keep
// two decimals.
std::string compactSize(std::int64_t bytes) {
    double value = 0;
    Unit unit = Unit::megabytes;
    if (bytes > 0) {
        if (bytes < 1'000'000'000) {
            value = static_cast<double>(bytes) / 1e6;
        } else if (bytes < 1'000'000'000'000) {
            value = static_cast<double>(bytes) / 1e9;
            unit = Unit::gigabytes;
        } else {
            value = static_cast<double>(bytes) / 1e12;
            unit = Unit::terabytes;
        }
    }
    // Three significant digits, trailing zeros kept.
    int decimals = 2;
    if (value > 0) {
        int magnitude = static_cast<int>(std::floor(std::log10(value)));
        // Rounding can add a digit: 9.996 has magnitude 0, but 999.6 rounds to 1000, so the
        // magnitude becomes 1 and the text reads "10.0" instead of "10.00".
        if (std::round(value * std::pow(10.0, 2 - magnitude)) >= 1000) ++magnitude;  // rounds up a digit
        decimals = 2 - magnitude;
        if (decimals < 0) {
            // Values of 1000 or more are rounded to tens or higher, since fewer than zero decimals
            // cannot be printed: 1234 TB has magnitude 3 and step 10, and becomes 1230.
            const double step = std::pow(10.0, -decimals);
            value = std::round(value / step) * step;
            decimals = 0;
        }
    }
    QLocale locale;
    return withUnit(locale.toString(value, 'f', decimals).toStdString(), unit);
}

// 0.07 gives one figure space and "7%", 0.41 gives "41%", and 1.0 or more gives "100%", which is
// one character wider than the padding provides for. Negative fractions read as 0.
std::string percentText(std::optional<double> fraction) {
    if (!fraction) return figureSpace + "\u2013" + figureSpace;
    long long percent = 0;
    if (*fraction > 0) percent = std::llround(std::min(*fraction, 1.0) * 100);  // NaN is not > 0
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString digits = locale.toString(percent);
    std::string text;
    for (auto length = digits.size(); length < 2; ++length) text += figureSpace;
    return text + digits.toStdString() + "%";
}

double memoryFraction(const system_monitor::MemoryUsage& memory) {
    if (memory.physical == 0) return 0;
    // Each part is converted before adding, so the sum cannot wrap around as an integer sum could.
    const double used =
        static_cast<double>(memory.app) + static_cast<double>(memory.wired) + static_cast<double>(memory.compressed);
    return std::min(used / static_cast<double>(memory.physical), 1.0);
}

// Load mode takes precedence, then free space, then the bare symbol. Free space counts only when
// the setting is on and a sample exists, so the later reads of the sample are covered by that one
// test.
MenuBarLabel MenuBarLabel::make(const history::HistorySettings& settings,
                                const std::optional<history::SpaceSample>& space,
                                const std::optional<AgentLoad>& load) {
    std::optional<std::int64_t> freeSpace;
    if (settings.showsFreeSpace && space) freeSpace = space->available;
    MenuBarLabel label;
    if (freeSpace) {
        label.freeFraction =
            space->capacity > 0
                ? std::clamp(static_cast<double>(*freeSpace) / static_cast<double>(space->capacity), 0.0, 1.0)
                : 0.0;
    }
    // The widest a compact size reads (three digits and the widest unit).
    const std::string widestSize = withUnit("888", Unit::megabytes);
    if (settings.showsLoad) {
        std::optional<double> cpu;
        std::optional<double> memory;
        // The two readings are independent: if only one is there, the other figure shows the dash
        // and its gauge fraction stays empty.
        if (load && load->cpu) cpu = load->cpu->total;
        // The qualifier is needed because the struct's own field of the same name hides the free
        // function here.
        if (load && load->memory) memory = agent::memoryFraction(*load->memory);
        label.style = Style::load;
        label.cpuFraction = cpu;
        label.memoryFraction = memory;
        const std::string cpuText = percentText(cpu);
        const std::string memoryText = percentText(memory);
        // The widest the load's figures read.
        const std::string fullText = percentText(1.0);
        if (freeSpace) {
            label.items.push_back({"internaldrive", compactSize(*freeSpace), 4});
            label.accessibilityText =
                support::trFormat("Agent", "{0}, CPU {1}, Memory {2} used")(available(*freeSpace), cpuText, memoryText);
            label.text = support::trFormat("Agent", "{0} \u00B7 CPU {1} \u00B7 Memory {2}")(compactSize(*freeSpace),
                                                                                            cpuText, memoryText);
            // Uses the same translated format as the text itself, so the guide differs only in its
            // figures and follows each language's word order.
            label.textGuide =
                support::trFormat("Agent", "{0} \u00B7 CPU {1} \u00B7 Memory {2}")(widestSize, fullText, fullText);
        } else {
            label.accessibilityText = support::trFormat("Agent", "CPU {0}, Memory {1} used")(cpuText, memoryText);
            label.text = support::trFormat("Agent", "CPU {0} \u00B7 Memory {1}")(cpuText, memoryText);
            label.textGuide = support::trFormat("Agent", "CPU {0} \u00B7 Memory {1}")(fullText, fullText);
        }
        // The padding separates an entry from the one after it, so the last entry has none.
        label.items.push_back({"cpu", cpuText, 4});
        label.items.push_back({"memorychip", memoryText, 0});
    } else if (freeSpace) {
        label.style = Style::freeSpace;
        label.title = compactSize(*freeSpace);
        label.items.push_back({"internaldrive", label.title, 0});
        label.accessibilityText = available(*freeSpace);
        label.text = label.title;
        label.textGuide = widestSize;
    } else {
        // The text and its guide stay empty here, so only the symbol shows, while the title still
        // gives assistive technologies something to read.
        label.style = Style::iconOnly;
        label.title = support::trText("Agent", "Available Space");
        label.items.push_back({"internaldrive", std::nullopt, 0});
        label.accessibilityText = label.title;
    }
    return label;
}

}  // namespace agent
