// Lists the developer data of one folder of this machine: scans it, explains it with the rules
// catalog, and prints what the developer-data inventories make of it (Xcode data, simulators,
// Docker, Android devices and images, Ollama, LM Studio and Hugging Face models, projects) with the
// tools' own clean-up commands and the time each step took.
//   dev_data_list [--home PATH] [--timeout SECONDS] [FOLDER]
// FOLDER defaults to the home folder. The catalog is looked for as the programs look for it; from
// the build tree set PARDLE_RESOURCES=<build>/Pardle.app/Contents/Resources.

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dev-data/Android.h"
#include "dev-data/Docker.h"
#include "dev-data/ModelInventory.h"
#include "dev-data/Ollama.h"
#include "dev-data/ProjectInventory.h"
#include "dev-data/Simulators.h"
#include "dev-data/Xcode.h"
#include "rules-catalog/RulesCatalog.h"
#include "rules/Denylist.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"
#include "support/Clock.h"

using namespace dev_data;
using node_model::NodeID;

namespace {

// Divides by 1000, not 1024: 1,500,000 passes through 1500 and 1.5 and prints as "1.5 MB". Plain
// bytes get no decimal. Rounding comes after the choice of unit, so 999,999 prints as "1000.0 kB".
// The limit of 5 keeps the index within the table, and larger values stay in PB.
std::string size(std::uint64_t bytes) {
    static const char* units[] = {"B", "kB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

std::string date(const std::optional<support::Date>& value) {
    return value ? support::formatISO8601(*value) : std::string("-");
}

// Starts counting when it is made; ms() can be read more than once and does not stop it. The
// steady clock is not moved by changes to the system's time.
struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// Callers pass timer.ms() as an argument, so the time is taken before anything is printed and the
// section's output is not part of it.
void heading(const char* title, std::size_t count, double ms) {
    std::printf("\n== %s: %zu (%.1f ms)\n", title, count, ms);
}

// Only shows the command and does not run it. An absent action prints nothing, so callers need not
// check first.
void printAction(const std::optional<ToolAction>& action) {
    if (!action) return;
    std::printf("      command: %s  [frees %s, %s]\n", action->id().c_str(), size(action->bytes).c_str(),
                std::string(rules::toString(action->safety)).c_str());
}

bool endsWith(const std::string& text, std::string_view suffix) {
    // The length is compared first because the subtraction is unsigned: for a text shorter than
    // the suffix it would wrap round to a huge position.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Exits with 2 for wrong arguments or no home folder and with 1 when the catalog or the scan
// fails. Once the scan has succeeded the result is 0: a tool that is not installed or does not
// answer is reported in its own section and the listing goes on.
int main(int argc, char** argv) {
    std::string home;
    if (const char* h = std::getenv("HOME")) home = h;
    double timeoutSeconds = 20;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        // An option given last, without its value, fails this test and falls through to the usage
        // message.
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
            home = argv[++i];
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            // Text that is not a number gives 0 here, without a message.
            timeoutSeconds = std::atof(argv[++i]);
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: dev_data_list [--home PATH] [--timeout SECONDS] [FOLDER]\n");
            return 2;
        } else {
            // If several folders are given, the last one counts.
            folder = argv[i];
        }
    }
    if (home.empty()) {
        std::fprintf(stderr, "dev_data_list: no home folder (set HOME or pass --home)\n");
        return 2;
    }
    // Decided after all arguments are read, so --home sets the default folder wherever it stands
    // on the command line.
    if (folder.empty()) folder = home;

    // The catalog is found and loaded before the scan, so a missing one is reported without first
    // waiting for the disk to be read.
    auto bundle = rules_catalog::findBundle(rules_catalog::candidateFolders());
    if (!bundle) {
        std::fprintf(stderr,
                     "dev_data_list: the rules catalog was not found; set PARDLE_RESOURCES to the folder "
                     "holding %s\n",
                     rules_catalog::bundleName);
        return 1;
    }
    auto catalog = rules::RuleCatalog::loadBundle(*bundle);
    if (!catalog) {
        std::fprintf(stderr, "dev_data_list: the rules catalog could not be loaded: %s\n",
                     catalog.error().description().c_str());
        return 1;
    }

    Timer scanTimer;
    auto scanned = scanner::DiskScanner::scan(folder, scanner::ScanOptions{});
    if (!scanned) {
        std::fprintf(stderr, "dev_data_list: %s\n", scanned.error().message().c_str());
        return 1;
    }
    // The tree is moved, not copied, into shared ownership, because the DerivedData listing hands
    // it to another queue. From here on scanned->tree must not be used.
    const auto shared = std::make_shared<const node_model::NodeTable>(std::move(scanned->tree));
    const auto& tree = *shared;
    const double scanMs = scanTimer.ms();

    Timer analysisTimer;
    // The context is built from the home folder even when another folder is scanned, so home-based
    // rules keep their meaning.
    const rules::PathContext context("/", home);
    rules::RuleMatcher matcher(*catalog, context, rules::Denylist::builtIn(), support::SystemClock::shared().now());
    rules::RuleAnalysis analysis(tree, matcher);
    const double analysisMs = analysisTimer.ms();
    std::printf("%s: %zu entries, %s, scanned in %.0f ms, %zu catalog items in %.0f ms\n", tree.rootPath().c_str(),
                tree.count(), size(tree.sizes(NodeID::root).allocated).c_str(), scanMs, analysis.items().size(),
                analysisMs);

    // Groups the matched nodes by rule, so each section below can pick up its starting points by
    // rule ID.
    std::map<std::string, std::vector<NodeID>> itemsOfRule;
    for (const auto& item : analysis.items()) itemsOfRule[item.rule->id].push_back(item.node);
    // Returns a copy of the list. A rule that matched nothing gives an empty one, so its section
    // prints a count of 0.
    auto itemsOf = [&](std::string_view id) { return itemsOfRule[std::string(id)]; };
    auto isFolder = [&](NodeID node) { return tree.kind(node) == node_model::NodeKind::directory; };
    // The folder named `name` that holds the item or is the item, each once.
    auto holdingFolders = [&](std::string_view id, std::optional<std::string_view> name, int levels) {
        std::vector<NodeID> folders;
        for (auto node : itemsOf(id)) {
            std::optional<NodeID> at = node;
            // Step 0 is the item itself, then come at most `levels` parents. With a name, the
            // nearest folder so called is taken; without one, only the ancestor exactly `levels`
            // up. For "DerivedData" and one level, an item "DerivedData/MyApp-x" leads to its
            // parent, and an item that is "DerivedData" itself is taken at step 0. An item with no
            // such folder in reach adds nothing.
            for (int up = 0; at && up <= levels; ++up, at = tree.parent(*at)) {
                if (!isFolder(*at)) continue;
                if (name ? tree.name(*at) == *name : up == levels) {
                    // Many items can lie in one folder; without this test the folder would be
                    // listed once for each of them.
                    if (std::find(folders.begin(), folders.end(), *at) == folders.end()) folders.push_back(*at);
                    break;
                }
            }
        }
        return folders;
    };

    // Xcode.
    {
        Timer timer;
        std::vector<DerivedDataFolder> folders;
        for (auto node : holdingFolders(RuleIDs::derivedData, "DerivedData", 1))
            if (isFolder(node)) {
                // get() waits for the work on the queue, so the time shown includes reading the
                // property lists.
                auto listed = XcodeInventory::derivedDataFolders(node, shared).get();
                folders.insert(folders.end(), listed.begin(), listed.end());
            }
        heading("Xcode DerivedData folders", folders.size(), timer.ms());
        // "(project gone)" needs both conditions, since workspaceExists is also false when no
        // workspace path is known.
        for (const auto& f : folders)
            std::printf("  %-40s %10s  last used %s%s\n", f.name.c_str(), size(f.sizes.allocated).c_str(),
                        date(f.lastUsed).c_str(), f.workspacePath && !f.workspaceExists ? "  (project gone)" : "");
    }
    {
        Timer timer;
        std::vector<DeviceSupportFolder> folders;
        for (auto node : itemsOf(RuleIDs::deviceSupport)) {
            std::vector<NodeID> platforms;
            // The item may be one platform's folder, such as "iOS DeviceSupport", or a folder that
            // holds several of them. In the second case only its direct children are looked at.
            if (endsWith(tree.name(node), " DeviceSupport"))
                platforms.push_back(node);
            else
                for (auto child : tree.children(node))
                    if (isFolder(child) && endsWith(tree.name(child), " DeviceSupport")) platforms.push_back(child);
            for (auto platform : platforms) {
                auto listed = XcodeInventory::deviceSupportFolders(platform, tree);
                folders.insert(folders.end(), listed.begin(), listed.end());
            }
        }
        heading("Xcode device support folders", folders.size(), timer.ms());
        for (const auto& f : folders)
            std::printf("  %s %s %s %10s\n", f.platform.c_str(), f.version.c_str(), f.model.value_or("").c_str(),
                        size(f.sizes.allocated).c_str());
    }
    {
        Timer timer;
        std::vector<std::pair<std::string, ArchiveInfo>> archives;
        for (auto node : itemsOf(RuleIDs::archives)) {
            std::vector<NodeID> pending{node};
            // Goes down level by level: the item, its children, then its grandchildren. An archive
            // at "Archives/<day>/App.xcarchive" is found at depth 2, while anything deeper is not
            // reached.
            for (std::size_t depth = 0; depth < 3 && !pending.empty(); ++depth) {
                std::vector<NodeID> next;
                for (auto at : pending) {
                    // An archive is a folder too, so it is recognised by its ending and not
                    // searched any further.
                    if (endsWith(tree.name(at), ".xcarchive")) {
                        // An archive whose property list cannot be read is left out of the list
                        // and of the count.
                        if (auto info = XcodeInventory::archiveInfo(tree.path(at)).get())
                            archives.emplace_back(tree.path(at), *info);
                        continue;
                    }
                    for (auto child : tree.children(at))
                        if (isFolder(child)) next.push_back(child);
                }
                pending = std::move(next);
            }
        }
        heading("Xcode archives", archives.size(), timer.ms());
        for (const auto& [path, info] : archives)
            std::printf("  %s %s (%s) %s\n", info.name.c_str(), info.version.value_or("").c_str(),
                        info.build.value_or("").c_str(), info.bundleID.value_or("").c_str());
    }

    // The tools' reports.
    ToolQuery query;
    // The Simulators and Docker sections share this query. The time-out applies to each command it
    // runs, not to a section as a whole, so a section that runs several commands can take longer.
    query.tools = cleanup::ToolLocator::standard(home);
    query.timeout = support::durationFromSeconds(timeoutSeconds);
    {
        Timer timer;
        auto xcodePath = query.run({"xcode-select", "--print-path"});
        // Starts out as a failure and is replaced only when a full Xcode is selected, because the
        // simulator tool does not come with the command line tools alone. If xcode-select itself
        // fails or times out, the section therefore says "notInstalled(xcode)" as well.
        support::Result<Simulators, ToolQuery::Failure> listed =
            support::unexpected(ToolQuery::Failure::notInstalled("xcode"));
        if (xcodePath && xcodePath->find("CommandLineTools") == std::string::npos) listed = simulators(query);
        if (!listed) {
            heading("Simulators", 0, timer.ms());
            std::printf("  %s\n", listed.error().description().c_str());
        } else {
            heading("Simulator devices", listed->devices.size(), timer.ms());
            for (const auto& d : listed->devices) {
                std::printf("  %s (%s) %s\n", d.name.c_str(), d.runtimeName.c_str(), d.state.c_str());
                printAction(d.deleteAction(std::nullopt));
            }
            std::printf("  runtimes: %zu\n", listed->runtimes.size());
            for (const auto& r : listed->runtimes) {
                std::printf("  %s, %" PRId64 " devices\n", r.title().c_str(), listed->deviceCount(r));
                printAction(r.deleteAction());
            }
            // One command for all unavailable devices, next to the single ones above. The devices
            // folder is taken from the home folder, not from the scanned one.
            printAction(Simulators::deleteUnavailableAction(
                listed->devices, home + "/Library/Developer/CoreSimulator/Devices", "Unavailable simulators", nullptr));
        }
    }
    {
        Timer timer;
        auto usage = dockerUsage(query);
        if (!usage) {
            // The failure's description tells a missing tool from one that failed or ran out of
            // time.
            heading("Docker", 0, timer.ms());
            std::printf("  %s\n", usage.error().description().c_str());
        } else {
            heading("Docker categories", usage->categories.size(), timer.ms());
            std::printf("  context: %s\n", usage->context.value_or("(none)").c_str());
            for (const auto& c : usage->categories)
                std::printf("  %-14s %" PRId64 " (%" PRId64 " active) %10s, reclaimable %s\n",
                            std::string(toString(c.kind)).c_str(), c.count, c.active, size(c.bytes).c_str(),
                            size(c.reclaimable).c_str());
            // The three prunes are worked out from the same usage report, so their figures belong
            // to one moment.
            printAction(DockerPrunes::action(DockerPrune::buildCache, *usage, home, "Docker build cache"));
            printAction(
                DockerPrunes::action(DockerPrune::stoppedContainers, *usage, home, "Stopped Docker containers"));
            printAction(
                DockerPrunes::action(DockerPrune::unusedImages, *usage, home, "Docker images no container uses"));
        }
    }

    // Android.
    std::vector<AndroidVirtualDevice> devices;
    {
        Timer timer;
        std::vector<NodeID> avds;
        for (auto node : itemsOf(RuleIDs::androidVirtualDevices)) {
            if (!isFolder(node)) continue;
            // The item can be a single ".avd" folder or the folder that holds them; in the second
            // case its direct children are searched.
            if (endsWith(tree.path(node), ".avd"))
                avds.push_back(node);
            else
                for (auto child : tree.children(node))
                    if (isFolder(child) && endsWith(tree.name(child), ".avd")) avds.push_back(child);
        }
        // Fills the list declared outside this block. The system images below are matched against
        // it to find which devices use them, so this section has to come first.
        devices = AndroidInventory::virtualDevices(avds, tree).get();
        heading("Android virtual devices", devices.size(), timer.ms());
        for (const auto& d : devices)
            std::printf("  %-30s %-24s %10s  last used %s\n", d.name.c_str(), d.target.value_or("").c_str(),
                        size(d.sizes.allocated).c_str(), date(d.lastUsed).c_str());
    }
    {
        Timer timer;
        std::vector<AndroidSystemImage> images;
        // Three levels reach from an image such as
        // "system-images/android-34/google_apis/arm64-v8a" up to "system-images", so the rule may
        // match at any depth in between.
        for (auto node : holdingFolders(RuleIDs::androidSystemImages, "system-images", 3))
            if (isFolder(node)) {
                auto listed = AndroidInventory::systemImages(node, tree, devices);
                images.insert(images.end(), listed.begin(), listed.end());
            }
        heading("Android system images", images.size(), timer.ms());
        for (const auto& i : images)
            std::printf("  %s %s %s %10s used by %zu\n", i.version.c_str(), i.variant.c_str(), i.abi.c_str(),
                        size(i.sizes.allocated).c_str(), i.usedBy.size());
    }

    // Local AI models.
    {
        Timer timer;
        // Read from the disk under the home folder and not from the scan, so the models are listed
        // even when FOLDER lies elsewhere.
        const std::string models = home + "/.ollama/models";
        auto listed = OllamaInventory::models(models).get();
        // The check of the server also counts towards the time shown in the heading.
        bool running = OllamaInventory::isServerRunning(OllamaInventory::defaultPort).get();
        heading("Ollama models", listed.size(), timer.ms());
        std::printf("  server on 127.0.0.1:%u: %s\n", OllamaInventory::defaultPort,
                    running ? "running" : "not running");
        for (const auto& m : listed) {
            std::printf("  %-40s %10s own %s %s %s\n", m.name.c_str(), size(m.bytes).c_str(), size(m.ownBytes).c_str(),
                        m.parameters.value_or("").c_str(), m.quantization.value_or("").c_str());
            // Ollama's own commands work through its server, so the removal command is shown only
            // while the server is running.
            if (running) printAction(m.removeAction(models));
        }
    }
    {
        Timer timer;
        std::vector<LMStudioModel> models;
        // These models are described from the scan's table, so only those inside the scanned
        // folder appear. The same holds for the Hugging Face repositories below.
        for (auto node : itemsOf(RuleIDs::lmStudioModels)) {
            auto listed = ModelInventory::lmStudioModels(node, tree);
            models.insert(models.end(), listed.begin(), listed.end());
        }
        heading("LM Studio models", models.size(), timer.ms());
        for (const auto& m : models)
            std::printf("  %-40s %-5s %10s\n", m.name.c_str(), m.format.value_or("").c_str(),
                        size(m.sizes.allocated).c_str());
    }
    {
        Timer timer;
        std::vector<HuggingFaceRepository> repositories;
        for (auto node : itemsOf(RuleIDs::huggingFaceHubCache)) {
            auto listed = ModelInventory::huggingFaceRepositories(node, tree);
            repositories.insert(repositories.end(), listed.begin(), listed.end());
        }
        heading("Hugging Face repositories", repositories.size(), timer.ms());
        for (const auto& r : repositories)
            std::printf("  %-8s %-40s %10s, %" PRId64 " revisions\n", std::string(toString(r.kind)).c_str(),
                        r.repository.c_str(), size(r.sizes.allocated).c_str(), r.revisions);
    }

    // Projects.
    {
        Timer timer;
        // Uses the analysis made at the start and the same path context as the matcher, so both
        // agree on where the home folder is.
        auto projects = ProjectInventory::projects(analysis, tree, context);
        heading("Projects with build output or dependencies", projects.size(), timer.ms());
        // Taken once, so that all projects are judged stale or not against the same moment.
        const auto now = support::SystemClock::shared().now();
        for (const auto& p : projects)
            std::printf("  %-60s %10s in %zu folders, last activity %s%s\n", p.path.c_str(),
                        size(p.sizes.allocated).c_str(), p.items.size(), date(p.lastActivity).c_str(),
                        p.isStale(now) ? " (stale)" : "");
    }
    return 0;
}
