/*
 * Checks the texts and fractions of the menu bar label, first the formatting of sizes, percentages
 * and memory use, then whole labels built from settings, a space sample and an optional load
 * reading. The label tests change one input at a time and compare the visible text, the spoken
 * text, the items and the width guide together. Locale and translations are state shared by the
 * whole process, so the test fixture sets the one before a test and clears the other after it.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <map>
#include <optional>
#include <string>

#include "agent/core/MenuBarLabel.h"
#include "support/Translation.h"

namespace agent {
namespace {

// The figure space, as wide as a digit in fonts whose digits share one width. It pads a one-digit
// percentage, so "7%" takes the room of "13%".
const std::string fs = "\u2007";

class AgentLabel : public ::testing::Test {
protected:
    // The expected texts hold a decimal point and grouping commas, as in "9,220,000 TB", so they
    // must not depend on the locale of the machine.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after a failed assertion as well, so the French lookup of one test cannot reach the
    // next.
    void TearDown() override { support::installTranslations({}); }
};

TEST_F(AgentLabel, CompactSize) {
    struct Case {
        std::int64_t bytes;
        std::string text;
    };
    // Sizes have three significant digits, and the unit is chosen from the bytes before rounding:
    // 999'999'999 is below one GB, stays in MB and rounds to "1,000 MB", while one byte more gives
    // "1.00 GB". MB is the smallest unit, so one byte is 0.000001 MB, written with three digits as
    // "0.00000100 MB". Negative counts become zero.
    for (const auto& c : std::vector<Case>{{45'600'000'000, "45.6 GB"},
                                           {512'300'000, "512 MB"},
                                           {1'234'000'000'000, "1.23 TB"},
                                           {5'000'000'000, "5.00 GB"},
                                           {0, "0.00 MB"},
                                           {-5, "0.00 MB"},
                                           {INT64_MIN, "0.00 MB"},
                                           {1, "0.00000100 MB"},
                                           {999'999'999, "1,000 MB"},
                                           {1'000'000'000, "1.00 GB"},
                                           {999'400'000'000, "999 GB"},
                                           {INT64_MAX, "9,220,000 TB"},
                                           {999'960'000, "1,000 MB"},
                                           {99'960'000, "100 MB"}}) {
        EXPECT_EQ(compactSize(c.bytes), c.text) << c.bytes;
    }
}

TEST_F(AgentLabel, PercentText) {
    struct Case {
        std::optional<double> fraction;
        std::string text;
    };
    // The fraction is held between 0 and 1, then rounded to whole percent: 1.7 gives "100%" and
    // -0.5 gives "0%". A half goes up, so 0.125 is 12.5 and becomes "13%", where rounding to even
    // would give 12. A missing value is a dash between two figure spaces, not a zero.
    for (const auto& c : std::vector<Case>{{std::nullopt, fs + "\u2013" + fs},
                                           {0.004, fs + "0%"},
                                           {0.07, fs + "7%"},
                                           {0.995, "100%"},
                                           {1.7, "100%"},
                                           {0, fs + "0%"},
                                           {-0.5, fs + "0%"},
                                           {0.125, "13%"},
                                           {0.5, "50%"}}) {
        // The -1 appears just in the failure message, in place of a missing fraction.
        EXPECT_EQ(percentText(c.fraction), c.text) << (c.fraction ? *c.fraction : -1);
    }
}

TEST_F(AgentLabel, MemoryFraction) {
    system_monitor::MemoryUsage memory;
    // With nothing filled in the physical memory is zero, and the result is 0 instead of a
    // division by zero.
    EXPECT_EQ(memoryFraction(memory), 0);
    memory.physical = 1000;
    memory.app = 200;
    memory.wired = 100;
    memory.compressed = 50;
    // App, wired and compressed memory add up: (200 + 100 + 50) / 1000 = 0.35.
    EXPECT_DOUBLE_EQ(memoryFraction(memory), 0.35);
    memory.app = 5000;
    // Now 5150 of 1000 would be 5.15, which is cut to 1.
    EXPECT_EQ(memoryFraction(memory), 1);
}

TEST_F(AgentLabel, TheThreeCases) {
    history::SpaceSample space;
    space.available = 45'600'000'000;
    // The settings as constructed show free space and no load, which the first label relies on.
    history::HistorySettings settings;

    auto label = MenuBarLabel::make(settings, space, std::nullopt);
    EXPECT_EQ(label.style, MenuBarLabel::Style::freeSpace);
    EXPECT_EQ(label.title, "45.6 GB");
    // The last value of an item is 4 when another item follows and 0 for the final one, as the
    // three-item label further down shows.
    EXPECT_EQ(label.items, (std::vector<MenuBarLabel::Item>{{"internaldrive", "45.6 GB", 0}}));
    EXPECT_EQ(label.accessibilityText, "45.6 GB available");
    EXPECT_EQ(label.text, "45.6 GB") << "the text beside the item's picture";
    // The guide does not follow the current value: it is "888 MB" while the text reads "45.6 GB".
    EXPECT_EQ(label.textGuide, "888 MB");
    EXPECT_EQ(label.freeFraction, 0.0) << "no capacity known";
    space.capacity = 91'200'000'000;
    // 45.6 of 91.2 billion is exactly 0.5 in floating point, so plain equality holds.
    EXPECT_EQ(MenuBarLabel::make(settings, space, std::nullopt).freeFraction, 0.5) << "the ring's fill";

    // No sample yet, or free space off: the symbol alone.
    for (const auto& c : {std::pair{settings, std::optional<history::SpaceSample>()},
                          std::pair{history::HistorySettings{.showsFreeSpace = false}, std::optional(space)}}) {
        // The second pair has a sample but the setting off, and must give the same label as no
        // sample at all.
        label = MenuBarLabel::make(c.first, c.second, std::nullopt);
        EXPECT_EQ(label.style, MenuBarLabel::Style::iconOnly);
        EXPECT_EQ(label.items, (std::vector<MenuBarLabel::Item>{{"internaldrive", std::nullopt, 0}}));
        EXPECT_EQ(label.accessibilityText, "Available Space");
        EXPECT_EQ(label.text, "");
        EXPECT_EQ(label.freeFraction, std::nullopt) << "a ring without a fill";
    }

    // Load on before the first reading: placeholders, free space first.
    settings.showsLoad = true;
    // The load style follows from the setting alone, even while there is no reading to show.
    label = MenuBarLabel::make(settings, space, std::nullopt);
    EXPECT_EQ(label.style, MenuBarLabel::Style::load);
    const std::string dash = fs + "\u2013" + fs;
    EXPECT_EQ(label.items, (std::vector<MenuBarLabel::Item>{
                               {"internaldrive", "45.6 GB", 4}, {"cpu", dash, 4}, {"memorychip", dash, 0}}));
    EXPECT_EQ(label.accessibilityText, "45.6 GB available, CPU " + dash + ", Memory " + dash + " used");
    EXPECT_EQ(label.text, "45.6 GB \u00B7 CPU " + dash + " \u00B7 Memory " + dash);
    EXPECT_EQ(label.textGuide, "888 MB \u00B7 CPU 100% \u00B7 Memory 100%");
    EXPECT_EQ(label.cpuFraction, std::nullopt);

    // With a reading and free space off.
    settings.showsFreeSpace = false;
    AgentLoad load;
    // The first number is the total, 0.05 + 0.02, and is the one the label shows.
    load.cpu = system_monitor::CPULoad{0.07, 0.05, 0.02, {}};
    // A reading that is present but empty counts as 0%, unlike the missing reading above, which
    // gave a dash.
    load.memory = system_monitor::MemoryUsage{};
    label = MenuBarLabel::make(settings, space, load);
    EXPECT_EQ(label.items, (std::vector<MenuBarLabel::Item>{{"cpu", fs + "7%", 4}, {"memorychip", fs + "0%", 0}}));
    EXPECT_EQ(label.accessibilityText, "CPU " + fs + "7%, Memory " + fs + "0% used");
    EXPECT_EQ(label.text, "CPU " + fs + "7% \u00B7 Memory " + fs + "0%");
    EXPECT_EQ(label.cpuFraction, 0.07);
    EXPECT_EQ(label.memoryFraction, 0.0);
    // The sample still has both available space and capacity, so the missing fraction comes from
    // the setting.
    EXPECT_EQ(label.freeFraction, std::nullopt);

    // Zero spelled out in the spoken free space.
    space.available = 0;
    // The spoken size has its own wording for zero, where the compact form would be "0.00 MB".
    EXPECT_EQ(MenuBarLabel::make(history::HistorySettings{}, space, std::nullopt).accessibilityText,
              "Zero KB available");
}

TEST_F(AgentLabel, InTheUsersLanguageTheGuideIsTheWidestTranslatedText) {
    // The lookup answers for the context "Agent" and the texts in its map. For others it returns
    // nothing, and the English text is used.
    support::installTranslations([](const char* context, const char* english) -> std::optional<std::string> {
        static const std::map<std::string, std::string> french = {
            {"{0} MB", "{0} Mo"},
            {"{0} GB", "{0} Go"},
            {"{0} available", "{0} disponibles"},
            {"Available Space", "Espace disponible"},
            {"{0} \u00B7 CPU {1} \u00B7 Memory {2}", "{0} \u00B7 Processeur {1} \u00B7 M\u00E9moire {2}"},
            {"CPU {0} \u00B7 Memory {1}", "Processeur {0} \u00B7 M\u00E9moire {1}"},
        };
        if (std::string(context) != "Agent") return std::nullopt;
        auto found = french.find(english);
        if (found == french.end()) return std::nullopt;
        return found->second;
    });
    history::SpaceSample space;
    space.available = 45'600'000'000;
    history::HistorySettings settings;
    auto label = MenuBarLabel::make(settings, space, std::nullopt);
    EXPECT_EQ(label.title, "45.6 Go");
    EXPECT_EQ(label.accessibilityText, "45.6 GB disponibles") << "the spoken size is the file style's";
    EXPECT_EQ(label.textGuide, "888 Mo");
    // Without a sample the title falls back to the words that are also the spoken text of the lone
    // symbol.
    EXPECT_EQ(MenuBarLabel::make(settings, std::nullopt, std::nullopt).title, "Espace disponible");

    settings.showsLoad = true;
    label = MenuBarLabel::make(settings, space, std::nullopt);
    // The whole line is one translated pattern with numbered places, so a language can reorder its
    // parts. Without free space a second pattern with two places is used, which is why the map
    // holds both.
    EXPECT_EQ(label.textGuide, "888 Mo \u00B7 Processeur 100% \u00B7 M\u00E9moire 100%");
    settings.showsFreeSpace = false;
    label = MenuBarLabel::make(settings, space, std::nullopt);
    EXPECT_EQ(label.textGuide, "Processeur 100% \u00B7 M\u00E9moire 100%");
    // A search backwards from position 0 can match just at the start, so this tests the prefix and
    // leaves out the placeholders after it.
    EXPECT_EQ(label.text.rfind("Processeur ", 0), 0u) << label.text;
}

}  // namespace
}  // namespace agent
