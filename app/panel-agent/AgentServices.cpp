/*
 * Connects the panel agent's feature to the system: it reads whether the agent runs, turns it on
 * or off, and restarts it once after an update. `fillAgentServices` builds the seams, which are
 * small functions over one shared `BusProgram` and an autostart login item, and the
 * `PanelAgentFeature` methods work through them. Calls that may block go to the agent's lane, and
 * their answers change the feature's state back on the main thread. The restart relies on two keys
 * kept in the defaults between launches and on a status reading that was queued before it.
 */
#include "app/panel-agent/AgentServices.h"

#include <QCoreApplication>
#include <charconv>
#include <chrono>

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "crash-reports/CrashReporting.h"
#include "history/HistorySettings.h"
#include "platform/ProcessLauncher.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/notices/NoticeCenter.h"
#include "platform/qt/BusProgram.h"
#include "platform/services/LoginItem.h"
#include "support/Translation.h"

namespace app {

namespace {

constexpr std::string_view lastLaunchedBuildKey = "lastLaunchedBuild";
constexpr std::string_view restartPendingKey = "agentRestartPending";
/// How long turning the agent off waits for its running copy to leave the bus.
constexpr auto quitTimeout = std::chrono::seconds(10);

/// The application's defaults as the file holds them now (the agent services write keys the
/// model's own copy does not keep).
platform::UserDefaults freshDefaults(const FeatureServices& services) {
    auto defaults = services.defaults();
    defaults.reload();
    return defaults;
}

// A failed write is logged and nothing more, so callers carry on and the stored key keeps whatever
// value it had.
void logDefaultsFailure(const FeatureServices& services,
                        const support::Result<void, platform::DefaultsError>& written) {
    if (!written)
        agentHistoryLog(services).error("Couldn't store the agent's restart state: {}", written.error().description());
}

// Stricter than `std::from_chars` alone in what may surround the digits, and looser in one point:
// a leading plus is accepted, and dropped before parsing because `from_chars` does not take one.
// "+42" gives 42, while "4.2", " 42" and a lone "-" give nothing.
std::optional<std::int64_t> wholeInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        start = 1;
    }
    const std::string_view digits = text.substr(start);
    if (digits.empty()) return std::nullopt;
    // Besides letters and dots this rejects a second sign: in "+-5" the plus is skipped, and the
    // remaining "-5" would otherwise parse as minus five.
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // The digits with the sign, so that the most negative value fits.
    std::string signedDigits = negative ? "-" : "";
    signedDigits += digits;
    std::int64_t value = 0;
    const auto* end = signedDigits.data() + signedDigits.size();
    const auto [at, error] = std::from_chars(signedDigits.data(), end, value);
    // Too many digits end here: 9223372036854775808 is one past the largest signed 64-bit value,
    // so `from_chars` reports an error and the text counts as no integer.
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

// Changes a copy of the agent's state and hands it back through `setAgent`, leaving the other
// fields as they were. `setStatus` and `applyReading` work the same way.
void setProblem(PanelAgentFeature& panelAgent, std::optional<std::string> problem) {
    auto agent = panelAgent.agent();
    agent.problem = std::move(problem);
    panelAgent.setAgent(std::move(agent));
}

void setStatus(PanelAgentFeature& panelAgent, AgentState::Status status) {
    auto agent = panelAgent.agent();
    agent.status = status;
    panelAgent.setAgent(std::move(agent));
}

}  // namespace

platform::Logger agentHistoryLog(const FeatureServices& services) {
    return platform::Logger(services.environment().identifier(), "history");
}

std::string agentIdentifier(const std::optional<std::string>& bundleIdentifier) {
    return bundleIdentifier.value_or(platform::BundleInfo::fallbackIdentifier) + ".agent";
}

// Compares numbers, not text: build "10" is newer than "9", although it sorts before it as a
// string. Equal builds are not newer, so a second launch of the same build triggers nothing.
bool isNewerBuild(std::string_view build, const std::optional<std::string>& last) {
    const auto current = wholeInteger(build);
    if (!current) return false;
    if (!last) return true;
    const auto recorded = wholeInteger(*last);
    return recorded && *recorded < *current;
}

