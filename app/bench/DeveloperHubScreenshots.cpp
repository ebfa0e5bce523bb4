/*
 * Draws the developer hub's pages, light and dark, from a made-up home folder and shell scripts
 * standing in for docker. The home is laid out and scanned, the answers of docker and Ollama go
 * into the model's live state, and each page is then selected, awaited and grabbed from the main
 * window. The live state is changed twice more for the notices about a stopped or refused service.
 * The document, live state and section found at the start are put back at the end. A failed
 * picture makes the result false but doesn't stop the later ones.
 */
#include "app/bench/DeveloperHubScreenshots.h"

#include <cstdio>
#include <fstream>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/hubs/HubBuilder.h"
#include "app/hubs/tests/DeveloperHome.h"
#include "app/scan/ScanFeature.h"
#include "dev-data/Docker.h"
#include "dev-data/Ollama.h"
#include "support/Clock.h"

namespace fs = std::filesystem;
using app_bench::save;
using app_bench::settle;

namespace app {

namespace {

// The second value ends the file name, as in "docker-dark.png".
const std::pair<AppAppearance, const char*> developerLooks[] = {{AppAppearance::light, "light"},
                                                                {AppAppearance::dark, "dark"}};

/// A docker tool in `folder`: with `engine`, it answers as an engine with images, containers,
/// volumes and build cache would; without, it fails as a client without an engine does, or, with
/// `denied`, as one whose user may not use the engine's socket.
void writeDockerTool(const fs::path& folder, bool engine, bool denied = false) {
    fs::create_directories(folder);
    const fs::path tool = folder / "docker";
    std::ofstream script(tool);
    // "$*" joins the arguments with spaces, so a case matches only the exact command line. The
    // context is answered in all three variants, with an engine or without.
    script << "#!/bin/sh\ncase \"$*\" in\n  'context show') echo default ;;\n";
    // `engine` is tested first and wins over `denied`. The quoted 'EOF' keeps the shell from
    // expanding anything in the JSON lines.
    if (engine)
        script
            << "  'system df --format json') cat <<'EOF'\n"
               R"j({"Type":"Images","TotalCount":"12","Active":"3","Size":"8.42GB","Reclaimable":"5.1GB (60%)"})j"
               "\n"
               R"j({"Type":"Containers","TotalCount":"5","Active":"2","Size":"312MB","Reclaimable":"140MB (44%)"})j"
               "\n"
               R"j({"Type":"Local Volumes","TotalCount":"4","Active":"2","Size":"2.3GB","Reclaimable":"600MB (26%)"})j"
               "\n"
               R"j({"Type":"Build Cache","TotalCount":"38","Active":"0","Size":"1.9GB","Reclaimable":"1.9GB"})j"
               "\nEOF\n  ;;\n";
    else if (denied)
        script << "  *) echo 'permission denied while trying to connect to the Docker daemon socket at "
                  "unix:///var/run/docker.sock: connect: permission denied' >&2; exit 1 ;;\n";
    else
        script << "  *) echo 'Cannot connect to the Docker daemon at unix:///var/run/docker.sock.' >&2; exit 1 ;;\n";
    script << "esac\n";
    // The text has to be written out and the file closed before the tool runs; Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    // Mode 755; without the execute bits the script couldn't be started as a tool.
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

/// Docker's answer through the docker tool of `folder`, as the model keeps it once asked.
LiveValue<dev_data::DockerUsage> askDocker(const fs::path& folder) {
    dev_data::ToolQuery query;
    // Only this folder is given for finding tools, so the answer comes from the script and not
    // from a docker installed on the machine.
    query.tools.folders = {folder.string()};
    auto usage = dev_data::dockerUsage(query);
    LiveValue<dev_data::DockerUsage> value;
    // Set for a failure too: having asked is what counts, and either `value` or `failure` tells
    // the outcome.
    value.hasLoaded = true;
    if (usage)
        value.value = std::move(usage).value();
    else
        value.failure = usage.error();
    return value;
}

// Gives the page at most 200 short waits, then a longer one for the window to settle. Running out
// isn't reported, so `picture` looks for the page again itself.
void waitForPage(AppModel& model, SidebarItem section) {
    for (int i = 0; i < 200 && !model.hubs().hubPage(section); ++i) settle(20);
    settle(150);
}

bool picture(AppModel& model, MainWindow& window, SidebarItem section, const fs::path& out, const std::string& name) {
    model.setSection(section);
    waitForPage(model, section);
    if (!model.hubs().hubPage(section)) {
        std::fprintf(stderr, "The %s page wasn't built\n", name.c_str());
        return false;
    }
    bool written = true;
    for (const auto& [appearance, look] : developerLooks) {
        applyAppearance(appearance);
        settle(150);
        // `&=` doesn't short-circuit, so the picture is still saved when the check of its texts
        // fails, and the dark look is still drawn when the light one failed.
        written &= app_bench::textsTranslated(window, out, name + "-" + look + ".png");
        written &= save(window.grab(), out, name + "-" + look + ".png");
    }
    applyAppearance(AppAppearance::light);
    return written;
}

}  // namespace

// Writes into `home` and `scratch` as well as `out`, so both have to be folders made for the
// pictures. Returns false when the home doesn't scan, the docker script gives no usage or a
// picture fails.
bool writeDeveloperHubScreenshots(AppModel& model, MainWindow& window, const fs::path& home, const fs::path& scratch,
                                  const fs::path& out) {
    const auto keptDocument = model.scan().document();
    const auto keptLive = model.hubs().hubLive();
    const auto keptSection = model.section();
    fs::create_directories(out);
    testing::layOutDeveloperHome(home, support::SystemClock::shared().now());
    auto document = app_bench::scanHome(model, home);
    if (!document) {
        std::fprintf(stderr, "The developer home didn't scan\n");
        return false;
    }
    model.scan().setDocument(document);
    // Each variant needs a folder of its own, as the tool is named "docker" in all of them.
    writeDockerTool(scratch / "docker-engine", true);
    writeDockerTool(scratch / "docker-client", false);
    writeDockerTool(scratch / "docker-denied", false, true);
    auto answered = askDocker(scratch / "docker-engine");
    if (!answered.value) std::fprintf(stderr, "The stand-in docker tool didn't answer\n");
    auto ollama = dev_data::OllamaInventory::readModels((home / ".ollama/models").string());
    // The system service's store beside the user's, and the server serving it.
    auto service = ollama;
    for (auto& served : service) served.name = "llama3.2:3b";
    model.hubs().mutateHubLive([&](HubLive& live) {
        live.docker = answered;
        live.ollama = ollama;
        live.ollamaService = service;
        live.ollamaRunning = true;
        live.ollamaServed = dev_data::OllamaStore::service;
        ++live.revision;
    });

    // Starts out false when the docker script didn't answer; the pictures are drawn all the same.
    bool written = answered.value.has_value();
    written &= picture(model, window, SidebarItem::docker, out, "docker");
    written &= picture(model, window, SidebarItem::projects, out, "projects");
    written &= picture(model, window, SidebarItem::android, out, "android");
    written &= picture(model, window, SidebarItem::caches, out, "caches");
    written &= picture(model, window, SidebarItem::aiModels, out, "ai-models");

    // Docker without an engine, and Ollama's server stopped: the pages' notices.
    auto notRunning = askDocker(scratch / "docker-client");
    // Only docker's answer and the running flag change. The model lists stay, so the page is drawn
    // with models but a stopped server.
    model.hubs().mutateHubLive([&](HubLive& live) {
        live.docker = notRunning;
        live.ollamaRunning = false;
        ++live.revision;
    });
    written &= picture(model, window, SidebarItem::docker, out, "docker-not-running");
    written &= picture(model, window, SidebarItem::aiModels, out, "ai-models-ollama-stopped");
    auto denied = askDocker(scratch / "docker-denied");
    model.hubs().mutateHubLive([&](HubLive& live) {
        live.docker = denied;
        ++live.revision;
    });
    written &= picture(model, window, SidebarItem::docker, out, "docker-no-permission");

    model.setSection(keptSection);
    model.hubs().setHubLive(keptLive);
    model.scan().setDocument(keptDocument);
    // Lets the window take in the restored state before the caller goes on with it.
    settle(100);
    return written;
}

}  // namespace app
