// The developer hub pages over small homes analysed with catalogs made in code: the Docker page in
// every state of Docker's answer, the project build folders page around its three-month limit, the
// Android page's devices, images and tool data, the package caches page's groups, and the AI models
// page's Ollama, LM Studio, Hugging Face and other models.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/core/Labels.h"
#include "app/hubs/HubBuilder.h"
#include "rules/tests/TestSupport.h"
#include "support/Clock.h"
#include "support/Translation.h"
#include "support/testing/AsNobody.h"
#include "support/testing/Catalogs.h"
#include "support/testing/TempFolder.h"

namespace app::developer_pages_tests {
namespace {

using namespace rules::testing;
using Safety = rules::Rule::Safety;
using Method = rules::RuleRemoval::Method;
using Failure = dev_data::ToolQuery::Failure;
using Kind = dev_data::DockerUsage::Kind;

// Checks the developer hub pages against small homes whose files, sizes and dates are chosen so
// that each expected row can be worked out by hand. Home turns rules and entries into a
// ScanDocument and hands out builders on it; a test then passes live tool data or a date to a page
// function and looks rows up by identifier in the nested result. Rules use the identifiers in
// RuleIDs where a page looks for particular ones, while their paths may be made up. The Android
// homes also need real files, because device settings are read from the disk.
rules::Rule rule(std::string id, std::string group, std::vector<std::string> paths, std::string title,
                 Safety safety = Safety::safe, Method method = Method::trash) {
    auto r = makeRule(std::move(id), std::move(paths), safety, method);
    r.group = std::move(group);
    r.title = std::move(title);
    return r;
}

std::vector<rules::RuleGroup> catalogGroups() {
    using C = rules::Rule::Category;
    // Group identifiers must match the ones given to the rules below, since titles are looked up
    // by them. "browser-automation" isn't in the list, and the caches test uses it to see a group
    // titled by its identifier.
    return {{"containers-vms", "Containers and Virtual Machines", C::developer},
            {"android", "Android", C::developer},
            {"package-caches", "Package Manager Caches", C::developer},
            {"homebrew", "Homebrew", C::developer},
            {"toolchains", "Toolchains and SDKs", C::developer},
            {"editors", "Editors and IDEs", C::developer},
            {"build-output", "Build Output", C::developer},
            {"project-dependencies", "Project Dependencies", C::developer},
            {"local-models", "Local AI Models", C::aiModels},
            {"app-ai-models", "AI Models of Apps", C::aiModels}};
}

/// A home analysed with the rules; the tree is made in code, rooted at the home.
struct Home {
    // An absolute path without a closing slash: index and node join it to a relative path with
    // "/".
    std::string home;
    std::shared_ptr<const ScanDocument> document;

    // The parameter path is moved into the member first, so the body reads only home. Calling
    // context() this early works because home is already initialised by then.
    Home(std::string path, std::vector<rules::Rule> rules, const std::vector<Entry>& entries) : home(std::move(path)) {
        node_model::DiskScan scan{buildTree(home, entries), {}};
        scan.info.rootPath = home;
        rules::RuleMatcher matcher(makeCatalog(std::move(rules), catalogGroups()), context(),
                                   rules::Denylist::builtIn(), support::Date{});
        document =
            std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, support::Date{}));
    }
    rules::PathContext context() const { return rules::PathContext("/", home); }
    // Each call makes a new builder on the same document. Indices and nodes therefore stay
    // comparable between builders of different size modes.
    HubBuilder builder(SizeMode mode = SizeMode::allocated) const { return HubBuilder{document, context(), mode}; }
    // Reports a missing item as a failure and returns -1, so the test goes on and further
    // expectations may fail as a consequence.
    std::int64_t index(const std::string& relative) const {
        const auto& items = document->analysis.items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].path == home + "/" + relative) return static_cast<std::int64_t>(i);
        ADD_FAILURE() << "no item at " << relative;
        return -1;
    }
    node_model::NodeID node(const std::string& relative) const {
        // The path must be in the tree, as the optional result is dereferenced without a check.
        // Unlike index, this also finds files and folders that are no items themselves, such as a
        // project's folder.
        return *document->scan.tree.nodeAtPath(home + "/" + relative);
    }
};

using support::testing::InstalledCatalog;

// Searches the nested rows too, not just the top level. The pointer leads into the given rows, so
// the page has to be kept in a variable for as long as the row is used.
const HubRow* find(const std::vector<HubRow>& rows, const std::string& id) {
    for (const HubRow* row : HubRow::flattenAll(rows))
        if (row->id == id) return row;
    return nullptr;
}