namespace {

/// The agent's state as read off the main thread.
struct AgentReading {
    history::HistorySettings settings;
    bool hidden = false;
    AgentState::Status status = AgentState::Status::off;
};

/// What reads the agent's state: the defaults file, the panel's domain and the login item or the
/// session bus, none of which the main thread waits for.
std::function<AgentReading()> agentReader(const FeatureServices& services, const PanelAgentEnvironment& system) {
    const auto& environment = services.environment();
    // The reader runs on the agent's lane, so it takes its own copies of the seams and the
    // defaults and keeps no reference to the feature. It is mutable because `reload` changes the
    // captured defaults.
    return [system, defaults = services.defaults(), fixture = environment.places.fixtureRoot.has_value()]() mutable {
        AgentReading reading;
        defaults.reload();
        reading.settings = history::HistorySettings::load(defaults);
        // Testing the function first lets an environment without this seam read as not hidden;
        // calling an empty `std::function` would throw.
        reading.hidden = system.isMenuBarItemHidden && system.isMenuBarItemHidden();
        // Under a fixture root the login item is not consulted: one running copy is enough for
        // running, none means off, and needs-approval cannot occur.
        if (fixture) {
            const bool running = system.runningAgentApps && !system.runningAgentApps().empty();
            reading.status = running ? AgentState::Status::running : AgentState::Status::off;
            return reading;
        }
        // Without a login item the status is `notFound`, which the choice below turns into off,
        // like any other code that is neither enabled nor requires approval.
        const std::int64_t status =
            system.loginItem ? system.loginItem->status() : platform::LoginItemStatusCode::notFound;
        reading.status = status == platform::LoginItemStatusCode::enabled            ? AgentState::Status::running
                         : status == platform::LoginItemStatusCode::requiresApproval ? AgentState::Status::needsApproval
                                                                                     : AgentState::Status::off;
        return reading;
    };
}

// Leaves `problem` alone, so an error set just before a new reading is still shown after the
// reading lands.
void applyReading(PanelAgentFeature& panelAgent, const AgentReading& reading) {
    auto agent = panelAgent.agent();
    agent.settings = reading.settings;
    agent.isMenuBarItemHidden = reading.hidden;
    agent.status = reading.status;
    panelAgent.setAgent(std::move(agent));
}

/// Runs `then` on the main thread once the agent's lane has done what was asked of it before
/// (and the main thread has taken those answers).
template <class Then>
void afterAgentLane(FeatureServices& services, Then&& then) {
    // The job does nothing itself; its place in the lane is what counts, and the value it returns
    // is ignored.
    inLane(
        &services, Lane::agent, [] { return true; }, [then = std::forward<Then>(then)](bool) mutable { then(); });
}

/// Decides the restart after an update with the status read at launch.
void restartIfDue(FeatureServices& services, PanelAgentFeature& panelAgent) {
    // A missing build number becomes an empty string, which `isNewerBuild` rejects, so it neither
    // starts an update restart nor gets recorded below.
    const std::string build = panelAgent.environment().buildVersion.value_or("");
    auto defaults = freshDefaults(services);
    const auto last = defaults.stringValue(lastLaunchedBuildKey);
    const bool pending = defaults.boolValue(restartPendingKey).value_or(false);
    const auto status = panelAgent.agent().status;
    // A restart left pending by a failed one is never a reason to turn on an agent that is off now:
    // the user may have turned it off since (in the session's startup applications, or by removing
    // its autostart entry). The pending restart ends there.
    if (pending && status == AgentState::Status::off) {
        agentHistoryLog(services).info("Not restarting the agent, which is off now");
        logDefaultsFailure(services, defaults.remove(restartPendingKey));
    }
    // Two ways lead to a restart: an earlier one is still pending and the agent isn't off, or the
    // agent runs and the recorded build is older. With 41 recorded and 42 running, the second
    // applies. On a first launch nothing is recorded, so `last` is empty and no restart follows.
    const bool due = (pending && status != AgentState::Status::off) ||
                     (status == AgentState::Status::running && last && isNewerBuild(build, last));
    if (!due) {
        // Records the new build even though nothing is restarted, so an agent turned on later
        // isn't restarted for an update that came before it.
        if (isNewerBuild(build, last))
            logDefaultsFailure(services, defaults.set(lastLaunchedBuildKey, platform::PlistValue{build}));
        return;
    }
    agentHistoryLog(services).info("Restarting the agent after an update from build {}", last.value_or(""));
    // Stored before the work starts, so that if the restart fails or the program ends midway, the
    // next launch finds the flag and tries again.
    logDefaultsFailure(services, defaults.setBool(restartPendingKey, true));
    inLane(
        &services, Lane::agent,
        [item = panelAgent.environment().loginItem]() -> support::Result<void, platform::ServiceError> {
            // An absent login item is reported as a failed registration, which keeps the restart
            // pending.
            if (!item) return support::unexpected(platform::ServiceError{"register", 0, "the agent isn't available"});
            (void)item->unregisterItem();
            // Only this result decides whether the restart succeeded; the one from unregistering
            // is dropped.
            return item->registerItem();
        },
        [&services, &panelAgent, build](support::Result<void, platform::ServiceError> registered) {
            // Read anew because the lane's work took time and the file may have changed since the
            // decision.
            auto fresh = freshDefaults(services);
            if (registered) {
                logDefaultsFailure(services, fresh.remove(restartPendingKey));
                logDefaultsFailure(services, fresh.set(lastLaunchedBuildKey, platform::PlistValue{build}));
            } else {
                // Neither key is touched on failure: the flag stays set and the old build stays
                // recorded.
                const auto description = registered.error().description();
                agentHistoryLog(services).error("Couldn't restart the agent: {}", description);
                crash_reports::reportAppError("Couldn't restart the agent", description);
                setProblem(panelAgent, description);
            }
            // Runs after success and failure alike, so the status shown comes from the system and
            // not from the outcome assumed here.
            panelAgent.readAgentState();
        });
}

}  // namespace

