#include "agent/core/AgentModel.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <cmath>

#include "agent/core/AppOpener.h"
#include "history/AlertPolicy.h"
#include "platform/Logger.h"
#include "platform/volumes/VolumeFacts.h"
#include "platform/volumes/VolumeOfPath.h"
#include "support/Json.h"
#include "support/Translation.h"

namespace agent {
namespace {

platform::Logger logger(const AgentPlaces& places) {
    return platform::Logger{places.agentIdentifier, "agent"};
}

}  // namespace

std::optional<VolumeReading> readStartupVolume(support::Date now) {
    auto values = platform::volumeResourceValues("/");
    if (!values || !values->totalCapacity || !values->availableForImportantUsage) return std::nullopt;
    VolumeReading reading;
    reading.sample.date = now;
    reading.sample.capacity = *values->totalCapacity;
    reading.sample.available = *values->availableForImportantUsage;
    reading.sample.volumeUUID = platform::volumeUUIDOfPath("/");
    reading.used = values->usedCapacity;
    return reading;
}

AgentModel::AgentModel(AgentPlaces places, AgentEnvironment environment, QObject* parent)
    : QObject(parent), places_(std::move(places)), environment_(std::move(environment)) {
    if (!environment_.clock) environment_.clock = &support::SystemClock::shared();
    if (!environment_.readSpace) environment_.readSpace = readStartupVolume;
    if (!environment_.openApplication) environment_.openApplication = openApplication;
    if (!environment_.listUpdates) {
        environment_.listUpdates = [clock = environment_.clock](const std::string& tool) {
            history::UpdateCheck::ListOptions options;
            options.clock = clock;
            return history::UpdateCheck::list(tool, options);
        };
    }
    alerts_ = std::make_unique<AgentAlerts>(environment_.notifications, *environment_.main, places_.agentIdentifier,
                                            "Pardle", places_.appBundleID);
    const std::string domain = places_.appBundleID + ".agent";
    ownDefaults_ = platform::UserDefaults::suite(domain, environment_.defaultsFolder.empty()
                                                             ? platform::UserDefaults::folder(places_.appBundleID)
                                                             : std::filesystem::path(environment_.defaultsFolder));
}

AgentModel::~AgentModel() {
    *alive_ = false;
    cancelLoadTask();
    tickers_.clear();  // cancels the timers
    settingsObservation_.reset();
}

support::Date AgentModel::now() const {
    return environment_.clock->now();
}

void AgentModel::onMain(std::function<void()> work) {
    QPointer<AgentModel> guard(this);
    std::weak_ptr<bool> alive = alive_;
    environment_.main->post([guard, alive, work = std::move(work)] {
        auto living = alive.lock();
        if (guard && living && *living) work();
    });
}

std::string AgentModel::defaultsKey(std::string_view key) const {
    if (key == history::HistorySettings::Key::menuBarItemHidden || !places_.fixtureRoot) return std::string(key);
    return std::string(key) + ":" + *places_.fixtureRoot;
}

void AgentModel::start() {
    if (hasStarted_) return;
    hasStarted_ = true;
    startedAt_ = environment_.clock->steadyNow();
    openHistory();
    assign(settings_, history::HistorySettings::loadShared(places_.appBundleID, environment_.defaultsFolder));
    updateLoadSampling();
    if (environment_.notices) {
        QPointer<AgentModel> guard(this);
        std::weak_ptr<bool> alive = alive_;
        auto main = environment_.main;
        settingsObservation_ = history::HistorySettings::observe(
            *environment_.notices, places_.appBundleID,
            [guard, alive, main](history::HistorySettings settings) {
                main->post([guard, alive, settings] {
                    auto living = alive.lock();
                    if (guard && living && *living) guard->reloadSettings(settings);
                });
            },
            environment_.defaultsFolder);
    }
    alerts_->onReview = [guard = QPointer<AgentModel>(this)](AgentAlerts::Kind kind,
                                                             std::optional<std::string> subject) {
        if (guard) guard->review(kind, subject);
    };
    alerts_->onSnooze = [guard = QPointer<AgentModel>(this)](AgentAlerts::Kind kind) {
        if (guard) guard->snooze(kind);
    };
    alerts_->configure();
    updateAppWatcher();
    loadWaitingUpdate();

    const auto& clock = *environment_.clock;
    const std::weak_ptr<support::Executor> main = environment_.main;
    QPointer<AgentModel> guard(this);
    // Task A.
    onMain([this] { refresh(); });
    // Task B: after a first 5 s, every 300 s a new reading.
    auto ticks = std::make_shared<int>(0);
    tickers_.emplace_back(clock.every(support::durationFromSeconds(freeSpaceFirstWait),
                                      support::durationFromSeconds(freeSpacePeriod), main, [guard, ticks] {
                                          if (!guard) return;
                                          if ((*ticks)++ > 0) guard->refreshSpace();
                                          guard->judgeMenuBarItem();
                                      }));
    // The hourly scheduler, and task C: the first pass a minute after start.
    tickers_.emplace_back(clock.every(support::durationFromSeconds(hourlyPeriod),
                                      support::durationFromSeconds(hourlyPeriod), main, [guard] {
                                          if (guard) guard->hourlyWork();
                                      }));
    tickers_.emplace_back(clock.after(support::durationFromSeconds(firstHourlyWait), main, [guard] {
        if (guard) guard->hourlyWork();
    }));
}

void AgentModel::openHistory() {
    if (store_) return;
    // The database's busy time-out runs on real time: other programs hold its locks.
    auto opened = history::HistoryStore::open(places_.historyFolder);
    if (opened) {
        store_ = std::move(opened).value();
        assign(historyProblem_, std::optional<std::string>());
        return;
    }
    assign(historyProblem_, std::optional<std::string>(support::trText("Agent", "The history couldn't be opened.")));
    logger(places_).error("Couldn't open the history: {}", opened.error().description());
}

void AgentModel::reloadSettings(const history::HistorySettings& settings) {
    assign(settings_, settings);
    updateAppWatcher();
    updateLoadSampling();
}

void AgentModel::refreshSpace(std::function<void()> then) {
    auto read = environment_.readSpace;
    const auto date = now();
    inBackground<std::optional<VolumeReading>>([read, date] { return read(date); },
                                               [this, then = std::move(then)](auto reading) {
                                                   if (reading) {
                                                       assign(usedSpace_, reading->used);
                                                       assign(space_, std::optional(reading->sample));
                                                   }
                                                   if (then) then();
                                               });
}

void AgentModel::refresh() {
    refreshSpace([this] {
        loadDailySummary();
        loadSpaceWeekAgo();
    });
}

void AgentModel::hourlyWork(std::function<void()> then) {
    openHistory();
    refreshSpace([this, then = std::move(then)]() mutable {
        auto rest = [this, then = std::move(then)]() mutable {
            loadSpaceWeekAgo();
            auto finish = [this, then = std::move(then)]() mutable { refreshWaitingUpdate(std::move(then)); };
            if (isMeasurementDue()) {
                measureLocations(std::move(finish));
            } else {
                finish();
            }
        };
        // A reading is recorded once: a pass that found no newer one records nothing.
        if (!space_ || !store_ || (lastRecorded_ && space_->date <= *lastRecorded_)) {
            rest();
            return;
        }
        const auto sample = *space_;
        lastRecorded_ = sample.date;
        auto store = store_;
        const auto places = places_;
        inBackground<bool>(
            [store, sample, places] {
                auto added = store->addSample(sample);
                if (!added) logger(places).error("Couldn't record free space: {}", added.error().description());
                return true;
            },
            [this, sample, rest = std::move(rest)](bool) mutable {
                checkLowSpace(sample);
                rest();
            });
    });
}

void AgentModel::loadDailySummary() {
    if (ownDefaults_) {
        ownDefaults_->reload();
        if (auto data = ownDefaults_->dataValue(defaultsKey("dailySummary"))) {
            if (auto summary = support::json::decode<history::DailySummary>(*data)) {
                assign(daily_, std::optional<history::DailySummary>(std::move(summary).value()));
                return;
            }
        }
    }
    if (!store_) return;
    auto latest = store_->latestSizeRecordDate(change_tracking::SizeRecord::Source::locations, places_.context.root());
    if (!latest || !*latest) return;
    assign(daily_, std::optional<history::DailySummary>(history::DailySummary{**latest, std::nullopt, {}, {}}));
}

void AgentModel::loadSpaceWeekAgo() {
    if (!store_) return;
    const auto from = now().adding(-weekAgo);
    auto samples = store_->samples(from, from.adding(weekAgoWindow));
    if (!samples) {
        assign(spaceWeekAgo_, std::optional<history::SpaceSample>());
        return;
    }
    std::optional<history::SpaceSample> found;
    const auto uuid = space_ ? space_->volumeUUID : std::nullopt;
    for (const auto& sample : *samples) {
        if (!uuid || sample.volumeUUID == uuid) {
            found = sample;
            break;
        }
    }
    assign(spaceWeekAgo_, found);
}

bool AgentModel::isMeasurementDue() const {
    if (!daily_) return true;
    const double age = now().secondsSince(daily_->measuredAt);
    // A summary dated ahead of now (the clock was set back) does not hold measuring back.
    return age >= measurementInterval || age < 0;
}

support::Date AgentModel::nextHourlyPass() const {
    if (!startedAt_) return now().adding(hourlyPeriod);
    // The first pass a minute after the start, then one every hour from the start.
    const double elapsed = support::secondsOf(environment_.clock->steadyNow() - *startedAt_);
    const double next =
        elapsed < firstHourlyWait ? firstHourlyWait : (std::floor(elapsed / hourlyPeriod) + 1) * hourlyPeriod;
    return now().adding(next - elapsed);
}

void AgentModel::measureLocations(std::function<void()> then) {
    if (!store_ || isMeasuring_ || !environment_.measure) {
        if (then) then();
        return;
    }
    assign(isMeasuring_, true);
    assign(measurementRetry_, std::optional<support::Date>());
    auto future = environment_.measure(places_, space_);
    QPointer<AgentModel> guard(this);
    std::weak_ptr<bool> alive = alive_;
    future.then(*environment_.main, [guard, alive, then = std::move(then)](const MeasurementResult& result) mutable {
        auto living = alive.lock();
        if (!guard || !living || !*living) return;
        guard->takeMeasurement(result, std::move(then));
    });
}

void AgentModel::takeMeasurement(const MeasurementResult& result, std::function<void()> then) {
    if (!result) {
        logger(places_).error("Couldn't measure: {}", result.error().description());
        // A measurement that could not be started is tried again on the next pass: the panel says
        // when. (One that ran and failed is in the log.)
        using Kind = AgentMeasurement::Failure::Kind;
        if (result.error().kind == Kind::launchFailed || result.error().kind == Kind::notLoadable)
            assign(measurementRetry_, std::optional<support::Date>(nextHourlyPass()));
    } else {
        assign(daily_, std::optional<history::DailySummary>(*result));
        if (ownDefaults_) {
            auto bytes = support::json::encode(*result);
            if (bytes) {
                (void)ownDefaults_->setData(defaultsKey("dailySummary"), std::move(bytes).value());
            } else {
                (void)ownDefaults_->remove(defaultsKey("dailySummary"));
            }
        }
        logger(places_).info("Measured the catalog's locations");
        alertGrowth(*result, [this, then = std::move(then)] {
            assign(isMeasuring_, false);
            if (then) then();
        });
        return;
    }
    assign(isMeasuring_, false);
    if (then) then();
}

AgentModel::Since AgentModel::sincePhrase(support::Date earlier, support::Date now) {
    const double age = now.secondsSince(earlier);
    if (age < 129'600) return {Since::Kind::yesterday, {}};
    const auto date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(earlier.unixTime() * 1000));
    QLocale locale;
    if (age < 518'400) return {Since::Kind::weekday, locale.toString(date, "dddd").toStdString()};
    return {Since::Kind::day, locale.toString(date, "d MMM").toStdString()};
}

std::string AgentModel::sinceLabel(const Since& since) {
    if (since.kind == Since::Kind::yesterday) return support::trText("Agent", "Since Yesterday");
    return support::trFormat("Agent", "Since {0}")(since.text);
}

}  // namespace agent

#include "moc_AgentModel.cpp"
