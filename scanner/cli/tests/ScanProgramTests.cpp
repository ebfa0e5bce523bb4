// pardle-scan as a person runs it: its options, its JSON for names that are not UTF-8, its text.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ByteCount.h"
#include "support/Json.h"
#include "support/NumberFormat.h"
#include "support/testing/AsNobody.h"
#include "support/testing/RunProgram.h"
#include "support/testing/TempFolder.h"

namespace {

using support::testing::ProgramRun;
using support::testing::runProgram;
using support::testing::TempFolder;
using Json = support::json::Json;

const std::string program = PARDLE_SCAN_PROGRAM;
const std::string latin1Name = "caf\xe9";
const std::string newlineName = "new\nline";

ProgramRun scan(const std::vector<std::string>& arguments, int user = -1) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram(all, {{"HOME=/nonexistent", "PATH=/usr/bin:/bin"}, user, {}});
}

/// A folder open to everyone holding a Latin-1 name and a newline name, each a folder only root may
/// read (so that a scan as another user reports them by path), each with a file of 5000 bytes.
struct NamesTree {
    TempFolder folder{"pardle-scan-cli"};
    NamesTree() {
        ::chmod(folder.path().c_str(), 0755);
        for (const auto& name : {latin1Name, newlineName}) {
            std::filesystem::create_directory(folder.file(name));
            folder.write(name + "/inside", std::string(5000, 'x'));
            ::chmod(folder.file(name).c_str(), 0700);
        }
        folder.write("plain", std::string(3000, 'y'));
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

/// What the disk-usage tool counts below a folder: its total less the folder's own blocks, which
/// the scan's total leaves out.
std::uint64_t duBytesBelow(const std::string& path) {
    const auto run = runProgram({"/usr/bin/du", "-s", "-x", "-B1", path}, {{"LC_ALL=C"}, -1, {}});
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return std::stoull(run.output) - static_cast<std::uint64_t>(info.st_blocks) * 512;
}

TEST(ScanProgram, AnswersHelpVersionAndWrongCommandLines) {
    const auto help = scan({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: pardle-scan [OPTION]... [PATH]\n", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--json"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    EXPECT_EQ(scan({"-h"}).output, help.output);

    const auto version = scan({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("pardle-scan ") + PARDLE_VERSION + "\n");
    EXPECT_EQ(version.errors, "");

    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    const Case wrong[] = {
        {{"--bogus"}, "'--bogus'"},     {{"-x"}, "'-x'"},
        {{"--threads"}, "'--threads'"}, {{"--threads", "many", "/"}, "'many'"},
        {{"--threads=0", "/"}, "'0'"},  {{"/", "/usr"}, "one folder at a time"},
    };
    for (const auto& c : wrong) {
        const auto run = scan(c.arguments);
        EXPECT_EQ(run.status, 2) << c.named;
        EXPECT_EQ(run.output, "") << c.named;
        const auto errorLines = lines(run.errors);
        ASSERT_EQ(errorLines.size(), 1u) << run.errors;
        EXPECT_NE(errorLines[0].find(c.named), std::string::npos) << run.errors;
        EXPECT_NE(errorLines[0].find("pardle-scan --help"), std::string::npos) << run.errors;
    }
}

TEST(ScanProgram, JsonKeepsNamesThatAreNotUtf8) {
    NamesTree tree;
    // As another user the two folders cannot be read: they are reported by path.
    const auto run = scan({"--json", tree.folder.path()}, support::testing::nobody);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "") << "no progress lines where standard error is no terminal";
    const auto parsed = support::json::parse(run.output);
    ASSERT_TRUE(parsed) << run.output;
    const Json& out = *parsed;
    EXPECT_EQ(out.at("root"), tree.folder.path());
    EXPECT_FALSE(out.contains("rootBase64"));
    ASSERT_EQ(out.at("issueList").size(), 2u) << out.dump();
    std::vector<std::string> exact;
    for (const auto& issue : out.at("issueList")) {
        const std::string text = issue.at("path");
        if (issue.contains("pathBase64")) {
            const auto bytes = support::json::fromBase64(issue.at("pathBase64").get<std::string>());
            ASSERT_TRUE(bytes);
            EXPECT_EQ(text, tree.folder.file("caf\xef\xbf\xbd"));
            exact.push_back(*bytes);
        } else {
            exact.push_back(text);
        }
    }
    std::sort(exact.begin(), exact.end());
    EXPECT_EQ(exact, (std::vector<std::string>{tree.folder.file(latin1Name), tree.folder.file(newlineName)}));

    // The scanned folder's own name is not UTF-8: every field that holds it keeps its bytes.
    const auto inside = scan({"--json", tree.folder.file(latin1Name)});
    ASSERT_EQ(inside.status, 0) << inside.errors;
    const auto insideParsed = support::json::parse(inside.output);
    ASSERT_TRUE(insideParsed) << inside.output;
    EXPECT_EQ(insideParsed->at("root"), tree.folder.file("caf\xef\xbf\xbd"));
    EXPECT_EQ(support::json::fromBase64(insideParsed->at("rootBase64").get<std::string>()),
              tree.folder.file(latin1Name));
    EXPECT_EQ(insideParsed->at("entries"), 2);
    EXPECT_EQ(insideParsed->at("allocated").get<std::uint64_t>(), duBytesBelow(tree.folder.file(latin1Name)));
    if (insideParsed->contains("spaceReport")) {
        EXPECT_EQ(support::json::fromBase64(insideParsed->at("spaceReport").at("pathBase64").get<std::string>()),
                  tree.folder.file(latin1Name));
    }
}

TEST(ScanProgram, TextShowsEachNameOnItsLineWithUnitsAPersonReads) {
    NamesTree tree;
    const auto run = scan({tree.folder.path()}, support::testing::nobody);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const auto shown = lines(run.output);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "Scanned " + tree.folder.path());
    const auto has = [&](const std::string& text) {
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    };
    EXPECT_TRUE(has("    permissionDenied  " + tree.folder.file("caf\xef\xbf\xbd") + " (Permission denied)"))
        << run.output;
    EXPECT_TRUE(has("    permissionDenied  " + tree.folder.file("new\\nline") + " (Permission denied)")) << run.output;

    // The allocated size as the disk-usage tool counts it (as root, so that it reads everything),
    // in the file style and in exact bytes, grouped as English writes them (no locale is set).
    const auto asRoot = scan({tree.folder.path()});
    ASSERT_EQ(asRoot.status, 0) << asRoot.errors;
    const auto bytes = duBytesBelow(tree.folder.path());
    const auto expected = "  allocated  " +
                          support::ByteCountFormat{.zero = support::ByteCountFormat::Zero::digits}.format(bytes) +
                          " (" + support::formatCount(static_cast<std::int64_t>(bytes), "en") + " bytes)";
    const auto rootLines = lines(asRoot.output);
    EXPECT_NE(std::find(rootLines.begin(), rootLines.end(), expected), rootLines.end()) << asRoot.output;
}

// Its words are English whatever the environment's language (it loads no catalog), and so are
// its figures: in the environment's English locale where it names one, else in plain English.
TEST(ScanProgram, FiguresAreWrittenInTheLocaleOfItsWords) {
    TempFolder folder{"pardle-scan-locale"};
    folder.write("file", std::string(1'500'000, 'z'));
    struct Case {
        std::vector<std::string> environment;
        std::string logical;
    };
    const Case cases[] = {
        {{"LANG=de_DE.UTF-8"}, "  logical    1.5 MB (1,500,000 bytes)"},
        {{"LANG=fr_FR.UTF-8", "LANGUAGE=fr:de"}, "  logical    1.5 MB (1,500,000 bytes)"},
        {{"LANG=de_DE.UTF-8", "LC_ALL=en_IN.UTF-8"}, "  logical    1.5 MB (15,00,000 bytes)"},
        {{"LC_ALL=C"}, "  logical    1.5 MB (1,500,000 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.front());
        std::vector<std::string> environment{"HOME=/nonexistent", "PATH=/usr/bin:/bin"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const auto run = runProgram({program, folder.path()}, {environment, -1, {}});
        ASSERT_EQ(run.status, 0) << run.errors;
        const auto shown = lines(run.output);
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.logical), shown.end()) << run.output;
    }
}

/// Whether the text holds a control character other than the line feeds that end its lines: C0,
/// DEL, or C1 (as UTF-8, "\xC2\x80" to "\xC2\x9F").
bool hasControlCharacters(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return true;
        if (byte == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[at + 1]) <= 0x9f)
            return true;
    }
    return false;
}

TEST(ScanProgram, TextEscapesTheRootsNameAndCountsInTheProgramsWords) {
    // A root whose name holds a line feed, a terminal's colour escape and the C1 control CSI, with
    // a folder only root may read and a file with two names.
    TempFolder folder{"pardle-scan-names"};
    ::chmod(folder.path().c_str(), 0755);
    const std::string rootName = "new\nline \x1b[31mred\xc2\x9b";
    const std::string root = folder.file(rootName);
    std::filesystem::create_directory(root);
    std::filesystem::create_directory(root + "/private");
    folder.write(rootName + "/private/inside", std::string(5000, 'x'));
    ::chmod((root + "/private").c_str(), 0700);
    folder.write(rootName + "/once", std::string(3000, 'y'));
    std::filesystem::create_hard_link(root + "/once", root + "/twice");
    const std::string escaped = folder.path() + "/new\\nline \\x1b[31mred\\u009b";

    struct Case {
        int user;
        std::string links;
        std::string unreadable;
    };
    const Case cases[] = {
        {support::testing::nobody, "  hard links counted once: 1 duplicate", "; 1 folder could not be read"},
        {-1, "  hard links counted once: 1 duplicate", "; every folder could be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const auto run = scan({root}, c.user);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(hasControlCharacters(run.output)) << run.output;
        const auto shown = lines(run.output);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], "Scanned " + escaped);
        const auto has = [&](const std::string& text) {
            return std::find(shown.begin(), shown.end(), text) != shown.end();
        };
        EXPECT_TRUE(has(c.links)) << run.output;
        EXPECT_TRUE(has("Space of the volume holding " + escaped)) << run.output;
        const auto coverage = std::find_if(shown.begin(), shown.end(),
                                           [](const std::string& line) { return line.starts_with("  scan of "); });
        ASSERT_NE(coverage, shown.end()) << run.output;
        EXPECT_TRUE(coverage->starts_with("  scan of " + escaped + " found ")) << *coverage;
        EXPECT_TRUE(coverage->ends_with(c.unreadable)) << *coverage;
    }
    // A file with one name: no duplicate, said as the program says it.
    std::filesystem::remove(root + "/twice");
    const auto single = lines(scan({root}).output);
    EXPECT_NE(std::find(single.begin(), single.end(), "  hard links counted once: none"), single.end());
}

}  // namespace