// Returns before the state has changed; code that needs the new status must queue behind it, as
// `restartAgentIfUpdated` does.
void PanelAgentFeature::readAgentState() {
    // The login item asks the session bus whether the agent runs: read on the agent's lane.
    inLane(&services_, Lane::agent, agentReader(services_, environment_),
           [this](const AgentReading& reading) { applyReading(*this, reading); });
}

// An explicit switch starts clean: it clears the last problem and drops a pending restart,
// whichever way the agent is switched.
void PanelAgentFeature::switchAgent(bool on) {
    const auto& environment = services_.environment();
    const auto& system = environment_;
    setProblem(*this, std::nullopt);
    auto defaults = freshDefaults(services_);
    logDefaultsFailure(services_, defaults.remove(restartPendingKey));

    if (const auto& root = environment.places.fixtureRoot) {
        if (on) {
            // The text returned is the failure; an empty optional means the agent was started.
            std::optional<std::string> failure =
                system.launchAgent
                    ? system.launchAgent(*root)
                    : std::optional<std::string>(support::trText("PanelAgent", "The agent isn't available."));
            // Shown at once as a provisional value; the reading requested below replaces it with
            // what the bus reports.
            setStatus(*this, AgentState::Status::running);
            onMain(&services_, [this, failure = std::move(failure)] {
                setProblem(*this, failure);
                readAgentState();
            });
        } else {
            // The running copies are asked on the session bus, off the main thread.
            services_.laneExecutor(Lane::agent)
                ->post([running = system.runningAgentApps, terminate = system.terminateAgentApp] {
                    if (running && terminate)
                        for (const auto& copy : running()) terminate(copy);
                });
            setStatus(*this, AgentState::Status::off);
        }
        return;
    }

    // Turning it off waits for the running copy to leave the bus (up to ten seconds): on the
    // agent's lane, the answer back on the main thread.
    inLane(
        &services_, Lane::agent,
        [item = system.loginItem, on]() -> support::Result<void, platform::ServiceError> {
            if (!item)
                return support::unexpected(
                    platform::ServiceError{on ? "register" : "unregister", 0, "the agent isn't available"});
            return on ? item->registerItem() : item->unregisterItem();
        },
        [this, on](support::Result<void, platform::ServiceError> done) {
            if (!done) {
                const auto description = done.error().description();
                agentHistoryLog(services_).error("Couldn't turn the agent {}: {}", on ? "on" : "off", description);
                crash_reports::reportAppError("Couldn't turn the agent on or off", description);
                setProblem(*this, description);
            }
            readAgentState();
        });
}

void PanelAgentFeature::restartAgentIfUpdated() {
    const auto& environment = services_.environment();
    // With a fixture root the restart keys are neither read nor written.
    if (environment.places.fixtureRoot) return;
    // The status the decision needs is read on the agent's lane (at launch just before this call):
    // decide once that reading has landed.
    afterAgentLane(services_, [this] { restartIfDue(services_, *this); });
}

void useAgentServices(CoreEnvironment& environment, PanelAgentEnvironment& panelAgent,
                      std::shared_ptr<platform::NoticeCenter> notices) {
    auto& seams = panelAgent;
    seams.refreshAgentState = [](PanelAgentFeature& agent) { agent.readAgentState(); };
    seams.setAgentEnabled = [](PanelAgentFeature& agent, bool on) { agent.switchAgent(on); };
    seams.restartAgentAfterUpdate = [](PanelAgentFeature& agent) { agent.restartAgentIfUpdated(); };
    // The notice's name is built here once, so the bundle identifier must already be set in
    // `environment`.
    seams.historySettingsChanged =
        [notices, name = history::HistorySettings::changedNotificationName(environment.bundleIdentifier.value_or(""))] {
            if (notices) (void)notices->post(name);
        };
}

