/*
 * Turns model state, stored defaults and bundle values into plain structs of text and flags for
 * the settings panes, without touching a widget. `ReportChannels::of` runs first and reduces
 * service URLs to host names; `GeneralSettingsPane::make` takes that result, combines it with the
 * run's mode and builds the Updates section on the way. The panel agent's and the helper's panes
 * are each mapped from one state object. The structs are snapshots: nothing here keeps a reference
 * or notifies, so a caller has to call `make` again after the state changes.
 */
#include "app/settings/SettingsPanes.h"

#include "app/core/FeatureServices.h"
#include "app/core/UsageStatistics.h"
#include "app/settings/AppUpdater.h"
#include "crash-reports/CrashReporting.h"
#include "helper-protocol/HelperIdentity.h"
#include "platform/bundle/BundleInfo.h"
#include "support/Translation.h"

namespace app {

using support::trFormat;
using support::trText;

namespace {
std::optional<std::string> hostOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    std::string host = url.substr(scheme + 3);
    // The path, query and fragment must go before the next two searches, because an `@` or `:`
    // further along the URL would otherwise be taken for the user or port separator. When none of
    // the three characters occurs, `substr` gets `npos` and keeps the whole string.
    host = host.substr(0, host.find_first_of("/?#"));
    // Drops user information, so that a name or password in the URL never reaches the text on
    // screen.
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // A bracketed IPv6 literal contains colons of its own, so a host with `]` is left as it
    // stands, including any port after the bracket.
    if (const auto port = host.rfind(':'); port != std::string::npos && host.find(']') == std::string::npos)
        host = host.substr(0, port);
    if (host.empty()) return std::nullopt;
    return host;
}
}  // namespace

// Collects what the build could send to and, separately, the two facts about the run that silence
// it. The hosts stay filled in even for a silenced run, so a reader must check the mode as well
// before saying that something is sent.
ReportChannels ReportChannels::of(const FeatureServices& services) {
    ReportChannels channels;
    if (auto endpoint = crash_reports::crashReportEndpoint(platform::BundleInfo::main())) {
        // An endpoint from which no host can be read leaves the channel empty, the same as having
        // no endpoint.
        channels.crashService = hostOf(*endpoint);
    }
    // The statistics client runs where the bundle names a token and a usable collector (and the run
    // reaches the outside services and is not under a fixture root, which `quiet` covers below).
    const auto& bundle = platform::BundleInfo::main();
    // The token and the host are both required; with either missing, `usageService` stays none and
    // the pane says nothing is sent on that channel.
    if (usageStatisticsToken(bundle))
        if (auto host = usageStatisticsHost(bundle, defaultUsageStatisticsHost()))
            channels.usageService = hostOf(*host);
    channels.outsideServices = services.environment().outsideServices;
    channels.hasFixtureRoot = services.environment().places.fixtureRoot.has_value();
    return channels;
}

// Has two outcomes, told apart by `checks`. Without a controller only `text` is filled and the
// rest keeps its defaults; with one, `text` stays empty and the switches, date and footer are
// filled.
UpdatesSection UpdatesSection::make(const AppUpdater* updater, const std::string& appName,
                                    const std::string& feedHost) {
    UpdatesSection section;
    // The null test has to come first, since the second half calls through the pointer.
    if (!updater || !updater->hasController()) {
        section.text =
            trFormat("Settings", "{0} gets its updates from the package manager that installed it.")(appName);
        return section;
    }
    section.checks = true;
    section.automatic = updater->automaticallyChecksForUpdates();
    section.betas = updater->receivesBetas();
    section.lastChecked = AppUpdater::lastCheckText(updater->lastCheck());
    section.canCheck = updater->canCheckForUpdates();
    // The placeholders differ between the two texts: `{0}` is the app's name in the first but the
    // host in the second, where the name is `{1}`. The argument order has to follow.
    section.footer =
        feedHost.empty()
            ? trFormat("Settings",
                       "Checking asks the update server for the list of versions and sends nothing about your files. "
                       "{0} never installs an update itself: the package manager that installed it does.")(appName)
            //: The update server's host name, then the app's name.
            : trFormat("Settings",
                       "Checking asks {0} for the list of versions and sends nothing about your files. {1} never "
                       "installs an update itself: the package manager that installed it does.")(feedHost, appName);
    return section;
}

