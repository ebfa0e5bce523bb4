/*
 * Checks the path from the docker tool's text output to a prune action. Sizes, counts and usage
 * lines are parsed into categories, the context name and host choose where Docker keeps its data,
 * and both together decide whether a prune is offered and with which command, rule and paths. The
 * query tests run the whole chain against small shell scripts named "docker", so no real Docker is
 * needed. Where the expected place depends on the host, the host is passed explicitly; otherwise
 * the result would change with the machine the tests are built for.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dev-data/Docker.h"
#include "support/testing/TempFolder.h"

namespace dev_data {
namespace {

using support::testing::TempFolder;
using Kind = DockerUsage::Kind;

TEST(DockerParser, Sizes) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> bytes;
    };
    // Units are decimal, so 1.2GB is 1,200,000,000 bytes, and binary ones such as MiB give none.
    // The unit must touch the number: "1.2GB (50%)" reads, "1.5 GB" does not. Case matters, except
    // that both kB and KB are accepted. Halves round up, as 2.5B gives 3 where rounding to even
    // would give 2. A negative size counts as 0, not as unreadable. Leading spaces are skipped but
    // a leading tab is not.
    const Case cases[] = {
        {"1.2GB", 1'200'000'000},
        {"1.2GB (50%)", 1'200'000'000},
        {"  23.4kB", 23'400},
        {"23.4KB", 23'400},
        {"0B", 0},
        {"0B (0%)", 0},
        {"1.5B", 2},
        {"2.5B", 3},
        {"-1GB", 0},
        {".5MB", 500'000},
        {"+1TB", 1'000'000'000'000},
        {"3PB", 3'000'000'000'000'000},
        {"18446.744073709552PB", std::nullopt},  // 2^64 and more
        {"512MiB", std::nullopt},
        {"1mb", std::nullopt},
        {"1GiB", std::nullopt},
        {"1.5 GB", std::nullopt},
        {"12", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"GB", std::nullopt},
        {"1..2GB", std::nullopt},
        {"\t1GB", std::nullopt},
        {"1e3B", std::nullopt},
        {"1\xC3\xA9", std::nullopt},  // a letter that is no unit
    };
    for (const auto& c : cases) EXPECT_EQ(DockerParser::bytes(c.text), c.bytes) << c.text;
}

TEST(DockerParser, WholeNumbers) {
    struct Case {
        nlohmann::json value;
        std::int64_t number;
    };
    // A string counts only if all of it is a number with an optional sign, so "5 " and "1.0" give
    // 0. A JSON fraction is cut toward zero: 5.9 gives 5 and -5.9 gives -5. A string one past
    // INT64_MAX gives 0 instead of being clamped, while INT64_MIN still fits.
    const Case cases[] = {
        {5, 5},
        {"5", 5},
        {"+5", 5},
        {"-5", -5},
        {"", 0},
        {"5 ", 0},
        {"five", 0},
        {"+", 0},
        {"1.0", 0},
        {5.9, 5},
        {-5.9, -5},
        {true, 0},
        {nullptr, 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 0},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(DockerParser::integer(&c.value), c.number) << c.value.dump();
    // A null pointer stands for a field that is absent, and reads as 0 like other unusable values.
    EXPECT_EQ(DockerParser::integer(nullptr), 0);
}

TEST(DockerParser, Categories) {
    // Lines end here in \r\n, in a lone \r and in \n, and one is blank. Five lines are objects
    // with a type, but "Volumes" is no known kind, since the name is "Local Volumes", so four
    // categories remain. Text that is not JSON and JSON that is not an object are skipped without
    // ending the parse.
    const std::string output =
        "{\"Type\":\"Images\",\"TotalCount\":\"4\",\"Active\":\"1\",\"Size\":\"2.4GB\",\"Reclaimable\":\"1.2GB "
        "(50%)\"}\r\n"
        "\r\n"
        "{\"Type\":\"Local Volumes\",\"TotalCount\":\"3\",\"Active\":2,\"Size\":\"512MiB\",\"Reclaimable\":7}\r"
        "{\"Type\":\"Volumes\",\"TotalCount\":\"9\"}\n"
        "not json\n"
        "[1]\n"
        "{\"Type\":\"Build Cache\",\"Size\":\"1.5 GB\",\"Reclaimable\":\"0B (0%)\"}\n"
        "{\"Type\":\"Images\",\"TotalCount\":5}\n";
    auto categories = DockerParser::categories(output);
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[0], (DockerUsage::Category{Kind::images, 4, 1, 2'400'000'000, 1'200'000'000}));
    // Active is a JSON number here and is read like the quoted ones. "512MiB" has no decimal unit
    // and Reclaimable is a number, not text, so both sizes fall to 0 while the category itself is
    // kept.
    EXPECT_EQ(categories[1], (DockerUsage::Category{Kind::volumes, 3, 2, 0, 0}));
    // The counts are missing and "1.5 GB" is unreadable because of its space; each becomes 0.
    EXPECT_EQ(categories[2], (DockerUsage::Category{Kind::buildCache, 0, 0, 0, 0}));
    EXPECT_EQ(categories[3], (DockerUsage::Category{Kind::images, 5, 0, 0, 0}));

    DockerUsage usage{categories, std::nullopt};
    EXPECT_EQ(usage.category(Kind::images)->count, 4) << "the first of a kind";
    EXPECT_FALSE(usage.category(Kind::containers));

    // Line feeds alone read the same.
    std::string plain;
    // Drops a \r that a \n follows and turns a lone \r into \n, so the lines stay the same and
    // only their endings change. The bound check comes first so that a \r at the very end is
    // handled without looking past it.
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] != '\r')
            plain += output[i];
        else if (i + 1 >= output.size() || output[i + 1] != '\n')
            plain += '\n';
    }
    EXPECT_EQ(DockerParser::categories(plain).size(), 4u);
}

TEST(DockerParser, ReclaimedSpace) {
    struct Case {
        std::string output;
        std::optional<std::uint64_t> bytes;
    };
    // The "Total reclaimed space:" line is the one that counts, in whatever case, even after a
    // "Reclaimed space:" line with another amount. If its amount is unreadable, the result is
    // none; the 1GB of the other line is not used instead. Tabs around the amount are removed
    // here, although the size parser itself refuses a leading tab.
    const Case cases[] = {
        {"Deleted: x\nReclaimed space: 1GB\nTotal reclaimed space: 2.5GB\n", 2'500'000'000},
        {"TOTAL RECLAIMED SPACE: 10MB", 10'000'000},
        {"Reclaimed space: 1GB\n  Total reclaimed space:   lots  \n", std::nullopt},
        {"\tTotal reclaimed space:\t0B\t\r\n\r\n", 0},
        {"nothing here\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DockerParser::reclaimedSpace(c.output), c.bytes) << c.output;
}

TEST(DockerPlace, OfContextsOnEachHost) {
    using Host = DockerPlace::Host;
    const std::string home = "/home/bob";
    // The data home comes last with an empty default, so that rows can leave it out.
    struct Case {
        std::optional<std::string> context;
        Host host;
        DockerPlace place;
        std::string dataHome = {};
    };
    // The three values are the rule ID, the path and the path to measure.
    const DockerPlace desktop{"developer.docker.disk-image",
                              home + "/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw",
                              home + "/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw"};
    const DockerPlace engine{"developer.docker.engine-data", "/var/lib/docker", "/var/lib/docker"};
    const std::string linuxImage = home + "/.docker/desktop/vms/0/data/Docker.raw";
    const DockerPlace linuxDesktop{"developer.docker.disk-image", linuxImage, linuxImage};
    const DockerPlace rootless{"developer.docker.rootless-data", home + "/.local/share/docker",
                               home + "/.local/share/docker"};
    // Given a data home, "docker" is placed directly under it: "/data/bob" becomes
    // "/data/bob/docker", and the home folder plays no part.
    const DockerPlace rootlessElsewhere{"developer.docker.rootless-data", "/data/bob/docker", "/data/bob/docker"};
    const std::string orb = home + "/Library/Group Containers/HUAQ24HBR6.dev.orbstack/data";
    const DockerPlace orbstack{"developer.orbstack.data", orb, orb};
    // Colima has a path but none to measure, so callers must handle that value being absent.
    const DockerPlace colima{"developer.colima.virtual-machines", home + "/.colima/_lima", std::nullopt};
    // Context names match exactly: "OrbStack", "colima-dev" and "Rootless" fall back to the host's
    // default, which is the desktop image on a Mac and the engine folder on Linux. OrbStack and
    // Colima give the same place on both hosts, while "rootless" and "desktop-linux" have places
    // of their own on Linux.
    const Case cases[] = {
        {"orbstack", Host::mac, orbstack},
        {"orbstack", Host::linuxSystem, orbstack},
        {"colima", Host::mac, colima},
        {"colima", Host::linuxSystem, colima},
        {"OrbStack", Host::mac, desktop},
        {"colima-dev", Host::mac, desktop},
        {"default", Host::mac, desktop},
        {std::nullopt, Host::mac, desktop},
        {"default", Host::linuxSystem, engine},
        {std::nullopt, Host::linuxSystem, engine},
        {"Rootless", Host::linuxSystem, engine},
        {"desktop-linux", Host::linuxSystem, linuxDesktop},
        {"desktop-linux", Host::mac, desktop},
        {"rootless", Host::linuxSystem, rootless},
        {"rootless", Host::linuxSystem, rootlessElsewhere, "/data/bob"},
        {"rootless", Host::mac, desktop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockerPlace::of(c.context, home, c.host, c.dataHome), c.place)
            << c.context.value_or("none") << (c.host == Host::mac ? " on a Mac" : " on Linux");
    // The default is the host the program was built for.
    EXPECT_EQ(DockerPlace::of(std::nullopt, home), DockerPlace::thisHost == Host::mac ? desktop : engine);
}

TEST(DockerPrune, ActionsAndNames) {
    EXPECT_EQ(dockerPruneFromString("buildCache"), DockerPrune::buildCache);
    EXPECT_EQ(dockerPruneFromString("BuildCache"), std::nullopt);
    EXPECT_EQ(dockerKindFromString("Local Volumes"), Kind::volumes);
    EXPECT_EQ(dockerKindFromString("local volumes"), std::nullopt);

    // The last number in each row is the reclaimable size. Images appear twice, and the first must
    // win: 600 bytes, not 999. Containers have 0 to reclaim.
    DockerUsage usage{{{Kind::images, 4, 1, 10, 600},
                       {Kind::containers, 2, 1, 10, 0},
                       {Kind::buildCache, 1, 0, 5, 70},
                       {Kind::images, 9, 9, 99, 999}},
                      "colima"};
    // No host is passed because the "colima" context gives the same place on either one.
    auto images = DockerPrunes::action(DockerPrune::unusedImages, usage, "/h", "Docker images no container uses");
    ASSERT_TRUE(images);
    // "--all" includes every image no container uses, not just untagged ones. "--force" skips the
    // confirmation prompt, which would otherwise wait for an answer.
    EXPECT_EQ(images->argv, (std::vector<std::string>{"docker", "image", "prune", "--all", "--force"}));
    EXPECT_EQ(images->bytes, 600u);
    EXPECT_EQ(images->ruleID, "developer.colima.virtual-machines");
    EXPECT_EQ(images->path, "/h/.colima/_lima");
    EXPECT_EQ(images->measurePath, std::nullopt);
    EXPECT_EQ(images->safety, rules::Rule::Safety::caveat);
    EXPECT_EQ(images->title, "Docker images no container uses");

    EXPECT_FALSE(DockerPrunes::action(DockerPrune::stoppedContainers, usage, "/h", "t")) << "frees nothing";
    // Without a context the place depends on the host, so Linux is named in the next call.
    usage.context = std::nullopt;
    auto engine = DockerPrunes::action(DockerPrune::unusedImages, usage, "/h", "t", DockerPlace::Host::linuxSystem);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->ruleID, "developer.docker.engine-data");
    EXPECT_EQ(engine->path, "/var/lib/docker");
    EXPECT_EQ(engine->measurePath, "/var/lib/docker");
    usage.context = "rootless";
    auto rootless =
        DockerPrunes::action(DockerPrune::unusedImages, usage, "/h", "t", DockerPlace::Host::linuxSystem, "/d");
    ASSERT_TRUE(rootless);
    EXPECT_EQ(rootless->ruleID, "developer.docker.rootless-data");
    EXPECT_EQ(rootless->path, "/d/docker");
    EXPECT_EQ(rootless->measurePath, "/d/docker");
    // Back to a context that does not depend on the host, since the next call leaves it out.
    usage.context = "colima";
    auto cache = DockerPrunes::action(DockerPrune::buildCache, usage, "/h", "Docker build cache");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->argv, (std::vector<std::string>{"docker", "builder", "prune", "--force"}));
    EXPECT_EQ(DockerPrunes::argv(DockerPrune::stoppedContainers),
              (std::vector<std::string>{"docker", "container", "prune", "--force"}));
    EXPECT_EQ(DockerPrunes::safety(DockerPrune::stoppedContainers), rules::Rule::Safety::review);

    // Index 2 is the build cache. A category that is absent yields no action, just like one with
    // nothing to reclaim.
    usage.categories.erase(usage.categories.begin() + 2);
    EXPECT_FALSE(DockerPrunes::action(DockerPrune::buildCache, usage, "/h", "t")) << "no such category";
}

TEST(DockerQuery, ContextThenUsage) {
    TempFolder folder;
    // The script compares all its arguments, joined by spaces, with the exact commands expected; a
    // different command exits with 64. The doubled backslashes leave \n for the shell's printf to
    // expand.
    folder.writeTool(
        "docker",
        "echo \"$*\" >> '" + folder.file("calls") +
            "'\n"
            "case \"$*\" in\n"
            "  'context show') printf 'orbstack\\n' ;;\n"
            "  'system df --format json') printf '%s\\n' '{\"Type\":\"Build Cache\",\"Reclaimable\":\"1kB\"}' ;;\n"
            "  *) exit 64 ;;\n"
            "esac");
    ToolQuery query;
    // Tools are looked up in this folder, so the script is found and not an installed docker.
    query.tools.folders = {folder.path()};
    auto usage = dockerUsage(query);
    ASSERT_TRUE(usage);
    // The script prints a line feed after the name, so the context must be trimmed before it is
    // compared with known names.
    EXPECT_EQ(usage->context, "orbstack");
    ASSERT_EQ(usage->categories.size(), 1u);
    auto action = DockerPrunes::action(DockerPrune::buildCache, *usage, "/h", "t");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->ruleID, "developer.orbstack.data");
}

TEST(DockerQuery, AFailedContextLeavesItAbsentAndAFailedUsageIsPassedOn) {
    TempFolder folder;
    // The context command fails while the usage command succeeds, so the two results can be told
    // apart.
    folder.writeTool("docker",
                     "case \"$*\" in\n"
                     "  'context show') echo 'no context' >&2; exit 1 ;;\n"
                     "  *) printf '%s\\n' '{\"Type\":\"Images\",\"Reclaimable\":\"2GB\"}' ;;\n"
                     "esac");
    ToolQuery query;
    query.tools.folders = {folder.path()};
    auto usage = dockerUsage(query);
    ASSERT_TRUE(usage);
    // A failed context is not an error of the whole query; the place then falls back to the host's
    // default, as the two actions below show.
    EXPECT_EQ(usage->context, std::nullopt);
    EXPECT_EQ(DockerPrunes::action(DockerPrune::unusedImages, *usage, "/h", "t", DockerPlace::Host::mac)->ruleID,
              "developer.docker.disk-image");
    EXPECT_EQ(
        DockerPrunes::action(DockerPrune::unusedImages, *usage, "/h", "t", DockerPlace::Host::linuxSystem)->ruleID,
        "developer.docker.engine-data");

    // A client without a daemon: the usage run fails with the client's message.
    TempFolder daemonless;
    daemonless.writeTool("docker",
                         "case \"$*\" in\n"
                         "  'context show') echo default ;;\n"
                         "  *) echo 'Cannot connect to the Docker daemon' >&2; exit 1 ;;\n"
                         "esac");
    query.tools.folders = {daemonless.path()};
    auto failed = dockerUsage(query);
    ASSERT_FALSE(failed);
    // The error carries the exit code and the text from standard error as printed, with the line
    // feed that echo adds.
    EXPECT_EQ(failed.error(), ToolQuery::Failure::failed(1, "Cannot connect to the Docker daemon\n"));

    // In an empty folder no tool can be found, which is reported as not installed and not as a
    // failed run.
    TempFolder none;
    query.tools.folders = {none.path()};
    auto missing = dockerUsage(query);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ToolQuery::Failure::notInstalled("docker"));
}

}  // namespace
}  // namespace dev_data