std::vector<std::string> ids(const std::vector<HubRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// Gives an empty list for a group that is missing as well as for one without children. Tests that
// must tell the two apart also compare the top-level identifiers.
std::vector<std::string> childIDs(const std::vector<HubRow>& rows, const std::string& group) {
    const HubRow* found = find(rows, group);
    return found && found->children ? ids(*found->children) : std::vector<std::string>{};
}

std::string item(std::int64_t index) {
    return "item:" + std::to_string(index);
}

// What a page function leaves untouched. The revision is 0 here because these tests call the page
// functions directly, while buildPages is what stamps a page with its document's revision.
void expectPageDefaults(const HubPage& page) {
    EXPECT_TRUE(page.offersRemoval);
    EXPECT_EQ(page.useDate, HubPage::UseDate::used);
    EXPECT_FALSE(page.needsAccess);
    EXPECT_FALSE(page.emptyTitle);
    EXPECT_FALSE(page.emptyText);
    EXPECT_TRUE(page.actions.empty());
    EXPECT_EQ(page.revision, 0);
}

// ---- Docker ----

constexpr const char* dockerSummary =
    "Docker's images, containers and build cache, and the virtual machines on this computer.";
// Compared word for word with the notice, both for the made-up failure and for the one a real
// client gives, so a change of wording has to be made here as well.
constexpr std::string_view notRunning =
    "Docker isn't running, so its images and containers aren't listed. Start Docker (its service, or Docker "
    "Desktop), then Refresh.";
constexpr std::string_view noPermission =
    "Your account may not use Docker, so its images and containers aren't listed. An administrator can add you to "
    "the \u201Cdocker\u201D group; sign out and in again, then Refresh.";

/// A home with the engine's data folder, Desktop's disk image and a rootless engine's folder under
/// stand-in paths, two virtual machines and an empty box folder. An unreadable engine folder is
/// what a scan that may not enter it holds: the folder alone, flagged.
Home dockerHome(bool engine, bool diskImage, bool rootless = false, bool unreadableEngine = false) {
    // The identifier is the real one, by which the Docker page finds its engine's folder, while
    // "~/engine" is made up. A summary that names "~/engine" has thus taken the path from the
    // scanned item.
    auto engineRule = rule(std::string(dev_data::RuleIDs::dockerEngineData), "containers-vms", {"~/engine"},
                           "Docker engine data", Safety::review, Method::command);
    engineRule.removal.argv = std::vector<std::string>{"docker", "system", "prune", "--all", "--force"};
    engineRule.removal.partial = true;
    // Sizes fall from the engine's 8,000,000 through the rootless folder, the disk image and the
    // two machines, so largest first gives one order. The empty box folder counts 0 bytes and must
    // not be listed.
    std::vector<Entry> entries = {file("vms/Ubuntu.utm/disk", 4'000'000, 10), file(".colima/_lima/disk", 2'000'000, 10),
                                  dir(".vagrant.d/boxes")};
    if (engine) entries.push_back(file("engine/overlay2/layer", 8'000'000, 10));
    if (unreadableEngine) {
        // The 4096 bytes belong to the folder itself. A test makes sure that they aren't presented
        // as the size of Docker's data.
        Entry folder = dir("engine", 4096, 10);
        folder.flags = node_model::NodeFlags::unreadable;
        entries.push_back(folder);
    }
    if (diskImage) entries.push_back(file("Docker.raw", 6'000'000, 10));
    if (rootless) entries.push_back(file(".local/share/docker/overlay2/layer", 5'000'000, 10));
    return Home("/home/bob",
                {engineRule,
                 rule(std::string(dev_data::RuleIDs::dockerDiskImage), "containers-vms", {"~/Docker.raw"},
                      "Docker Desktop disk image", Safety::review),
                 rule(std::string(dev_data::RuleIDs::dockerRootlessData), "containers-vms", {"~/.local/share/docker"},
                      "Docker rootless engine data", Safety::review),
                 rule("developer.utm.virtual-machines", "containers-vms", {"~/vms/*.utm"}, "UTM virtual machines"),
                 rule(std::string(dev_data::RuleIDs::colimaVirtualMachines), "containers-vms", {"~/.colima"},
                      "Colima virtual machines"),
                 rule("developer.vagrant.boxes", "containers-vms", {"~/.vagrant.d/boxes"}, "Vagrant boxes")},
                entries);
}

// A missing value with loading set is a first question under way; a value with loading set is a
// refresh of an earlier answer. The last field is the opposite of loading, so a finished answer
// differs from a default LiveValue, which stands for never asked.
LiveValue<dev_data::DockerUsage> docker(std::optional<dev_data::DockerUsage> value, bool loading = false,
                                        std::optional<Failure> failure = std::nullopt) {
    return LiveValue<dev_data::DockerUsage>{std::move(value), std::move(failure), loading, !loading};
}

// Leaves the data of the other tools as it is by default, so that Docker's answer is the only
// input that varies.
HubLive live(LiveValue<dev_data::DockerUsage> value) {
    HubLive l;
    l.docker = std::move(value);
    return l;
}

TEST(DockerPage, EveryStateOfDockersAnswer) {
    const Home home = dockerHome(true, false);
    const auto builder = home.builder();
    const std::string engineSummary = std::string(dockerSummary) +
                                      " Docker keeps everything in ~/engine, which takes " + formatBytes(8'000'000) +
                                      ".";
    // Until Docker has answered, its folder is listed among the machines like any other store,
    // first because it is the largest.
    const std::vector<std::string> allMachines = {item(home.index("engine")), item(home.index("vms/Ubuntu.utm")),
                                                  item(home.index(".colima"))};
    // After an answer the engine's folder is left out here: its content now appears in the Docker
    // group, and the summary names the folder and its size.
    const std::vector<std::string> otherMachines = {item(home.index("vms/Ubuntu.utm")), item(home.index(".colima"))};
    // An answer without a context and without categories. It is still an answer, which makes it
    // different from having no value.
    const dev_data::DockerUsage empty{};
    const HubNotice failed{"docker", std::string(notRunning), HubNotice::OpenApp{"docker-desktop", "Open Docker"},
                           "info.circle", true};
    // Shows a lock and offers no app to open, because starting Docker wouldn't help an account
    // that may not use it.
    const HubNotice denied{"docker-permission", std::string(noPermission), {}, "lock", true};
    const HubNotice timedOut{"docker",
                             "Docker didn't answer in time, so its images and containers aren't listed. Try Refresh.",
                             {},
                             "info.circle",
                             true};
    const HubNotice loading{"docker-loading", "Asking Docker what it stores\u2026", {}, "info.circle"};
    // The page depends on three things in turn: a value, even an old one, shows the Docker group
    // and hides notices; without one, a question under way shows the loading notice; otherwise the
    // failure picks the notice. A tool that isn't installed gets none. The two failed commands
    // both carry exit code 1, so only their message tells "not running" from "no permission".
    struct Case {
        const char* name;
        LiveValue<dev_data::DockerUsage> docker;
        std::vector<HubNotice> notices;
        std::vector<std::string> rows;
        std::vector<std::string> machines;
        std::string summary;
    };
    const Case cases[] = {
        {"never asked", {}, {}, {"group:machines"}, allMachines, dockerSummary},
        {"asking", docker(std::nullopt, true), {loading}, {"group:machines"}, allMachines, dockerSummary},
        {"not installed",
         docker(std::nullopt, false, Failure::notInstalled("docker")),
         {},
         {"group:machines"},
         allMachines,
         dockerSummary},
        {"timed out",
         docker(std::nullopt, false, Failure::timedOut()),
         {timedOut},
         {"group:machines"},
         allMachines,
         dockerSummary},
        {"not running",
         docker(std::nullopt, false,
                Failure::failed(1,
                                "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the "
                                "docker daemon running?")),
         {failed},
         {"group:machines"},
         allMachines,
         dockerSummary},
        {"no permission on the socket",
         docker(std::nullopt, false,
                Failure::failed(1,
                                "permission denied while trying to connect to the Docker daemon socket at "
                                "unix:///var/run/docker.sock: Get \"http://%2Fvar%2Frun%2Fdocker.sock/v1.24/"
                                "system/df\": dial unix /var/run/docker.sock: connect: Permission Denied")),
         {denied},
         {"group:machines"},
         allMachines,
         dockerSummary},
        {"answered without categories",
         docker(empty),
         {},
         {"group:docker", "group:machines"},
         otherMachines,
         engineSummary},
        // A refresh under way keeps the last answer and shows no notice.
        {"refreshing",
         docker(empty, true, Failure::timedOut()),
         {},
         {"group:docker", "group:machines"},
         otherMachines,
         engineSummary},
    };
    for (const auto& c : cases) {
        // Only the live data changes between the cases. The document and the builder are shared,
        // so a difference between pages comes from Docker's answer.
        const auto page = builder.dockerPage(live(c.docker));
        EXPECT_EQ(page.notices, c.notices) << c.name;
        EXPECT_EQ(ids(page.rows), c.rows) << c.name;
        EXPECT_EQ(childIDs(page.rows, "group:machines"), c.machines) << c.name;
        EXPECT_EQ(page.summary, c.summary) << c.name;
        expectPageDefaults(page);
    }
    // The answer without categories: an empty Docker group.
    const auto page = builder.dockerPage(live(docker(empty)));
    // The group is present even with nothing in it, which shows that Docker was asked and
    // answered.
    const HubRow& group = page.rows.at(0);
    EXPECT_EQ(group.title, "Docker");
    EXPECT_EQ(group.detail, "0 items");
    EXPECT_EQ(group.bytes, 0u);
    ASSERT_TRUE(group.children);
    EXPECT_TRUE(group.children->empty());
    EXPECT_FALSE(group.removal);
    EXPECT_FALSE(group.safety);
}

TEST(DockerPage, TheCurrentContextsPlaceIsNamedOnceDockerAnswered) {
    const std::string engine = " Docker keeps everything in ~/engine, which takes " + formatBytes(8'000'000) + ".";
    const std::string image =
        " Docker Desktop keeps everything in one disk image, which takes " + formatBytes(6'000'000) + ".";
    const std::string rootless =
        " Docker keeps everything in ~/.local/share/docker, which takes " + formatBytes(5'000'000) + ".";
    // The flags say which stores the scan holds, and the context says which of them Docker uses.
    // An empty summaryEnd means that the context's place wasn't scanned, so the summary can't name
    // it.
    struct Case {
        const char* name;
        std::optional<std::string> context;
        bool engine, diskImage, rootless;
        std::string summaryEnd;
        std::string_view leaves;  ///< the rule of the place that leaves the machines group
    };
    using dev_data::RuleIDs::dockerDiskImage, dev_data::RuleIDs::dockerEngineData,
        dev_data::RuleIDs::dockerRootlessData;
    // The middle cases scan all three stores and change only the context, which shows that the
    // context picks the place, not the size or the order of the items. In the fifth, the rootless
    // folder is missing and the page must not name the engine's folder in its stead.
    const Case cases[] = {
        {"the engine's folder", std::nullopt, true, false, false, engine, dockerEngineData},
        {"the default context among all three", "default", true, true, true, engine, dockerEngineData},
        {"Docker Desktop for Linux", "desktop-linux", true, true, true, image, dockerDiskImage},
        {"a rootless engine", "rootless", true, true, true, rootless, dockerRootlessData},
        {"a rootless engine whose folder the scan missed", "rootless", true, false, false, "", dockerRootlessData},
        {"none scanned", std::nullopt, false, false, false, "", dockerEngineData},
    };
    for (const auto& c : cases) {
        const Home home = dockerHome(c.engine, c.diskImage, c.rootless);
        const auto builder = home.builder();
        const auto answered = builder.dockerPage(live(docker(dev_data::DockerUsage{{}, c.context})));
        EXPECT_EQ(answered.summary, dockerSummary + c.summaryEnd) << c.name;
        // Answered: the context's place leaves the machines; the other stores stay listed.
        std::vector<std::string> rules;
        // The group can be dereferenced without a check because the two virtual machines are in
        // each of these homes. Rules are collected instead of item indices, as the index of a
        // store depends on which others were scanned.
        for (const auto& row : *find(answered.rows, "group:machines")->children) rules.push_back(*row.ruleID);
        EXPECT_EQ(std::count(rules.begin(), rules.end(), std::string(c.leaves)), 0) << c.name;
        // Two machines, one for each scanned store, less the store named in the summary. The
        // rootless case gives 2 + 1 + 1 + 1 - 1 = 4; the one with the missed folder gives 2 + 1 =
        // 3, since nothing is taken out.
        EXPECT_EQ(rules.size(), 2u + (c.engine ? 1 : 0) + (c.diskImage ? 1 : 0) + (c.rootless ? 1 : 0) -
                                    (c.summaryEnd.empty() ? 0 : 1))
            << c.name;

        const auto unanswered = builder.dockerPage(HubLive{});
        EXPECT_EQ(unanswered.summary, dockerSummary) << c.name;
        // Without an answer nothing is taken out, so all three stores give 5 rows. The box folder
        // would make it 6 if items of 0 bytes were listed.
        EXPECT_EQ(childIDs(unanswered.rows, "group:machines").size(),
                  2u + (c.engine ? 1 : 0) + (c.diskImage ? 1 : 0) + (c.rootless ? 1 : 0))
            << c.name << ": the box of 0 bytes";
    }
}

TEST(DockerPage, AFolderTheScanCouldNotReadIsSaidToBeUnreadable) {
    const Home home = dockerHome(false, false, false, /*unreadableEngine=*/true);
    const auto builder = home.builder();
    const auto answered = builder.dockerPage(live(docker(dev_data::DockerUsage{})));
    EXPECT_EQ(answered.summary, std::string(dockerSummary) +
                                    " Docker keeps everything in ~/engine, which this scan "
                                    "couldn't read.");
    // The size of the bare folder must not slip into the text: it would read as the size of
    // everything Docker stores.
    EXPECT_EQ(answered.summary.find(formatBytes(4096)), std::string::npos);
    // Unanswered, its row says so under its name.
    const auto unanswered = builder.dockerPage(HubLive{});
    const HubRow* engine = find(unanswered.rows, item(home.index("engine")));
    ASSERT_TRUE(engine);
    // The same folder as a row of the machines group: the note and the flag are set on it, while
    // the machine checked below, which the scan could read, stays unflagged.
    EXPECT_EQ(engine->note, std::string(HubBuilder::unreadableNote));
    EXPECT_TRUE(engine->unreadable);
    const HubRow* utm = find(unanswered.rows, item(home.index("vms/Ubuntu.utm")));
    ASSERT_TRUE(utm);
    EXPECT_FALSE(utm->unreadable);
}

// The UTM rule ends in "*.utm", so its row takes the folder's name and shows the rule's title
// beneath. Colima's rule has no "*" and is titled by the rule, with the short path as detail.
TEST(DockerPage, MachineRowsAreNamedByPattern) {
    const Home home = dockerHome(false, false);
    const auto page = home.builder().dockerPage(HubLive{});
    const HubRow* utm = find(page.rows, item(home.index("vms/Ubuntu.utm")));
    ASSERT_TRUE(utm);
    EXPECT_EQ(utm->title, "Ubuntu.utm");
    EXPECT_EQ(utm->detail, "UTM virtual machines");
    const HubRow* colima = find(page.rows, item(home.index(".colima")));
    ASSERT_TRUE(colima);
    EXPECT_EQ(colima->title, "Colima virtual machines");
    EXPECT_EQ(colima->detail, "~/.colima");
    EXPECT_EQ(find(page.rows, "group:machines")->title, "Containers and Virtual Machines");
}

TEST(DockerPage, CategoryRowsByContext) {
    const Home home = dockerHome(false, false);
    const auto builder = home.builder();
    // The numbers are the count, how many are in use, the whole size and the part that can be
    // reclaimed, as the details below show: 4 images, 1 used, 1,200,000,000 bytes unused of
    // 2,400,000,000.
    const dev_data::DockerUsage::Category images{Kind::images, 4, 1, 2'400'000'000, 1'200'000'000};
    const dev_data::DockerUsage::Category containers{Kind::containers, 3, 1, 500'000'000, 0};
    const dev_data::DockerUsage::Category volumes{Kind::volumes, 2, 1, 300'000'000, 100'000'000};
    const dev_data::DockerUsage::Category cache{Kind::buildCache, 1, 0, 900'000'000, 900'000'000};
    // A second category of a kind already present. It must change neither the rows nor the sum,
    // which its 99 bytes would do.
    const dev_data::DockerUsage::Category moreImages{Kind::images, 9, 9, 99, 99};
    // The title shows a cleaned form of the context's name, but the place is found from the name
    // as it came.
    struct Case {
        std::optional<std::string> context;
        std::string title;
        dev_data::DockerPlace place;
    };
    // In the last name the escape character and the line break each become U+FFFD, so neither
    // reaches the title; the visible "[8m" stays. The hexadecimal escape in the literal ends at
    // "[", which is no hexadecimal digit.
    const Case cases[] = {
        {"orbstack", "Docker (orbstack)", dev_data::DockerPlace::of("orbstack", home.home)},
        {"colima", "Docker (colima)", dev_data::DockerPlace::of("colima", home.home)},
        {std::nullopt, "Docker", dev_data::DockerPlace::of(std::nullopt, home.home)},
        // A name with a terminal's escape and a line break in it, as the tool printed it.
        {"work\x1B[8m\nctx", "Docker (work\uFFFD[8m\uFFFDctx)",
         dev_data::DockerPlace::of("work\x1B[8m\nctx", home.home)},
    };
    EXPECT_EQ(cases[0].place.ruleID, "developer.orbstack.data");
    EXPECT_EQ(cases[1].place.ruleID, "developer.colima.virtual-machines");
    // A missing context means a different place on each kind of host, so this identifier is
    // checked only where the tests run on Linux.
    if (dev_data::DockerPlace::thisHost == dev_data::DockerPlace::Host::linuxSystem) {
        EXPECT_EQ(cases[2].place.ruleID, "developer.docker.engine-data");
    }
    for (const auto& c : cases) {
        // The categories are passed out of order. The rows below come in the page's own order:
        // images, containers, volumes, build cache.
        const dev_data::DockerUsage usage{{cache, images, volumes, moreImages, containers}, c.context};
        const HubRow group = builder.dockerGroupRow(usage);
        EXPECT_EQ(group.id, "group:docker");
        EXPECT_EQ(group.title, c.title);
        EXPECT_EQ(group.detail, "4 items");
        // 2,400,000,000 + 500,000,000 + 300,000,000 + 900,000,000. The group counts whole sizes,
        // although a removal frees only the reclaimable part.
        EXPECT_EQ(group.bytes, 4'100'000'000u) << "whole sizes, the first category of each kind";
        ASSERT_TRUE(group.children);
        EXPECT_EQ(ids(*group.children), (std::vector<std::string>{"docker:images", "docker:containers",
                                                                  "docker:volumes", "docker:build-cache"}));
        for (const auto& row : *group.children) {
            // These rows come from Docker's answer and not from the scan. They have no node and no
            // date, and borrow the rule of the place where the context keeps its data.
            EXPECT_EQ(row.ruleID, c.place.ruleID) << row.id;
            EXPECT_EQ(row.usesCommand, row.removal.has_value()) << row.id;
            EXPECT_FALSE(row.node);
            EXPECT_FALSE(row.date);
        }
        const auto& rows = *group.children;
        EXPECT_EQ(rows[0].title, "Images");
        EXPECT_EQ(rows[0].detail, "4 images, 1 used by containers \u00B7 " + formatBytes(1'200'000'000) + " unused");
        EXPECT_EQ(rows[0].note, "Removes the images no container uses. They download again when needed.");
        EXPECT_EQ(rows[0].safety, Safety::caveat);
        ASSERT_TRUE(rows[0].removal);
        // The action is held through a pointer inside the variant, hence the extra dereference.
        // std::get throws if the removal is of another kind, which fails the test.
        const auto& prune = *std::get<HubRemoval::Tool>(rows[0].removal->value);
        EXPECT_EQ(prune.argv, (std::vector<std::string>{"docker", "image", "prune", "--all", "--force"}));
        EXPECT_EQ(prune.title, "Docker images no container uses");
        // The reclaimable bytes, not the 2,400,000,000 of the row: pruning keeps the images that
        // containers use.
        EXPECT_EQ(prune.bytes, 1'200'000'000u);
        EXPECT_EQ(prune.path, c.place.path);
        // The path and the measured path are both taken from the place, so the action follows the
        // context and not a fixed folder.
        EXPECT_EQ(prune.measurePath, c.place.measurePath);

        EXPECT_EQ(rows[1].title, "Containers");
        EXPECT_EQ(rows[1].detail, "3 containers, 1 running \u00B7 " + formatBytes(0) + " stopped");
        EXPECT_EQ(rows[1].safety, Safety::review);
        // The stopped containers free 0 bytes, so there is nothing to offer, although the row
        // itself takes 500,000,000.
        EXPECT_FALSE(rows[1].removal) << "nothing to reclaim";
        EXPECT_FALSE(rows[1].usesCommand);

        EXPECT_EQ(rows[2].title, "Volumes");
        EXPECT_EQ(rows[2].detail, "2 volumes, 1 in use");
        // Here 100,000,000 bytes could be reclaimed and there is still no removal. For volumes the
        // kind decides, not the amount.
        EXPECT_FALSE(rows[2].removal) << "volumes are removed in Docker itself";
        EXPECT_EQ(rows[2].note,
                  "Volumes hold data such as databases. Remove the ones you no longer need in Docker itself.");

        EXPECT_EQ(rows[3].title, "Build Cache");
        EXPECT_EQ(rows[3].detail, formatBytes(900'000'000) + " unused");
        ASSERT_TRUE(rows[3].removal);
        EXPECT_EQ(std::get<HubRemoval::Tool>(rows[3].removal->value)->argv,
                  (std::vector<std::string>{"docker", "builder", "prune", "--force"}));
        EXPECT_EQ(rows[3].note, "The next builds take longer while the cache fills again.");
    }
    // Stopped containers that free something are pruned under review.
    const auto stopped =
        builder.dockerCategoryRow({Kind::containers, 3, 1, 500, 200}, dev_data::DockerUsage{{}, std::nullopt});
    ASSERT_TRUE(stopped.removal);
    EXPECT_EQ(std::get<HubRemoval::Tool>(stopped.removal->value)->safety, Safety::review);
    EXPECT_EQ(std::get<HubRemoval::Tool>(stopped.removal->value)->title, "Stopped Docker containers");
}

/// Where a docker client is installed: the client, asked with no engine to talk to, fails, and the
/// page says Docker isn't running.
TEST(DockerPage, ARealClientWithoutAnEngineGivesTheNotRunningNotice) {
    std::optional<std::string> folder;
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        // Splits PATH at the colons. A last part without a colon ends at the length of the list,
        // and start then moves past it and ends the loop: for "/a:/b" start is 0, 3 and then 6,
        // beyond the length of 5.
        for (std::size_t start = 0; start <= list.size();) {
            const auto end = std::min(list.find(':', start), list.size());
            const std::string candidate = list.substr(start, end - start);
            // An empty part is skipped, as appending to it would look for "/docker" at the root.
            // The first folder with an executable client wins, as in a shell.
            if (!candidate.empty() && ::access((candidate + "/docker").c_str(), X_OK) == 0) {
                folder = candidate;
                break;
            }
            start = end + 1;
        }
    }
    if (!folder) GTEST_SKIP() << "no docker client on this machine";
    // A fresh folder, so that no socket can exist at the path below and no settings of the user's
    // own client are read.
    support::testing::TempFolder scratch{"pardle-docker"};
    // No engine: a socket path where nothing listens, and a configuration of our own.
    ::setenv("DOCKER_HOST", ("unix://" + scratch.path() + "/no-engine.sock").c_str(), 1);
    ::setenv("DOCKER_CONFIG", scratch.path().c_str(), 1);
    dev_data::ToolQuery query;
    // Limits the search to the folder just found, so the query runs the client whose presence was
    // checked.
    query.tools.folders = {*folder};
    const auto usage = dev_data::dockerUsage(query);
    ::unsetenv("DOCKER_HOST");
    ::unsetenv("DOCKER_CONFIG");
    // The variables are removed before this line because a failed ASSERT leaves the test at once,
    // and they would then stay set for later tests in the process.
    ASSERT_FALSE(usage) << "the client answered without an engine";
    // The client has to have run and exited with an error. A time-out or a missing tool would lead
    // to another notice and make the check of the text below pointless.
    ASSERT_TRUE(std::holds_alternative<Failure::Failed>(usage.error().value)) << usage.error().description();
    const Home home = dockerHome(false, false);
    // The client's own message goes through the page here, so this fails if its wording is no
    // longer recognised as an engine that isn't running.
    const auto page = home.builder().dockerPage(live(docker(std::nullopt, false, usage.error())));
    ASSERT_EQ(page.notices.size(), 1u);
    EXPECT_EQ(page.notices[0].text, notRunning);
    EXPECT_TRUE(page.notices[0].offersRefresh);
}

// ---- projects ----

constexpr std::uint32_t t0 = 1'700'000'000;

std::vector<rules::Rule> projectRules() {
    // "**" matches at any depth, so the same rule finds folders in each project and in nested
    // ones. The four rules have four different safeties, which lets a project's combined safety be
    // told from that of its members.
    return {rule("p.node-modules", "project-dependencies", {"~/**/node_modules"}, "Node modules", Safety::caveat),
            rule("p.target", "build-output", {"~/**/target"}, "Rust build output", Safety::review),
            rule("p.venv", "project-dependencies", {"~/**/.venv"}, "Python virtual environment", Safety::managed),
            rule("p.build", "build-output", {"~/**/build"}, "Build folder", Safety::safe)};
}

/// "web" (untouched since t0, two node_modules), "rusty" (active a day later, target and .venv),
/// "tools" (build and .venv) and node_modules right in the home (a project without a date).
Home projectsHome() {
    // In allocated bytes the projects come to 35,000 for rusty, 30,000 for web, 4,000 for tools
    // and 2,000 for the home, which is the order the tests expect. The files under .git carry the
    // dates of activity.
    std::vector<Entry> entries = {
        dir("code/web/.git", 0, t0),
        file("code/web/.git/HEAD", 10, t0),
        file("code/web/node_modules/a", 20'000, t0),
        file("code/web/site/node_modules/b", 10'000, t0),
        file("code/rusty/.git/HEAD", 10, t0 + 86400),
        file("code/rusty/target/debug/x", 30'000, t0 + 86400),
        file("code/rusty/.venv/lib/y", 5'000, t0 + 86400),
        file("code/tools/.git/HEAD", 10, t0 + 86400),
        file("code/tools/.venv/z", 3'000, t0 + 86400),
        file("code/tools/build/out", 1'000, t0 + 86400),
        file("node_modules/c", 2'000, 0),
    };
    // Addressed by position, so entries may only be added at the end. Freeable bytes come to 9,000
    // for rusty, 500 for tools and 2 for web: sorting by them would put tools before web, unlike
    // the allocated order.
    entries[2].freeable = 1;  // web frees least in the freeable mode, rusty the most
    entries[3].freeable = 1;
    entries[5].freeable = 9'000;
    entries[8].freeable = 500;
    return Home("/home/bob", projectRules(), entries);
}

TEST(ProjectsPage, StaleAfterNinetyDaysExactly) {
    const Home home = projectsHome();
    const auto builder = home.builder();
    // 7,776,000 seconds are 90 times 86,400, so the clock starts exactly at the limit for web.
    support::ManualClock clock(support::Date::fromUnix(t0 + 7'776'000.0));
    const std::string web = "project:" + std::to_string(home.node("code/web").value);
    const std::string rusty = "project:" + std::to_string(home.node("code/rusty").value);
    const std::string tools = "project:" + std::to_string(home.node("code/tools").value);
    // The project right in the home has the home as its folder, and the tree is rooted there, so
    // its node is the root.
    const std::string bob = "project:" + std::to_string(node_model::NodeID::root.value);
    // The clock isn't reset between cases, so the advances add up. The last case stands at 90
    // days, one day and one second after t0, which is one second over the limit for rusty and
    // tools, active a day after web.
    struct Case {
        const char* name;
        double advance;
        std::vector<std::string> stale;
        std::vector<std::string> active;
    };
    const Case cases[] = {
        {"web untouched for 90 days exactly", 0, {}, {rusty, web, tools, bob}},
        {"one second more", 1, {web}, {rusty, tools, bob}},
        {"a day later: all dated projects", 86400, {rusty, web, tools}, {bob}},
    };
    for (const auto& c : cases) {
        clock.advance(c.advance);
        const auto page = builder.projectsPage(clock.now());
        std::vector<std::string> groups;
        // A group without projects is left out altogether, so the first case expects one group and
        // not an empty stale one.
        if (!c.stale.empty()) groups.push_back("group:stale");
        if (!c.active.empty()) groups.push_back("group:active");
        EXPECT_EQ(ids(page.rows), groups) << c.name;
        EXPECT_EQ(childIDs(page.rows, "group:stale"), c.stale) << c.name;
        EXPECT_EQ(childIDs(page.rows, "group:active"), c.active) << c.name;
        for (const HubRow* row : HubRow::flattenAll(page.rows))
            if (row->id.starts_with("project:")) {
                // The note follows the group: a stale project says why it is there, and an active
                // one has none, even in the same page.
                const bool stale = std::find(c.stale.begin(), c.stale.end(), row->id) != c.stale.end();
                EXPECT_EQ(row->note,
                          stale ? std::optional<std::string>("Nothing in this project changed in three months.")
                                : std::nullopt)
                    << c.name << " " << row->id;
            }
        expectPageDefaults(page);
        EXPECT_EQ(page.summary,
                  "Build and dependency folders in your projects, such as node_modules, target and .venv. They come "
                  "back when you build or install again. Projects untouched for three months are listed first.");
    }
    const auto page = builder.projectsPage(clock.now());
    EXPECT_EQ(find(page.rows, "group:stale")->title, "Not Touched in Three Months");
    EXPECT_EQ(find(page.rows, "group:stale")->detail, "3 items");
    // The undated project sits in this group: without a known date it can't be called stale,
    // however late the clock.
    EXPECT_EQ(find(page.rows, "group:active")->title, "Recently Active");
    // The project right in the home has no date of activity.
    EXPECT_FALSE(find(page.rows, bob)->date);
    EXPECT_EQ(find(page.rows, web)->date, support::Date::fromUnix(t0));
    EXPECT_TRUE(builder.projectsPage(clock.now()).rows.size() == 2);
    // Only stale projects: one group.
    const Home dated("/home/bob", projectRules(),
                     {file("code/web/.git/HEAD", 10, t0), file("code/web/node_modules/a", 1, t0)});
    // With its only project long past the limit, the page has no active group at all.
    EXPECT_EQ(ids(dated.builder().projectsPage(clock.now()).rows), std::vector<std::string>{"group:stale"});
    // Nothing to list: no rows.
    const Home none("/home/bob", projectRules(), {file("code/readme", 10, t0)});
    // There is a file but no folder that a rule matches, so no project comes up.
    EXPECT_TRUE(none.builder().projectsPage(clock.now()).rows.empty());
}

TEST(ProjectsPage, ProjectRowsAndTheirMembers) {
    const Home home = projectsHome();
    const auto builder = home.builder();
    // Ten days after t0 each project is still active, so no stale note or group plays a part here.
    const auto now = support::Date::fromUnix(t0 + 10.0 * 86400);
    const auto page = builder.projectsPage(now);
    const HubRow* web = find(page.rows, "project:" + std::to_string(home.node("code/web").value));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title, "web");
    // Two folders named node_modules belong to web, and the list of names in the detail must not
    // repeat them.
    EXPECT_EQ(web->detail, "~/code/web \u00B7 node_modules") << "the name once";
    // 20,000 + 10,000 from the two node_modules folders. The 10 bytes in .git don't count, because
    // no rule matches them.
    EXPECT_EQ(web->bytes, 30'000u);
    EXPECT_EQ(web->safety, Safety::caveat);
    // A project can't be removed as a whole and names no rule, since its members may come from
    // several. The removal is on the children, checked below.
    EXPECT_FALSE(web->removal);
    EXPECT_FALSE(web->ruleID);
    EXPECT_EQ(web->node, home.node("code/web"));
    ASSERT_TRUE(web->children);
    ASSERT_EQ(web->children->size(), 2u);
    EXPECT_EQ((*web->children)[0].title, "node_modules");
    // A member is titled by its path within the project, which tells the nested folder from the
    // one at the top.
    EXPECT_EQ((*web->children)[1].title, "site/node_modules");
    EXPECT_EQ((*web->children)[1].detail, "Node modules");
    EXPECT_EQ((*web->children)[1].id, item(home.index("code/web/site/node_modules")));
    EXPECT_TRUE((*web->children)[1].removal);

    // The names are listed in alphabetical order and not by size: in rusty, .venv takes 5,000
    // bytes and target 30,000. Its members are managed and under review, and review wins; in
    // tools, managed wins over safe.
    struct Case {
        const char* project;
        std::string detail;
        Safety safety;
    };
    const Case cases[] = {
        {"code/rusty", "~/code/rusty \u00B7 .venv and target", Safety::review},  // caveat and review
        {"code/tools", "~/code/tools \u00B7 .venv and build", Safety::managed},  // managed and safe
    };
    for (const auto& c : cases) {
        const HubRow* row = find(page.rows, "project:" + std::to_string(home.node(c.project).value));
        ASSERT_TRUE(row) << c.project;
        EXPECT_EQ(row->detail, c.detail) << c.project;
        EXPECT_EQ(row->safety, c.safety) << c.project;
    }
    // Two names are joined by "and" alone, as above; from three on there are commas, including one
    // before "and".
    EXPECT_EQ(andList({".venv", "node_modules", "target"}), ".venv, node_modules, and target");
}

TEST(ProjectsPage, AMemberAtTheProjectsOwnPathAndAProjectWithoutMembers) {
    const Home home = projectsHome();
    const auto builder = home.builder();
    const auto now = support::Date::fromUnix(t0);
    const auto modules = home.index("code/web/node_modules");
    // A project whose folder is itself the matched folder. The path of the member within the
    // project is empty then, so the row must take its title from elsewhere.
    dev_data::DevProject self{home.node("code/web/node_modules"),
                              home.home + "/code/web/node_modules",
                              "node_modules",
                              {modules},
                              home.document->analysis.items()[static_cast<std::size_t>(modules)].sizes,
                              std::nullopt};
    const HubRow row = builder.projectRow(self, now);
    ASSERT_EQ(row.children->size(), 1u);
    EXPECT_EQ((*row.children)[0].title, "Node modules") << "named by its rule";

    // Without members the detail is the path alone, without a separator before an empty list.
    dev_data::DevProject bare{home.node("code/web"), home.home + "/code/web", "web", {}, {}, std::nullopt};
    const HubRow empty = builder.projectRow(bare, now);
    EXPECT_EQ(empty.detail, "~/code/web");
    ASSERT_TRUE(empty.children);
    EXPECT_TRUE(empty.children->empty());
    // With no members there is nothing to combine, so the safety stays unset instead of defaulting
    // to the mildest.
    EXPECT_FALSE(empty.safety);
}

TEST(ProjectsPage, ASizeModeSwitchKeepsTheOrder) {
    const Home home = projectsHome();
    const auto now = support::Date::fromUnix(t0);
    const auto allocated = home.builder(SizeMode::allocated).projectsPage(now);
    const auto freeable = home.builder(SizeMode::freeable).projectsPage(now);
    // The freeable sizes alone would put tools, with 500, before web, with 2. Equal lists show
    // that the rows keep their places and only the numbers change when the mode is switched.
    EXPECT_EQ(childIDs(allocated.rows, "group:active"), childIDs(freeable.rows, "group:active"));
    const HubRow* rusty = find(freeable.rows, "project:" + std::to_string(home.node("code/rusty").value));
    // Only target has freeable bytes set, so the project shows 9,000 instead of the 35,000 it
    // takes.
    EXPECT_EQ(rusty->bytes, 9'000u);
    // The first member is target in this mode too, with its own freeable bytes.
    EXPECT_EQ((*rusty->children)[0].bytes, 9'000u);
    EXPECT_EQ(find(allocated.rows, rusty->id)->bytes, 35'000u);
}

// ---- Android ----

/// A home on the disk (the devices' settings are read from it) with two devices, a stray file and
/// folder beside them, images in two SDKs and Gradle, Android Studio and npm data.
struct AndroidHome {
    // Declared first because home is built from its path, and destroyed last, so the files are
    // there for as long as the other members.
    support::testing::TempFolder folder{"pardle-android"};
    std::string home = folder.path() + "/bob";
    // Held by a pointer because Home can't be made without its arguments, and the constructor
    // first writes the files.
    std::unique_ptr<Home> analysed;

    // Makes the missing parent folders first, since opening a file for writing doesn't create
    // them.
    static void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    // The settings are written to the disk, and the tree is then made in code with the same paths.
    // The sizes and dates in the tree are invented and don't match the files; only the content of
    // the settings is read from the disk.
    AndroidHome() {
        write(home + "/.android/avd/Pixel_7.avd/config.ini",
              "avd.ini.displayname = Pixel Seven\ntarget = android-34\ntag.display = Google APIs\nabi.type = x86_64\n"
              "image.sysdir.1 = system-images/android-34/google_apis/x86_64/\n");
        write(home + "/.android/avd/Pixel_7.ini", "path = x\n");
        // Names the same image as the other device and nothing else, so its row shows what is left
        // when the settings hold no display name, target, variant or ABI.
        write(home + "/.android/avd/Bare.avd/config.ini",
              "image.sysdir.1 = system-images/android-34/google_apis/x86_64/\n");
        // Each direct child of the avd folder becomes an item: device folders, the settings file
        // beside one of them, and the two strays. The page has to pick out the devices itself.
        auto devices = rule(std::string(dev_data::RuleIDs::androidVirtualDevices), "android", {"~/.android/avd/*"},
                            "Android virtual devices", Safety::caveat);
        // The first pattern makes an item of each single image; the second makes one item of a
        // whole folder of images. The two ways lead to different removals in the test below.
        auto images = rule(std::string(dev_data::RuleIDs::androidSystemImages), "android",
                           {"~/Android/Sdk/system-images/*/*/*", "~/old-sdk/system-images"}, "Android system images",
                           Safety::caveat);
        auto gradle = rule("developer.gradle.caches", "toolchains", {"~/.gradle/caches"}, "Gradle caches");
        // Gradle's identifier prefix but a path at any depth. Its folder belongs to a project and
        // must stay off the Android page.
        auto anyDepth =
            rule("developer.gradle.project-cache", "build-output", {"~/code/**/.gradle"}, "Gradle project cache");
        auto studio = rule("developer.android.studio-caches", "android", {"~/.cache/Google/AndroidStudio*"},
                           "Android Studio caches");
        auto emptyCache = rule("developer.android.build-cache", "android", {"~/.android/build-cache"}, "Build cache");
        auto npm = rule("developer.npm.cache", "package-caches", {"~/.npm"}, "npm cache");
        analysed = std::make_unique<Home>(
            home, std::vector<rules::Rule>{devices, images, gradle, anyDepth, studio, emptyCache, npm},
            std::vector<Entry>{
                file(".android/avd/Pixel_7.avd/userdata.img", 700'000, 100),
                file(".android/avd/Pixel_7.avd/config.ini", 100, 5000),
                file(".android/avd/Pixel_7.ini", 50, 100),
                file(".android/avd/Bare.avd/userdata.img", 200'000, 100),
                file(".android/avd/Bare.avd/config.ini", 1, 0),
                file(".android/avd/broken.avd", 10, 100),  // a file
                file(".android/avd/other/x", 10, 100),     // a folder without ".avd"
                file("Android/Sdk/system-images/android-34/google_apis/x86_64/system.img", 900'000, 300),
                file("old-sdk/system-images/android-30/default/x86/system.img", 400'000, 400),
                file("old-sdk/system-images/android-31/default/x86/system.img", 450'000, 400),
                file(".gradle/caches/modules-2/x", 600'000, 100),
                file("code/app/.gradle/x", 50'000, 100),
                file(".cache/Google/AndroidStudio2024.1/x", 300'000, 100),
                dir(".android/build-cache"),
                file(".npm/_cacache/x", 80'000, 100),
            });
    }
    const Home& h() const { return *analysed; }
};

// Follows the page from top to bottom: first the devices, then the images they start from, then
// the data of the tools.
TEST(AndroidPage, DevicesImagesAndToolData) {
    AndroidHome fixture;
    const Home& home = fixture.h();
    const auto page = home.builder().androidPage();
    expectPageDefaults(page);
    EXPECT_EQ(page.summary,
              "Android virtual devices, the system images they start from, the SDK, Gradle and Android Studio.");
    EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:avds", "group:system-images", "group:android-other"}));

    // Only the ".avd" folders become devices; the largest first.
    const std::string pixel = "node:" + std::to_string(home.node(".android/avd/Pixel_7.avd").value);
    const std::string bare = "node:" + std::to_string(home.node(".android/avd/Bare.avd").value);
    // Pixel_7 takes 700,100 bytes and Bare 200,001. The file "broken.avd" and the folder "other"
    // are items of the same rule and still missing from the list.
    EXPECT_EQ(childIDs(page.rows, "group:avds"), (std::vector<std::string>{pixel, bare}));
    const HubRow* device = find(page.rows, pixel);
    // The display name comes from config.ini and replaces the folder's name, "Pixel_7".
    EXPECT_EQ(device->title, "Pixel Seven");
    EXPECT_EQ(device->detail, "Android 14 (API 34) \u00B7 Google APIs \u00B7 x86_64");
    // 5000 is the date that only config.ini carries in the tree; the device's disk file has 100.
    // The row presents it as the last use, not as a change.
    EXPECT_EQ(device->date, support::Date::fromUnix(5000));
    EXPECT_TRUE(device->dateIsUse);
    // Stricter than the caveat its rule carries: a device holds data of its own, as the note says.
    EXPECT_EQ(device->safety, Safety::review);
    // The folder, then the settings file beside it, with both sizes.
    ASSERT_TRUE(device->removal);
    EXPECT_EQ(
        std::get<HubRemoval::Items>(device->removal->value).indexes,
        (std::vector<std::int64_t>{home.index(".android/avd/Pixel_7.avd"), home.index(".android/avd/Pixel_7.ini")}));
    // 700,000 and 100 in the folder, and 50 in the settings file beside it.
    EXPECT_EQ(device->bytes, 700'150u);
    EXPECT_EQ(device->note, "Its apps, data and saved states are removed with it.");
    EXPECT_EQ(device->ruleID, "developer.android.virtual-devices");
    const HubRow* plain = find(page.rows, bare);
    EXPECT_EQ(plain->detail, "") << "no target, variant or ABI";
    // The tree holds no "Bare.ini", so the folder goes alone and no index is made up for the
    // absent file.
    EXPECT_EQ(std::get<HubRemoval::Items>(plain->removal->value).indexes,
              (std::vector<std::int64_t>{home.index(".android/avd/Bare.avd")}));

    // An image that is an item goes whole; images inside a "system-images" item are its parts.
    const auto sdkImage = home.node("Android/Sdk/system-images/android-34/google_apis/x86_64");
    const HubRow* used = find(page.rows, "node:" + std::to_string(sdkImage.value));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->title, "Android 14 (API 34)");
    // Both config.ini files name this image by its path within the SDK, which is how the row finds
    // its users. The variant is read from the same path.
    EXPECT_EQ(used->detail, "Google APIs \u00B7 x86_64 \u00B7 Used by Pixel Seven and Bare");
    EXPECT_EQ(used->note, "Devices that use it won't start until it's downloaded again.");
    EXPECT_EQ(used->removal,
              (HubRemoval{HubRemoval::Items{{home.index("Android/Sdk/system-images/android-34/google_apis/x86_64")}}}));
    EXPECT_EQ(used->bytes, 900'000u);
    const auto oldSDK = home.index("old-sdk/system-images");
    std::vector<std::int64_t> partItems;
    // What remains besides the image in use are the two in the old SDK. Their rows are checked
    // alike because they differ only in their Android version.
    for (const auto& row : *find(page.rows, "group:system-images")->children) {
        if (row.id == used->id) continue;
        // A part names the item it lies in and its own node, so that one image can go while the
        // rest of the item stays. Any other kind of removal makes std::get throw.
        const auto& part = std::get<cleanup::CleanupPart>(row.removal->value);
        partItems.push_back(part.itemIndex);
        EXPECT_EQ(part.node, *row.node);
        EXPECT_EQ(part.title, row.title + ", AOSP, x86");
        EXPECT_EQ(row.detail, "AOSP \u00B7 x86 \u00B7 Not used by any virtual device");
        EXPECT_FALSE(row.note);
    }
    // Both parts point to the same item, the old SDK's whole folder, which has no row of its own
    // here.
    EXPECT_EQ(partItems, (std::vector<std::int64_t>{oldSDK, oldSDK}));

    // Gradle's own caches and Android Studio's; not the any-depth Gradle rule, npm or an empty cache.
    EXPECT_EQ(childIDs(page.rows, "group:android-other"),
              (std::vector<std::string>{item(home.index(".gradle/caches")),
                                        item(home.index(".cache/Google/AndroidStudio2024.1"))}));
    EXPECT_EQ(find(page.rows, "group:android-other")->title, "SDK, Gradle and Android Studio");
}

// A device's removal is put together from whichever of its two files are items. The folder is
// tried without being one, then the settings file is taken away as well.
TEST(AndroidPage, DeviceRowsByWhichOfTheirFilesAreItems) {
    AndroidHome fixture;
    const Home& home = fixture.h();
    const auto builder = home.builder();
    dev_data::AndroidVirtualDevice device;
    device.name = "Phone";
    device.node = home.node(".android/avd/other/x");  // inside an item, not one itself
    device.settingsNode = home.node(".android/avd/Pixel_7.ini");
    const HubRow settingsOnly = builder.virtualDeviceRow(device);
    EXPECT_EQ(settingsOnly.removal, (HubRemoval{HubRemoval::Items{{home.index(".android/avd/Pixel_7.ini")}}}));
    // The bytes follow the removal: only the 50 of the settings file count, as the folder isn't
    // part of it.
    EXPECT_EQ(settingsOnly.bytes, 50u);
    device.settingsNode.reset();
    const HubRow neither = builder.virtualDeviceRow(device);
    // With nothing left to remove, the row remains, with no removal and 0 bytes.
    EXPECT_FALSE(neither.removal);
    EXPECT_EQ(neither.bytes, 0u);
    EXPECT_EQ(neither.detail, "");
}

TEST(AndroidPage, UnreadableSettingsLeaveTheirFactsOut) {
    AndroidHome fixture;
    const Home& home = fixture.h();
    const std::string pixel = "node:" + std::to_string(home.node(".android/avd/Pixel_7.avd").value);
    // A user who may not read the settings still gets the device, named by its folder.
    std::filesystem::permissions(fixture.home + "/.android/avd/Pixel_7.avd/config.ini",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The checks return numbers instead of using EXPECT, because the result of the work done as
    // the other user comes back as an exit code. Each way to fail has its own number, so the code
    // tells which check went wrong.
    const int code = support::testing::exitCodeAsNobody([&] {
        const auto page = home.builder().androidPage();
        const HubRow* device = find(page.rows, pixel);
        if (!device) return 1;
        // Without the settings the title is made from "Pixel_7.avd": the extension goes and the
        // underscore becomes a space.
        if (device->title != "Pixel 7") return 2;  // from the folder's name
        return device->detail == "" ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
}

TEST(AndroidPage, WhichRulesBelongOnThePage) {
    struct Case {
        const char* name;
        std::string id;
        std::string group;
        std::vector<std::string> paths;
        bool belongs;
    };
    // Membership of the android group is enough, even at any depth. Otherwise the identifier must
    // begin with "developer.gradle." including the last dot, which keeps "gradlew" out, and one
    // path with "**" among several rules it out. With no paths there is nothing to rule it out.
    const Case cases[] = {
        {"an Android rule", "developer.android.ndk", "android", {"~/**/ndk"}, true},
        {"Gradle's own folder", "developer.gradle.caches", "toolchains", {"~/.gradle/caches"}, true},
        {"Gradle at any depth", "developer.gradle.project-build", "build-output", {"~/.gradle/x", "~/**/build"}, false},
        {"Gradle without patterns", "developer.gradle.none", "toolchains", {}, true},
        {"another toolchain", "developer.rustup.toolchains", "toolchains", {"~/.rustup/toolchains"}, false},
        {"almost Gradle", "developer.gradlew.caches", "toolchains", {"~/.gradlew"}, false},
    };
    for (const auto& c : cases) {
        auto r = rule(c.id, c.group, c.paths, c.id);
        EXPECT_EQ(HubBuilder::isAndroidToolRule(r), c.belongs) << c.name;
    }
}

TEST(AndroidPage, NothingAndroidGivesNoRows) {
    const Home home("/home/bob", {rule("developer.gradle.caches", "toolchains", {"~/.gradle/caches"}, "Gradle")},
                    {file("Documents/x", 10, 1), dir(".gradle/caches")});
    // The Gradle rule does match its folder here, but an empty one counts 0 bytes, so not even the
    // group for the tools is shown.
    EXPECT_TRUE(home.builder().androidPage().rows.empty());
}

// ---- package caches ----

Home cachesHome() {
    auto brew = rule("developer.homebrew.cache", "homebrew", {"~/.cache/Homebrew"}, "Homebrew downloads");
    auto pip = rule("developer.pip.cache", "package-caches", {"~/.cache/pip"}, "pip cache");
    // The command names its arguments and cleans only part of the folder, so this row gets both
    // the text of the command and the note.
    auto yarn =
        rule("developer.yarn.cache", "package-caches", {"~/.cache/yarn"}, "Yarn cache", Safety::safe, Method::command);
    yarn.removal.argv = std::vector<std::string>{"yarn", "cache", "clean"};
    yarn.removal.partial = true;
    // A command rule without arguments: its detail has no removal text and is the path alone,
    // although the row can be removed.
    auto bare =
        rule("developer.tool.cache", "package-caches", {"~/.cache/tool"}, "Tool cache", Safety::safe, Method::command);
    auto gradle = rule("developer.gradle.caches", "toolchains", {"~/.gradle/caches"}, "Gradle caches");
    auto vscode = rule("developer.vscode.extensions", "editors", {"~/.vscode/extensions"}, "VS Code extensions",
                       Safety::review, Method::manual);
    // The largest item of this home, in a group that the caches page doesn't list. It would come
    // first if the page took in other groups.
    auto models = rule("ai-models.whisper.models", "local-models", {"~/.cache/whisper"}, "Whisper models");
    // Gradle's caches come first in the tree, so that only the identifiers put Homebrew (of the same
    // size) before them.
    std::vector<Entry> entries = {
        file(".gradle/caches/x", 5'000, 1), file(".cache/Homebrew/x", 5'000, 1), file(".cache/pip/x", 3'000, 1),
        file(".cache/yarn/x", 4'000, 1),    file(".cache/tool/x", 1'000, 1),     file(".vscode/extensions/x", 2'000, 1),
        file(".cache/whisper/x", 9'000, 1),
    };
    // This is the pip file. A new entry placed before it would give the value to another cache and
    // break the test of the freeable mode.
    entries[2].freeable = 3'000;  // only pip frees something in the freeable mode
    return Home("/home/bob", {brew, pip, yarn, bare, gradle, vscode, models}, entries);
}

TEST(CachesPage, OneGroupPerCatalogGroupLargestFirst) {
    const Home home = cachesHome();
    const auto builder = home.builder();
    const auto page = builder.cachesPage();
    expectPageDefaults(page);
    EXPECT_EQ(
        page.summary,
        "Package managers' caches, Homebrew, installed toolchains, and the caches of editors, AI coding tools and "
        "browser testing tools.");
    // package-caches 8,000; homebrew and toolchains 5,000 each, by identifier; editors 2,000.
    EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:package-caches", "group:homebrew", "group:toolchains",
                                                        "group:editors"}));
    const HubRow& packages = page.rows[0];
    EXPECT_EQ(packages.title, "Package Manager Caches");
    EXPECT_EQ(packages.detail, "3 items");
    // 4,000 for yarn, 3,000 for pip and 1,000 for the tool, which is also the order of the
    // children.
    EXPECT_EQ(packages.bytes, 8'000u);
    EXPECT_EQ(ids(*packages.children),
              (std::vector<std::string>{item(home.index(".cache/yarn")), item(home.index(".cache/pip")),
                                        item(home.index(".cache/tool"))}));
    // Whether an item can be removed and whether the detail says how are separate questions:
    // .cache/tool is removable without a text.
    struct Case {
        std::string path;
        std::string detail;
        bool removable;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {".cache/pip", "~/.cache/pip \u00B7 Moves to the Trash", true, std::nullopt},
        {".cache/yarn", "~/.cache/yarn \u00B7 Runs yarn cache clean", true,
         "The tool removes only what nothing uses: up to this size."},
        {".cache/tool", "~/.cache/tool", true, std::nullopt},                 // a command without arguments
        {".vscode/extensions", "~/.vscode/extensions", false, std::nullopt},  // removed by hand
    };
    for (const auto& c : cases) {
        const HubRow* row = find(page.rows, item(home.index(c.path)));
        ASSERT_TRUE(row) << c.path;
        EXPECT_EQ(row->detail, c.detail) << c.path;
        EXPECT_EQ(row->removal.has_value(), c.removable) << c.path;
        EXPECT_EQ(row->note, c.note) << c.path;
        // The text for a single index must be the one in the page's row, since the test of the
        // very large page rebuilds its rows with this function.
        EXPECT_EQ(builder.cacheItemDetail(home.index(c.path)), c.detail) << c.path;
    }
    // A builder whose home is another than the scan's writes the paths short from its own.
    const HubBuilder other{home.document, rules::PathContext("/", "/home"), SizeMode::allocated};
    const auto otherPage = other.cachesPage();
    const HubRow* pip = find(otherPage.rows, item(home.index(".cache/pip")));
    ASSERT_TRUE(pip);
    EXPECT_EQ(pip->detail, "~/bob/.cache/pip \u00B7 Moves to the Trash");
    // The Gradle caches are here and on the Android page.
    const auto gradle = item(home.index(".gradle/caches"));
    EXPECT_EQ(childIDs(page.rows, "group:toolchains"), std::vector<std::string>{gradle});
    // The same item under both pages with the same identifier, as the identifier depends on the
    // index alone.
    EXPECT_EQ(childIDs(builder.androidPage().rows, "group:android-other"), std::vector<std::string>{gradle});
    // A group the catalog lacks is titled by its identifier.
    EXPECT_EQ(builder.groupRow("browser-automation", {home.index(".cache/pip")}).title, "browser-automation");
}

// The page in the user's language: the catalog's group and rule titles, the counted items, how each
// item goes and the notes; the paths and the tools' arguments stay as they are. A page large
// enough to be built on threads reads the same.
TEST(CachesPage, InTheUsersLanguage) {
    // Made before the pages, since their texts are translated while the rows are built. Each entry
    // is found by its context, "Rules" or "Hubs", together with the English text, so a changed
    // English text loses its translation here. The counted form keeps its plural branches, of
    // which "3 items" uses the second.
    const InstalledCatalog french({
        {{"Rules", "Package Manager Caches"}, "Caches des gestionnaires de paquets"},
        {{"Rules", "pip cache"}, "Cache de pip"},
        {{"Rules", "Yarn cache"}, "Cache de Yarn"},
        {{"Hubs", "{0, plural, one {# item} other {# items}}"}, "{0, plural, one {# élément} other {# éléments}}"},
        {{"Hubs", "Moves to the Trash"}, "Va à la corbeille"},
        {{"Hubs", "Runs {0}"}, "Lance {0}"},
        {{"Hubs", "The tool removes only what nothing uses: up to this size."},
         "L’outil n’enlève que ce qui ne sert pas : jusqu’à cette taille."},
    });
    const Home home = cachesHome();
    const auto page = home.builder().cachesPage();
    const HubRow* packages = find(page.rows, "group:package-caches");
    ASSERT_TRUE(packages);
    EXPECT_EQ(packages->title, "Caches des gestionnaires de paquets");
    EXPECT_EQ(packages->detail, "3 éléments");
    const HubRow* pip = find(page.rows, item(home.index(".cache/pip")));
    const HubRow* yarn = find(page.rows, item(home.index(".cache/yarn")));
    const HubRow* tool = find(page.rows, item(home.index(".cache/tool")));
    ASSERT_TRUE(pip && yarn && tool);
    EXPECT_EQ(pip->title, "Cache de pip");
    // Only the part after the dot is translated. The path is put in front of it as it is.
    EXPECT_EQ(pip->detail, "~/.cache/pip \u00B7 Va à la corbeille");
    EXPECT_EQ(yarn->title, "Cache de Yarn");
    // The arguments fill the placeholder of the translated sentence and stay in their own words,
    // because they are what runs.
    EXPECT_EQ(yarn->detail, "~/.cache/yarn \u00B7 Lance yarn cache clean");
    EXPECT_EQ(yarn->note, "L’outil n’enlève que ce qui ne sert pas : jusqu’à cette taille.");
    EXPECT_EQ(tool->title, "Tool cache") << "a title the catalog lacks reads in English";
    EXPECT_EQ(find(page.rows, "group:homebrew")->title, "Homebrew") << "a group title the catalog lacks";

    std::vector<Entry> entries;
    for (int i = 0; i < 21'000; ++i) entries.push_back(file(".cache/pip/f" + std::to_string(i), 1 + i % 997, 1));
    const Home large("/home/bob", {rule("developer.pip.cache", "package-caches", {"~/.cache/pip/*"}, "pip cache")},
                     entries);
    // Guards the premise of the second half: if the limit for building on threads were raised
    // above this count, the test would fail here instead of checking the ordinary way twice.
    ASSERT_GE(large.document->analysis.items().size(), HubBuilder::parallelCachesPageItems);
    const auto largePage = large.builder().cachesPage();
    ASSERT_EQ(largePage.rows.size(), 1u);
    EXPECT_EQ(largePage.rows[0].title, "Caches des gestionnaires de paquets");
    for (const auto& row : *largePage.rows[0].children) {
        // ASSERT stops at the first wrong row, where EXPECT could report thousands. Each row is
        // checked because a single thread without the translation would affect only its own slice.
        ASSERT_EQ(row.title, "Cache de pip");
        ASSERT_TRUE(row.detail && row.detail->ends_with(" \u00B7 Va à la corbeille")) << row.id;
    }
}

TEST(CachesPage, SizeModesAndNothingToList) {
    const Home home = cachesHome();
    const auto freeable = home.builder(SizeMode::freeable).cachesPage();
    // In this mode the other groups have nothing above 0 bytes and disappear, rather than staying
    // as empty groups.
    EXPECT_EQ(ids(freeable.rows), std::vector<std::string>{"group:package-caches"});
    EXPECT_EQ(childIDs(freeable.rows, "group:package-caches"),
              std::vector<std::string>{item(home.index(".cache/pip"))});
    const Home none("/home/bob", {rule("developer.pip.cache", "package-caches", {"~/.cache/pip"}, "pip cache")},
                    {file("Documents/x", 1, 1)});
    // The rule is in the catalog but matches no file, so the page stays empty.
    EXPECT_TRUE(none.builder().cachesPage().rows.empty());
}

TEST(CachesPage, AVeryLargePageBuiltOnThreadsMatchesTheOneMadeGroupByGroup) {
    // 30,000 items, most in one group, so that the rows are made in slices of several groups.
    std::vector<Entry> entries;
    // As 7919 and 5000 share no factor, the sizes run through 1 to 5,000 in a scattered order and
    // each occurs five or six times. The many ties test that slices made on different threads are
    // joined in the right order.
    for (int i = 0; i < 27'000; ++i)
        entries.push_back(file(".cache/pip/f" + std::to_string(i), 1 + std::uint64_t(i * 7919 % 5000), 1));
    for (int i = 0; i < 3'000; ++i)
        entries.push_back(file(".cache/yarn/f" + std::to_string(i), 1 + std::uint64_t(i * 31 % 700), 1));
    // The pattern gives one item for each of the 3,000 files. Removal by a command makes these
    // rows differ in more than their numbers from the ones in the other group.
    auto yarn = rule("developer.yarn.cache", "package-caches", {"~/.cache/yarn/*"}, "Yarn cache", Safety::safe,
                     Method::command);
    yarn.removal.argv = std::vector<std::string>{"yarn", "cache", "clean"};
    const Home home("/home/bob",
                    {rule("developer.pip.cache", "toolchains", {"~/.cache/pip/*"}, "pip cache"), std::move(yarn)},
                    entries);
    const auto builder = home.builder();
    // Without enough items the page would be built the ordinary way, and the comparison below
    // would prove nothing about the threads.
    ASSERT_GE(home.document->analysis.items().size(), HubBuilder::parallelCachesPageItems);
    const auto page = builder.cachesPage();
    ASSERT_EQ(ids(page.rows), (std::vector<std::string>{"group:toolchains", "group:package-caches"}));
    for (const auto& row : page.rows) {
        std::vector<std::int64_t> indices;
        // Recovers the index from the row's identifier: "item:" has five characters, so "item:123"
        // gives 123. The six characters of "group:" are cut off in the same way below.
        for (const auto& child : *row.children) indices.push_back(std::stoll(child.id.substr(5)));
        ASSERT_EQ(indices.size(), row.id == "group:toolchains" ? 27'000u : 3'000u);
        // Builds the same group in one go from the indices in the page's own order, as the result
        // to compare with.
        const HubRow one = builder.groupRow(row.id.substr(6), indices,
                                            [&](std::int64_t index) { return builder.cacheItemDetail(index); });
        // Compares whole rows, children included. Since the order was taken from the page itself,
        // this can't show a wrong order, which is why the sizes are checked separately.
        EXPECT_TRUE(one == row) << row.id;
        // Largest first.
        EXPECT_TRUE(std::is_sorted(row.children->begin(), row.children->end(),
                                   [](const HubRow& a, const HubRow& b) { return a.bytes > b.bytes; }));
    }
}

// ---- AI models ----

Home modelsHome(Method lmStudioRemoval = Method::trash) {
    // LM Studio's rule has two folders and so yields two items. The Hugging Face folders carry
    // their kind, owner and name in the folder's name, and each folder under snapshots is one
    // revision. The sizes make the order within each group plain.
    return Home(
        "/home/bob",
        {rule(std::string(dev_data::RuleIDs::ollamaModels), "local-models", {"~/.ollama/models"}, "Ollama models",
              Safety::review, Method::manual),
         rule(std::string(dev_data::RuleIDs::lmStudioModels), "local-models",
              {"~/.lmstudio/models", "~/.cache/lm-studio/models"}, "LM Studio models", Safety::review, lmStudioRemoval),
         rule(std::string(dev_data::RuleIDs::huggingFaceHubCache), "local-models", {"~/.cache/huggingface/hub"},
              "Hugging Face cache", Safety::caveat),
         rule("ai-models.whisper.models", "local-models", {"~/.cache/whisper"}, "Whisper models", Safety::caveat),
         rule("ai-models.jan.models", "app-ai-models", {"~/jan/models"}, "Jan models", Safety::review)},
        {file(".ollama/models/blobs/sha256-1", 7'000, 10), file(".lmstudio/models/pub/small/model.gguf", 3'000, 20),
         file(".lmstudio/models/pub/big/model.gguf", 5'000, 30),
         file(".cache/lm-studio/models/other/mid/model.gguf", 4'000, 40),
         dir(".cache/huggingface/hub/models--org--tiny/snapshots/r1"),
         file(".cache/huggingface/hub/models--org--tiny/blobs/b", 2'000, 50),
         dir(".cache/huggingface/hub/datasets--org--data/snapshots/r1"),
         dir(".cache/huggingface/hub/datasets--org--data/snapshots/r2"),
         file(".cache/huggingface/hub/datasets--org--data/blobs/b", 1'000, 60), file(".cache/whisper/base.pt", 900, 70),
         file("jan/models/x.gguf", 800, 80)});
}

dev_data::OllamaModel ollamaModel(std::string name, std::uint64_t bytes, std::uint64_t own,
                                  std::optional<std::string> parameters = std::nullopt,
                                  std::optional<std::string> quantization = std::nullopt) {
    // bytes is the whole model and ownBytes the layers no other model uses; their difference is
    // what the row reports as shared. A removal frees only ownBytes.
    dev_data::OllamaModel model;
    model.name = std::move(name);
    model.bytes = bytes;
    model.ownBytes = own;
    model.parameters = std::move(parameters);
    model.quantization = std::move(quantization);
    model.modified = support::Date::fromUnix(1000);
    return model;
}

/// Ollama's models in the user's folder; a running server serves that folder.
HubLive ollamaLive(std::optional<std::vector<dev_data::OllamaModel>> models, bool running, bool loading = false) {
    // The served folder is set only for a running server, as a stopped one serves none. An empty
    // optional for the models means never read, which is different from an empty list.
    HubLive l;
    l.ollama = std::move(models);
    l.ollamaRunning = running;
    if (running) l.ollamaServed = dev_data::OllamaStore::user;
    l.isLoadingOllama = loading;
    return l;
}

constexpr std::string_view ollamaStopped =
    "Ollama removes its own models, and it isn't running. Start Ollama (its service, or \u201Collama serve\u201D), "
    "then Refresh.";

TEST(ModelsPage, OllamaInEveryStateOfItsServer) {
    const Home home = modelsHome();
    const auto builder = home.builder();
    // One model with a shared part, one wholly shared, and one whose name has a space and a
    // semicolon and so doesn't fit the tool's naming.
    const std::vector<dev_data::OllamaModel> models = {ollamaModel("llama3:8b", 4'000, 3'000, "8B", "Q4_0"),
                                                       ollamaModel("shared:latest", 1'000, 0),
                                                       ollamaModel("bad name;rm", 500, 500)};
    const HubNotice stopped{"ollama", std::string(ollamaStopped), HubNotice::OpenApp{"ollama", "Open Ollama"},
                            "info.circle", true};
    // The group depends on there being models, the removals on the server running. With no models
    // there is no notice about the stopped server either, as there would be nothing to remove.
    struct Case {
        const char* name;
        HubLive live;
        std::vector<HubNotice> notices;
        bool group;
        bool removals;
    };
    const Case cases[] = {
        {"never read", ollamaLive(std::nullopt, false), {}, false, false},
        {"no models, stopped", ollamaLive(std::vector<dev_data::OllamaModel>{}, false), {}, false, false},
        {"stopped", ollamaLive(models, false), {stopped}, true, false},
        {"running", ollamaLive(models, true), {}, true, true},
        {"reading again: the last read stands", ollamaLive(models, true, true), {}, true, true},
    };
    for (const auto& c : cases) {
        const auto page = builder.aiModelsPage(c.live);
        EXPECT_EQ(page.notices, c.notices) << c.name;
        EXPECT_EQ(find(page.rows, "group:ollama") != nullptr, c.group) << c.name;
        if (!c.group) continue;
        EXPECT_EQ(page.rows.front().id, "group:ollama") << c.name;
        // The identifier is the prefix and the full name, which itself contains a colon.
        const HubRow* llama = find(page.rows, "ollama:llama3:8b");
        ASSERT_TRUE(llama) << c.name;
        EXPECT_EQ(llama->removal.has_value(), c.removals) << c.name;
        EXPECT_EQ(llama->usesCommand, c.removals) << c.name;
        if (c.removals) {
            const auto& action = *std::get<HubRemoval::Tool>(llama->removal->value);
            EXPECT_EQ(action.argv, (std::vector<std::string>{"ollama", "rm", "llama3:8b"}));
            EXPECT_EQ(action.path, home.home + "/.ollama/models");
            // The model's own 3,000 bytes and not its 4,000: the shared layers stay for the other
            // model.
            EXPECT_EQ(action.bytes, 3'000u);
        }
        // This holds for the running server too, so it is the name that prevents the removal here.
        EXPECT_FALSE(find(page.rows, "ollama:bad name;rm")->removal) << "a name unsafe for the tool";
        expectPageDefaults(page);
    }
}

/// The system service's folder beside the user's: each its own group, and only the folder the
/// server serves has removals, whose commands act on that folder.
TEST(ModelsPage, TheServicesModelsBesideTheUsers) {
    const Home home = modelsHome();
    const auto builder = home.builder();
    const std::string serviceFolder = "/usr/share/ollama/.ollama/models";
    using Store = dev_data::OllamaStore;
    // served says which folder the running server works on. Since the command can't name a folder,
    // rows of the other one must not offer it, and if the folder is unknown, neither may.
    struct Case {
        const char* name;
        bool running;
        std::optional<Store> served;
        bool userRemovals, serviceRemovals;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"the server serves the service's folder", true, Store::service, false, true, {}},
        {"the server serves the user's folder", true, Store::user, true, false, {}},
        {"which one can't be told", true, std::nullopt, false, false, {"ollama-folders"}},
        {"stopped", false, std::nullopt, false, false, {"ollama"}},
    };
    for (const auto& c : cases) {
        HubLive live;
        // "mine:latest" is in both folders. Rows of the service have "service:" in their
        // identifiers, without which the two would collide and a search could find the wrong one.
        live.ollama = std::vector<dev_data::OllamaModel>{ollamaModel("mine:latest", 2'000, 2'000)};
        live.ollamaService = {ollamaModel("llama3:8b", 4'000, 4'000), ollamaModel("mine:latest", 1'000, 1'000)};
        live.ollamaRunning = c.running;
        live.ollamaServed = c.served;
        const auto page = builder.aiModelsPage(live);
        // The service's group comes directly after the user's, and both are there in each case,
        // even if nothing in them can be removed.
        EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:ollama", "group:ollama-service", "group:lm-studio",
                                                            "group:hugging-face", "group:models-other"}))
            << c.name;
        const HubRow* service = find(page.rows, "group:ollama-service");
        EXPECT_EQ(service->title, "Ollama Service");
        EXPECT_EQ(childIDs(page.rows, "group:ollama-service"),
                  (std::vector<std::string>{"ollama:service:llama3:8b", "ollama:service:mine:latest"}));
        ASSERT_TRUE(service->note);
        EXPECT_NE(service->note->find(serviceFolder), std::string::npos);
        EXPECT_EQ(find(page.rows, "ollama:mine:latest")->removal.has_value(), c.userRemovals) << c.name;
        const HubRow* llama = find(page.rows, "ollama:service:llama3:8b");
        EXPECT_EQ(llama->removal.has_value(), c.serviceRemovals) << c.name;
        if (llama->removal) {
            // The command acts on the service's folder: a user who may not write there is asked
            // for an administrator in the review.
            const auto& action = *std::get<HubRemoval::Tool>(llama->removal->value);
            // The arguments are the same as for a model of the user's. Only the paths below tell
            // whose folder is meant.
            EXPECT_EQ(action.argv, (std::vector<std::string>{"ollama", "rm", "llama3:8b"}));
            EXPECT_EQ(action.path, serviceFolder);
            EXPECT_EQ(action.measurePath, serviceFolder);
        }
        std::vector<std::string> notices;
        for (const auto& notice : page.notices) notices.push_back(notice.id);
        EXPECT_EQ(notices, c.notices) << c.name;
    }
}

TEST(ModelsPage, OllamaModelRowsAndTheirGroup) {
    const Home home = modelsHome();
    const auto builder = home.builder();
    const std::string folder = home.home + "/.ollama/models";
    // The bytes are what removing the model frees, so a wholly shared model shows 0 and needs a
    // note to explain it.
    struct Case {
        dev_data::OllamaModel model;
        std::optional<std::string> detail;
        std::uint64_t bytes;
        std::optional<std::string> note;
    };
    // The first shares 4,000 - 3,000 = 1,000 bytes. The empty model also has 0 bytes of its own,
    // but shares nothing, so it gets neither the detail nor the note of the wholly shared one.
    const Case cases[] = {
        {ollamaModel("llama3:8b", 4'000, 3'000, "8B", "Q4_0"),
         "8B \u00B7 Q4_0 \u00B7 Shares " + formatBytes(1'000) + " with other models", 3'000, std::nullopt},
        {ollamaModel("all-shared:latest", 1'000, 0), "Shares " + formatBytes(1'000) + " with other models", 0,
         "Every layer is shared with another model, so removing it frees nothing."},
        {ollamaModel("empty:latest", 0, 0), std::nullopt, 0, std::nullopt},
        {ollamaModel("alone:latest", 700, 700), std::nullopt, 700, std::nullopt},
    };
    for (const auto& c : cases) {
        const HubRow row = builder.ollamaModelRow(c.model, true, folder);
        EXPECT_EQ(row.id, "ollama:" + c.model.name);
        EXPECT_EQ(row.title, c.model.name);
        EXPECT_EQ(row.detail, c.detail) << c.model.name;
        EXPECT_EQ(row.bytes, c.bytes) << c.model.name;
        EXPECT_EQ(row.note, c.note) << c.model.name;
        EXPECT_EQ(row.safety, Safety::review);
        EXPECT_EQ(row.ruleID, "ai-models.ollama.models");
        EXPECT_EQ(row.date, support::Date::fromUnix(1000));
        EXPECT_FALSE(row.dateIsUse);
        EXPECT_FALSE(row.node);
    }
    // The scanned models folder counts shared layers once; without it, the models' own bytes.
    const std::vector<dev_data::OllamaModel> models = {ollamaModel("a:1", 4'000, 3'000),
                                                       ollamaModel("b:1", 1'000, 500)};
    const HubRow scanned = builder.ollamaGroupRow(models, true);
    // The size of the scanned folder in modelsHome. The models' own bytes would give 3,000 + 500
    // and leave out the shared layers, which the note mentions.
    EXPECT_EQ(scanned.bytes, 7'000u);
    EXPECT_EQ(scanned.note, "Includes the layers models share.");
    EXPECT_EQ(scanned.detail, "2 items");
    EXPECT_FALSE(scanned.node);
    // No models folder was scanned in this home, so the group has only the models to go by.
    const Home bare("/home/bob", {}, {file("Documents/x", 1, 1)});
    const HubRow summed = bare.builder().ollamaGroupRow(models, true);
    EXPECT_EQ(summed.bytes, 3'500u);
    EXPECT_FALSE(summed.note);
}

TEST(ModelsPage, LMStudioHuggingFaceAndOtherModels) {
    const Home home = modelsHome();
    // Ollama's models were never read here. Its folder was scanned and holds 7,000 bytes, and
    // still shows up neither as a group nor among the other models.
    const auto page = home.builder().aiModelsPage(HubLive{});
    expectPageDefaults(page);
    EXPECT_EQ(page.summary, "Models from Ollama, LM Studio and Hugging Face, and models other apps downloaded.");
    EXPECT_EQ(ids(page.rows),
              (std::vector<std::string>{"group:lm-studio", "group:hugging-face", "group:models-other"}));

    // Models of both LM Studio items in one group, largest first, each a part of its item.
    const auto big = home.node(".lmstudio/models/pub/big");
    const auto mid = home.node(".cache/lm-studio/models/other/mid");
    const auto small = home.node(".lmstudio/models/pub/small");
    // 5,000, 4,000 and 3,000 bytes: the one in the middle comes from the other folder, so the
    // models of both items are sorted together and not item by item.
    const std::vector<std::string> lmStudio = {"node:" + std::to_string(big.value), "node:" + std::to_string(mid.value),
                                               "node:" + std::to_string(small.value)};
    EXPECT_EQ(childIDs(page.rows, "group:lm-studio"), lmStudio);
    const HubRow* bigRow = find(page.rows, lmStudio[0]);
    EXPECT_EQ(bigRow->title, "pub/big");
    EXPECT_EQ(bigRow->detail, "GGUF");
    EXPECT_EQ(bigRow->bytes, 5'000u);
    EXPECT_EQ(bigRow->safety, Safety::review);
    // The removal names the item that contains the model and the model's own node, so the
    // neighbours in the same folder stay.
    EXPECT_EQ(bigRow->removal, (HubRemoval{cleanup::CleanupPart{home.index(".lmstudio/models"), big, "pub/big"}}));
    EXPECT_EQ(find(page.rows, "group:lm-studio")->bytes, 12'000u);

    const HubRow* tiny =
        find(page.rows, "node:" + std::to_string(home.node(".cache/huggingface/hub/models--org--tiny").value));
    ASSERT_TRUE(tiny);
    // "models--org--tiny" is taken apart into the kind and the name "org/tiny".
    EXPECT_EQ(tiny->title, "org/tiny");
    EXPECT_EQ(tiny->detail, "Model \u00B7 1 revision");
    const HubRow* data =
        find(page.rows, "node:" + std::to_string(home.node(".cache/huggingface/hub/datasets--org--data").value));
    ASSERT_TRUE(data);
    // Two folders under snapshots, counted in the plural; the repository above has one and reads
    // "1 revision".
    EXPECT_EQ(data->detail, "Dataset \u00B7 2 revisions");
    EXPECT_EQ(data->safety, Safety::caveat);

    // Other models: neither Ollama's nor LM Studio's nor the hub cache's items.
    EXPECT_EQ(childIDs(page.rows, "group:models-other"),
              (std::vector<std::string>{item(home.index(".cache/whisper")), item(home.index("jan/models"))}));
    const HubRow* whisper = find(page.rows, item(home.index(".cache/whisper")));
    // These rows are titled by their rule and show the short path, as the rule's path has no "*"
    // to name them by.
    EXPECT_EQ(whisper->title, "Whisper models");
    EXPECT_EQ(whisper->detail, "~/.cache/whisper");

    // LM Studio removed by hand: the rows keep the rule's safety and have no removal.
    const Home manual = modelsHome(Method::manual);
    const auto manualPage = manual.builder().aiModelsPage(HubLive{});
    for (const auto& row : *find(manualPage.rows, "group:lm-studio")->children) {
        EXPECT_FALSE(row.removal) << row.title;
        EXPECT_EQ(row.safety, Safety::review);
    }
    // Called without a builder or a scanned folder behind the sizes, to fix the singular for a
    // dataset: the count of 1 is passed in directly.
    EXPECT_EQ(HubBuilder::huggingFaceEntry({home.node(".cache/huggingface/hub/datasets--org--data"),
                                            "",
                                            "org/data",
                                            dev_data::HuggingFaceRepository::Kind::dataset,
                                            1,
                                            std::nullopt,
                                            {}})
                  .detail,
              "Dataset \u00B7 1 revision");
}

TEST(ModelsPage, NothingGivesNoRows) {
    const Home home("/home/bob", {}, {file("Documents/x", 1, 1)});
    // Models that were read and found to be none, with the server stopped, must not lead to an
    // empty group, and no rule contributes other rows.
    EXPECT_TRUE(home.builder().aiModelsPage(ollamaLive(std::vector<dev_data::OllamaModel>{}, false)).rows.empty());
}

}  // namespace
}  // namespace app::developer_pages_tests
