/*
 * Checks how the receipts of installed packages are queried through an external command-line tool.
 * A shell script stands in for the tool: it replays prepared answers and logs its arguments and
 * environment, so the tests can check both the parsed result and what was asked. One query goes
 * from a path to the packages owning it, the other from a package to its files. A failed or
 * unreadable run has to end in an empty list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app-evidence/PackageReceipts.h"
#include "support/testing/TempFolder.h"

namespace app_evidence {
namespace {

using support::testing::TempFolder;

// A file that does not exist reads as empty text, which is what lets calls report that the tool
// was not run.
std::string readText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A fake receipt tool: prints the file "<folder>/out<question>" for the question asked
// ("--file-info", "--pkg-info", "--files"), exits with the status in "<folder>/status<question>"
// (0 when absent), and appends each argument vector and its environment to "calls".
struct FakeTool {
    // The script, its answers and its logs all live in this folder, so a FakeTool has to stay
    // alive while a PackageReceipts uses its path.
    TempFolder folder;
    std::string path;

    // The script finds its folder through $0, since it gets no other hint. Each argument is logged
    // with a bar after it, so a and b show as a|b| while a single argument with a space stays in
    // one piece. The closing exit 0 is needed because the file tests before it would otherwise
    // leave a failing status.
    FakeTool() {
        path = folder.writeTool("pkgutil",
                                "dir=$(dirname \"$0\")\n"
                                "printf '%s|' \"$@\" >> \"$dir/calls\"; echo >> \"$dir/calls\"\n"
                                "env | sort | tr '\\n' ' ' >> \"$dir/environment\"; echo >> \"$dir/environment\"\n"
                                "[ -f \"$dir/out$1\" ] && cat \"$dir/out$1\"\n"
                                "[ -f \"$dir/status$1\" ] && exit $(cat \"$dir/status$1\")\n"
                                "exit 0");
    }
    // Both files are written on each call, so a later answer also replaces the earlier status.
    void answer(const std::string& question, const std::string& output, int status = 0) const {
        folder.write("out" + question, output);
        folder.write("status" + question, std::to_string(status));
    }
    std::string calls() const { return readText(folder.file("calls")); }
};

// The identifier becomes an argument of the tool, so a leading hyphen is refused because it could
// read as an option; a trailing one is fine. The length limit is 255, and letters outside ASCII
// are not accepted.
TEST(PackageReceipts, IdentifierCheck) {
    const struct {
        std::string identifier;
        bool valid;
    } cases[] = {
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {"-x", false},
        {"com.example.pkg+extra_1-2", true},
        {"com.example pkg", false},
        {"com/example", false},
        {"com:example", false},
        {"com.ex\xC3\xA4mple", false},
        {"com.example\n--files", false},
        {"x-", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PackageReceipts::isValidID(c.identifier), c.valid) << c.identifier;
}

// The line splits at its first colon, so location: a:b gives a:b. Nothing at all after the colon
// means no value, whereas blanks alone give an empty one.
TEST(PackageReceipts, FieldValues) {
    const struct {
        const char* line;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"volume: /", "volume", "/"},
        {"location:\t Applications \t", "location", "Applications"},
        {"location: a:b", "location", "a:b"},
        {" location: x", "location", std::nullopt},  // the key is compared as it stands
        {"location:", "location", std::nullopt},
        {": x", "", std::nullopt},
        {"no colon", "no colon", std::nullopt},
        {"location:   ", "location", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PackageReceipts::fieldValue(c.line, c.key), c.value) << c.line;
}

// Every pkgid line counts, in order and with repeats, and blanks around the key are tolerated
// here, unlike in fieldValue. The line with an empty value is skipped.
TEST(PackageReceipts, PackagesOwningAPath) {
    FakeTool tool;
    PackageReceipts receipts(tool.path);
    tool.answer("--file-info",
                "volume: /\npath: /Applications/Foo.app\npkgid: com.example.one\n\n pkgid\t: com.example.two\n"
                "pkgid: \npkgid: com.example.one\npkg-version: 1.0\n");
    EXPECT_EQ(receipts.packagesOwning("/Applications/Foo Bar.app; rm -rf x"),
              (std::vector<std::string>{"com.example.one", "com.example.two", "com.example.one"}));
    // The path arrives as one argument, spaces and semicolon included, which shows that no shell
    // splits or runs it.
    EXPECT_EQ(tool.calls(), "--file-info|/Applications/Foo Bar.app; rm -rf x|\n");

    // The output is well formed, so only the exit status 1 can empty the result.
    tool.answer("--file-info", "pkgid: com.example.one\n", 1);
    EXPECT_TRUE(receipts.packagesOwning("/x").empty());
    EXPECT_TRUE(PackageReceipts(tool.folder.file("absent")).packagesOwning("/x").empty());
}

// Paths are joined from the location and each listed file: Applications and Foo.app give
// /Applications/Foo.app. Slashes around the location are not doubled, a missing volume counts as
// the root, and blank lines add no file.
TEST(PackageReceipts, APackagesFiles) {
    const struct {
        const char* label;
        const char* receipt;
        const char* files;
        std::vector<std::string> expected;
    } cases[] = {
        {"location",
         "package-id: p\nvolume: /\nlocation: Applications\n",
         "Foo.app\nFoo.app/Contents\n",
         {"/Applications/Foo.app", "/Applications/Foo.app/Contents"}},
        {"slashes around", "volume: /\nlocation: /Applications/\n", "Foo.app\n", {"/Applications/Foo.app"}},
        {"root location", "volume: /\nlocation: /\n", "usr/local/bin/tool\n", {"/usr/local/bin/tool"}},
        {"no location, no volume", "package-id: p\n", "etc/x\n\n", {"/etc/x"}},
        {"trailing spaces kept", "location: opt\n", "name  \n", {"/opt/name  "}},
        {"first lines win", "location: a\nlocation: b\nvolume: /\nvolume: /Volumes/X\n", "f\n", {"/a/f"}},
    };
    // A new tool per row keeps the call log to that row's two questions, the receipt first and the
    // files second.
    for (const auto& c : cases) {
        FakeTool tool;
        tool.answer("--pkg-info", c.receipt);
        tool.answer("--files", c.files);
        EXPECT_EQ(PackageReceipts(tool.path).info("com.example.pkg"), c.expected) << c.label;
        EXPECT_EQ(tool.calls(), "--pkg-info|com.example.pkg|\n--files|com.example.pkg|\n") << c.label;
    }
}

TEST(PackageReceipts, FailuresGiveNoFiles) {
    {
        FakeTool tool;  // another volume: the file list is not asked for
        tool.answer("--pkg-info", "volume: /Volumes/External\nlocation: Applications\n");
        tool.answer("--files", "Foo.app\n");
        EXPECT_TRUE(PackageReceipts(tool.path).info("com.example.pkg").empty());
        EXPECT_EQ(tool.calls(), "--pkg-info|com.example.pkg|\n");
    }
    {
        FakeTool tool;  // an invalid identifier never reaches the tool
        EXPECT_TRUE(PackageReceipts(tool.path).info("--files").empty());
        EXPECT_TRUE(PackageReceipts(tool.path).info("a b").empty());
        EXPECT_EQ(tool.calls(), "");
    }
    {
        FakeTool tool;  // a failing run prints text but counts for nothing
        tool.answer("--pkg-info", "volume: /\n");
        tool.answer("--files", "Foo.app\n", 3);
        EXPECT_TRUE(PackageReceipts(tool.path).info("com.example.pkg").empty());
    }
    {
        FakeTool tool;  // output that is not text
        tool.answer("--pkg-info", "volume: /\n");
        tool.answer("--files", "bad\xff\n");
        // The byte ff cannot occur in UTF-8, and one such line discards the whole output.
        EXPECT_TRUE(PackageReceipts(tool.path).info("com.example.pkg").empty());
    }
}

// The variable is set in the test's own process, where a child would normally inherit it. The run
// must happen before it is removed again, or its absence from the log would prove nothing.
TEST(PackageReceipts, TheToolGetsAMinimalEnvironment) {
    FakeTool tool;
    ::setenv("PARDLE_SECRET_TOKEN", "x", 1);
    (void)PackageReceipts(tool.path).packagesOwning("/x");
    ::unsetenv("PARDLE_SECRET_TOKEN");
    const std::string environment = readText(tool.folder.file("environment"));
    // The script itself depends on this search path to find dirname, env, sort and cat.
    EXPECT_NE(environment.find("PATH=/usr/bin:/bin:/usr/sbin:/sbin"), std::string::npos) << environment;
    EXPECT_NE(environment.find("LC_ALL=C"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("PARDLE_SECRET_TOKEN"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("HOME="), std::string::npos) << environment;
}

}  // namespace
}  // namespace app_evidence