// Reads the defaults and the updater at the moment of the call, then derives the report rows and
// their explanation from the same channels.
GeneralSettingsPane GeneralSettingsPane::make(const platform::UserDefaults& defaults, const ReportChannels& channels,
                                              const std::string& appName, const AppUpdater* updater) {
    GeneralSettingsPane pane;
    const auto feed = platform::BundleInfo::main().string("UpdateFeedURL");
    // A missing feed URL and one without a readable host both become an empty string, which
    // selects the footer that names no host.
    pane.updates = UpdatesSection::make(updater, appName, feed ? hostOf(*feed).value_or("") : std::string());
    pane.appearance = storedAppearance(defaults);
    const auto palette = defaults.stringValue("mapPaletteStyle");
    // The view points into `palette`, which therefore has to stay a named local until the call
    // returns.
    pane.palette = mapPaletteStyleFromString(palette ? std::optional<std::string_view>(*palette) : std::nullopt);
    // Either condition alone silences both channels, whatever hosts the build carries.
    const bool quiet = !channels.outsideServices || channels.hasFixtureRoot;
    const auto value = [quiet](const std::optional<std::string>& service) -> std::string {
        if (!service || quiet) return trText("Settings", "Not sent by this build");
        //: The host name of the service the reports go to.
        return trFormat("Settings", "Sent to {0}")(*service);
    };
    pane.reports = {{trText("Settings", "Crash and error reports"), value(channels.crashService)},
                    {trText("Settings", "Usage statistics"), value(channels.usageService)}};
    // These repeat the test inside `value`, so the rows and the explanation agree; they also guard
    // the dereferences in the branches below. With a crash host, no usage host and a normal run,
    // the rows read "Sent to" and "Not sent by this build", and the crash-only text follows.
    const bool crashSent = channels.crashService && !quiet;
    const bool usageSent = channels.usageService && !quiet;
    if (crashSent && usageSent) {
        //: The app's name, the host crash reports go to, then the host usage statistics go to.
        pane.reportsExplanation = trFormat(
            "Settings",
            "When something goes wrong, {0} sends {1} a report of where in its code it happened, with the app's and "
            "the system's versions and your computer's model. It also sends {2} anonymous usage statistics: which "
            "pages you open, and when a scan, a cleanup or an uninstall finishes, with how many items and how much "
            "space. File names, paths, your name and your computer's name never leave your computer.")(
            appName, *channels.crashService, *channels.usageService);
    } else if (crashSent) {
        //: The app's name, then the host crash reports go to.
        pane.reportsExplanation = trFormat(
            "Settings",
            "When something goes wrong, {0} sends {1} a report of where in its code it happened, with the app's and "
            "the system's versions and your computer's model. File names, paths, your name and your computer's name "
            "never leave your computer.")(appName, *channels.crashService);
    } else if (usageSent) {
        //: The app's name, then the host usage statistics go to.
        pane.reportsExplanation = trFormat(
            "Settings",
            "When something goes wrong, {0} sends {1} anonymous usage statistics: which pages you open, and when a "
            "scan, a cleanup or an uninstall finishes, with how many items and how much space. File names, paths, "
            "your name and your computer's name never leave your computer.")(appName, *channels.usageService);
    } else {
        // Reached when neither channel is sent, including a silenced run of a build that has both
        // hosts.
        pane.reportsExplanation =
            trFormat("Settings", "{0} sends nothing: no reports and no statistics leave your computer.")(appName);
    }
    return pane;
}

// While approval is pending the daily history already shows as on, but the controls stay disabled:
// `needsApproval` gives `historyOn` true, `showsApprovalRow` true and `controlsEnabled` false.
MenuBarSettingsPane MenuBarSettingsPane::make(const AgentState& agent) {
    MenuBarSettingsPane pane;
    pane.historyOn = agent.status != AgentState::Status::off;
    pane.showsApprovalRow = agent.status == AgentState::Status::needsApproval;
    pane.problem = agent.problem;
    pane.controlsEnabled = agent.status == AgentState::Status::running;
    pane.showsHiddenItemNote = agent.isMenuBarItemHidden;
    pane.settings = agent.settings;
    return pane;
}

