// PardleAgent: the panel agent, and its two child modes ("--measure", "--leftovers"), which the
// agent starts itself. The agent's own command line is read first: --help, --version and a wrong
// option answer in the terminal without starting anything.
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "agent/core/AgentArguments.h"
#include "agent/core/AgentPlaces.h"
#include "agent/tray/AgentProgram.h"
#include "platform/Logger.h"
#include "platform/ProcessResources.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/paths/AppFolders.h"
#include "platform/qt/Display.h"
#include "platform/qt/Translations.h"
#include "support/Translation.h"

int main(int argc, char** argv) {
    platform::limitAllocatorPools(2);  // first: the agent's threads mostly wait
    // Every text in the user's language: the agent's catalog is its application's, in the bundle
    // the agent's own bundle lies in (Pardle.app/Contents/Library/LoginItems/PardleAgent.app).
    const auto bundle = platform::BundleInfo::main().bundlePath();
    platform::loadTranslations({bundle / "Contents/Resources/translations",
                                bundle.parent_path().parent_path().parent_path() / "Resources/translations"});
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto launch = agent::LaunchMode::of(arguments);
    if (launch.mode == agent::LaunchMode::Mode::agent) {
        const auto line = agent::AgentCommandLine::read(arguments);
        switch (line.action) {
            case agent::AgentCommandLine::Action::help:
                std::fputs(agent::AgentCommandLine::helpText().c_str(), stdout);
                return 0;
            case agent::AgentCommandLine::Action::version:
                std::printf("PardleAgent %s\n", PARDLE_VERSION);
                return 0;
            case agent::AgentCommandLine::Action::wrong:
                std::fputs(
                    (support::trFormat("Agent", "{0}: {1} (try ''{0} --help'')")("PardleAgent", line.problem) + "\n")
                        .c_str(),
                    stderr);
                return 2;
            case agent::AgentCommandLine::Action::run:
                break;
        }
        // Qt would end the program with advice that does not apply; say what is missing instead.
        if (platform::displayMissing()) {
            std::fputs(
                (support::trFormat("Agent",
                                   "{0}: no display to show the panel item on: neither DISPLAY nor "
                                   "WAYLAND_DISPLAY is set (pardle-scan scans a folder without one)")("PardleAgent") +
                 "\n")
                    .c_str(),
                stderr);
            return 1;
        }
    }

    // The agent's identifier is its bundle's; the application's is the same without ".agent".
    const auto own = platform::BundleInfo::main().identifier();
    const std::string appIdentifier = agent::appIdentifierOf(own.value_or(""));
    if (!appIdentifier.empty()) {
        platform::setJournalIdentifier(appIdentifier);
        // The files of earlier versions go to their places once, whichever program starts first.
        if (!agent::optionValue(launch.options, "FixtureRoot")) {
            const auto moved = platform::moveEarlierLayout(appIdentifier, platform::AppFolders::of(appIdentifier));
            const platform::Logger log(*own, "files");
            for (const auto& problem : moved.problems) log.error("Couldn't move a file to its new place: {}", problem);
        }
    }
    // Its notifications and its item belong to its own desktop entry ("<agent id>.desktop").
    if (own) QGuiApplication::setDesktopFileName(QString::fromStdString(*own));
    return agent::runAgent(argc, argv);
}