std::string embeddedAgentExecutable() {
    // "<bundle>/Contents/Library/LoginItems/<executable>Agent.app/Contents/MacOS/<executable>Agent".
    const std::string executableName = QCoreApplication::instance()
                                           ? QCoreApplication::applicationFilePath().section('/', -1).toStdString()
                                           : std::string();
    // A program file called "Pardle" gives "PardleAgent". Without a `QCoreApplication` instance
    // the first part is empty and the name is just "Agent".
    const std::string agentName = executableName + "Agent";
    const auto agentBundle =
        platform::BundleInfo::main().bundlePath() / "Contents" / "Library" / "LoginItems" / (agentName + ".app");
    return (agentBundle / "Contents" / "MacOS" / agentName).string();
}

bool fillAgentServices(CoreEnvironment& environment, PanelAgentEnvironment& panelAgent) {
    return fillAgentServices(environment, panelAgent, embeddedAgentExecutable(),
                             platform::makeSessionBusNoticeCenter());
}

// Needs `environment.bundleIdentifier` in place beforehand, since the notice, the bus name, the
// login item and the defaults domain all derive from it.
bool fillAgentServices(CoreEnvironment& environment, PanelAgentEnvironment& panelAgent,
                       const std::string& agentExecutable, std::shared_ptr<platform::NoticeCenter> notices) {
    useAgentServices(environment, panelAgent, std::move(notices));
    auto& seams = panelAgent;
    const std::string identifier = agentIdentifier(environment.bundleIdentifier);
    // The name the entry shows: the agent bundle's own.
    const auto agentBundle = std::filesystem::path(agentExecutable).parent_path().parent_path().parent_path();
    // Three steps up from ".../PardleAgent.app/Contents/MacOS/PardleAgent" pass "MacOS" and
    // "Contents" and end at the ".app" folder.
    const auto agentInfo = platform::BundleInfo::read(agentBundle / "Contents" / "Info.plist", agentBundle);
    const std::string agentName = std::filesystem::path(agentExecutable).filename().string();
    // Falls back from the display name to the bundle name, then to the executable's file name.
    const std::string shownName =
        agentInfo.string("CFBundleDisplayName").value_or(agentInfo.string("CFBundleName").value_or(agentName));

    // Shared by the functions below, which keep it alive for as long as one of them exists.
    auto program = std::make_shared<platform::BusProgram>(platform::BusProgram::Options{
        QString::fromStdString(identifier), QStringLiteral("/"), QStringLiteral("org.pardle.Agent")});
    // The strings returned are bus owners, in the form `terminateAgentApp` takes back to end one
    // particular copy.
    seams.runningAgentApps = [program] {
        std::vector<std::string> copies;
        for (const auto& owner : program->owners()) copies.push_back(owner.toStdString());
        return copies;
    };
    seams.terminateAgentApp = [program](const std::string& copy) { (void)program->quit(QString::fromStdString(copy)); };
    seams.launchAgent = [agentExecutable](const std::string& root) -> std::optional<std::string> {
        if (platform::BusProgram::launchDetached(agentExecutable, {"-FixtureRoot", root})) return std::nullopt;
        return support::trText("PanelAgent", "The agent couldn't be started.");
    };
    // The three functions passed tell whether the agent runs, start it without arguments, and stop
    // it.
    seams.loginItem = std::make_shared<platform::AutostartLoginItem>(platform::AutostartLoginItem::Options{
        identifier, platform::AutostartLoginItem::defaultFolder(), agentExecutable, shownName,
        [program] { return program->isRunning(); },
        [agentExecutable] { return platform::BusProgram::launchDetached(agentExecutable, {}); },
        [program] {
            // Waits only if the request to quit went through, and blocks its thread meanwhile,
            // which is why the login item is used on the agent's lane.
            if (program->quit()) (void)program->waitUntilGone(quitTimeout, support::SystemClock::shared());
        }});
    // Opens the agent's own defaults domain on each call, so a change made by the agent is picked
    // up; a missing domain or key means not hidden.
    seams.isMenuBarItemHidden = [identifier] {
        const auto domain = platform::UserDefaults::suite(identifier, platform::UserDefaults::folder(identifier));
        return domain && domain->boolValue(history::HistorySettings::Key::menuBarItemHidden).value_or(false);
    };
    seams.buildVersion = platform::BundleInfo::main().string("CFBundleVersion");
    // The seams are filled in either case; the result only tells whether the agent's program is
    // there to run.
    return platform::isExecutableFile(agentExecutable);
}

}  // namespace app