// Each status sets its own text and symbol and changes only the fields that differ from the
// struct's defaults, which are no note, no warning, `Action::none` and an enabled action.
HelperSettingsPane HelperSettingsPane::make(const HelperState& helper, bool isTurningOff, const HelperWork& work,
                                            bool lacksSignature) {
    using Status = helper_client::HelperDaemon::Status;
    HelperSettingsPane pane;
    switch (helper.status) {
        case Status::notRegistered:
            pane.statusText = trText("Settings", "Not set up");
            pane.statusSymbol = "minus.circle";
            // A set-up error is shown only in this state; once the status moves on, the note is
            // replaced or left empty even if the error is still stored.
            if (helper.setupError) {
                pane.note = helper.setupError;
                pane.noteIsWarning = true;
            }
            pane.action = Action::setUp;
            pane.actionTitle = trText("Settings", "Set Up Helper…");
            // Prevents a second set-up from being started while one is running.
            pane.actionEnabled = !helper.isSettingUp;
            break;
        case Status::waitingForApproval:
            pane.statusText = trText("Settings", "Waiting for you to allow it");
            pane.statusSymbol = "clock";
            pane.note = trText("Settings", "Allow it in Startup Applications.");
            pane.action = Action::openStartupSettings;
            pane.actionTitle = trText("Settings", "Open Settings…");
            break;
        case Status::enabled:
            pane.statusText = trText("Settings", "On");
            pane.statusSymbol = "checkmark.circle";
            pane.note = trText("Settings",
                               "Items it moved stay in the Trash if you turn it off. Putting them back then needs it "
                               "again.");
            pane.action = Action::turnOff;
            pane.actionTitle = isTurningOff ? trText("Settings", "Turning Off…") : trText("Settings", "Turn Off");
            // Turning off needs all five conditions to be clear. An open review counts although
            // nothing moves yet, because the work it leads to may still need the helper.
            pane.actionEnabled = !isTurningOff && !work.isMovingItems && !work.hasPendingReview &&
                                 !helper.isAuthorizing && !work.snapshotActivity;
            break;
        case Status::unavailable:
            pane.statusText = trText("Settings", "Not available");
            // No action is assigned here, so `action` stays `none` with an empty title while
            // `actionEnabled` keeps its default of true; `action` is the field that tells whether
            // there is anything to offer.
            pane.statusSymbol = "minus.circle";
            //: The install script's path.
            pane.note = lacksSignature ? trFormat("Settings",
                                                  "The helper isn't installed. An administrator installs it with {0} "
                                                  "from the app's source folder.")("scripts/install-helper.sh")
                                       : trText("Settings", "The helper isn't available in this build.");
            break;
    }
    return pane;
}

// The answer chooses between the two notes for an unavailable helper. Test runs, fixture roots and
// programs without a bundle identifier return false before the identity is looked up, so they get
// the plain "isn't available in this build" note.
bool HelperSettingsPane::lacksSignature(const FeatureServices& services) {
    const auto& environment = services.environment();
    if (!environment.outsideServices || environment.places.fixtureRoot) return false;
    if (!environment.bundleIdentifier || environment.bundleIdentifier->empty()) return false;
    return !helper_protocol::HelperIdentity::ownTeamIdentifier().has_value();
}

// The two texts differ in whether they mention local snapshots, both as things the helper handles
// and as things it deletes. A change to the shared wording has to be made in both.
std::string helperFooter(const std::string& appName, bool volumeHasSnapshots) {
    if (volumeHasSnapshots)
        return trFormat("Settings",
                        "Some caches, logs and local snapshots belong to the system or another user. The helper is a "
                        "small part of {0} that moves them to your Trash, puts them back, erases them when you empty "
                        "the Trash, and deletes local snapshots, with an administrator's name and password. The "
                        "system lists it as a background service; it runs only while a task you confirmed needs it, "
                        "and the system remembers the password for a few minutes.")(appName);
    return trFormat("Settings",
                    "Some caches and logs belong to the system or another user. The helper is a small part of {0} "
                    "that moves them to your Trash, puts them back, erases them when you empty the Trash, with an "
                    "administrator's name and password. The system lists it as a background service; it runs only "
                    "while a task you confirmed needs it, and the system remembers the password for a few "
                    "minutes.")(appName);
}

std::string menuBarFooter(const std::string& appName) {
    return trFormat("Settings",
                    "Once a day, at low priority, {0} measures caches, developer tools, AI models and backups, so "
                    "What Changed can show what grew. It only reads, and nothing about your files leaves your "
                    "computer.")(appName);
}

}  // namespace app
