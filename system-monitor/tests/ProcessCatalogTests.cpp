/*
 * Holds the texts shown for process families to their rules, from broad to exact. It first walks
 * all families for filled and distinct entries, then compares chosen entries word for word, then
 * goes from Linux process names through the family lookup to the texts a user would see. A last
 * test checks the separate wording table, row by row, against the function that looks texts up in
 * it.
 */
#include <gtest/gtest.h>

#include <set>

#include "system-monitor/ProcessCatalog.h"
#include "system-monitor/SystemWording.h"

using namespace system_monitor;

TEST(ProcessCatalog, EveryFamilyHasItsOwnEntry) {
    const auto& all = ProcessFamilies::allCases();
    // An ASSERT, since the title count at the end is compared with the same 45; a new family means
    // raising both numbers.
    ASSERT_EQ(all.size(), 45u);
    // The set drops duplicates, so two families with one title would leave 44 entries here.
    std::set<std::string> titles;
    for (const auto family : all) {
        EXPECT_FALSE(ProcessFamilies::title(family).empty()) << ProcessFamilies::value(family);
        EXPECT_FALSE(ProcessFamilies::explanation(family).empty()) << ProcessFamilies::value(family);
        EXPECT_FALSE(ProcessFamilies::symbol(family).empty()) << ProcessFamilies::value(family);
        titles.insert(ProcessFamilies::title(family));
    }
    EXPECT_EQ(titles.size(), 45u) << "no two families share a title";
}

TEST(ProcessCatalog, Entries) {
    struct Case {
        ProcessFamily family;
        std::string_view title, symbol, explanation;
    };
    // The launchd and XProtect texts may name the Mac and Apple because no process name in the
    // next test leads to those families.
    const std::vector<Case> cases = {
        {ProcessFamily::launchd, "launchd", "gearshape.2", "Starts and looks after every other process on your Mac."},
        {ProcessFamily::malwareProtection, "XProtect", "checkmark.shield",
         "Apple's built-in malware protection, checking apps and files."},
        {ProcessFamily::spotlight, "Spotlight", "magnifyingglass",
         "Indexes your files so search can find them. It's busy for a while after an update or a lot of new files."},
        {ProcessFamily::ollama, "Ollama", "cpu",
         "Runs local AI models. A loaded model holds on to its memory until Ollama unloads it."},
        // The families Linux process names reach are worded for this system.
        {ProcessFamily::compiler, "Building code", "hammer",
         "Compiles software for a package manager, an editor or another developer tool."},
        {ProcessFamily::virtualMachine, "Virtual machines", "shippingbox",
         "A virtual machine, such as Docker's or one running another system. It keeps its memory while it runs."},
        {ProcessFamily::javaScript, "JavaScript", "curlybraces",
         "Runs a JavaScript program, such as a development server, a build tool or an app's helper."},
        {ProcessFamily::python, "Python", "chevron.left.forwardslash.chevron.right", "Runs a Python program."},
        {ProcessFamily::java, "Java", "cup.and.saucer",
         "Runs a Java program, such as Gradle for Android Studio, or a server."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessFamilies::title(c.family), c.title);
        EXPECT_EQ(ProcessFamilies::symbol(c.family), c.symbol);
        EXPECT_EQ(ProcessFamilies::explanation(c.family), c.explanation);
    }
}

TEST(ProcessCatalog, FamiliesLinuxNamesReachSpeakNoMacWords) {
    // Process names of a Linux machine and the families they reach.
    const std::vector<std::pair<std::string, ProcessFamily>> names = {
        {"cc1plus", ProcessFamily::compiler},
        {"ninja", ProcessFamily::compiler},
        {"node", ProcessFamily::javaScript},
        {"python3.11", ProcessFamily::python},
        {"java", ProcessFamily::java},
        {"ollama", ProcessFamily::ollama},
        {"qemu-system-x86_64", ProcessFamily::virtualMachine},
    };
    for (const auto& [name, family] : names) {
        // Stops at the first name that finds no family or another one, as the texts checked below
        // would then belong to the wrong entry.
        ASSERT_EQ(ProcessFamilies::forProcessName(name), family) << name;
        for (const auto& text : {ProcessFamilies::title(family), ProcessFamilies::explanation(family)}) {
            // The search is case-sensitive, so "macOS" needs its own entry beside "Mac", and
            // "Virtual machines" passes while a text with "Machine" would fail.
            for (const char* word : {"Mac", "macOS", "Apple", "Finder", "Activity Monitor", "System Settings", "Xcode"})
                EXPECT_EQ(text.find(word), std::string_view::npos) << name << ": " << text;
        }
    }
}

TEST(SystemWording, EachRowIsUsedOnceAndTextsWithoutARowStay) {
    std::set<std::string_view> sources;
    for (const auto& [source, shown] : SystemWording::table()) {
        // A source listed twice makes insert report false, which matters because one lookup can
        // return only one of the two rows' texts.
        EXPECT_TRUE(sources.insert(source).second) << source;
        EXPECT_EQ(SystemWording::text(source), shown);
        // A row that maps a text to itself would change nothing, as texts without a row already
        // come back unchanged.
        EXPECT_NE(source, shown);
    }
    EXPECT_EQ(SystemWording::text("Quiet"), "Quiet");
    EXPECT_EQ(SystemWording::text(""), "");
}
