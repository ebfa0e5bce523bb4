/*
 * Samples the computer on a repeating loop and turns the readings into what a monitor page shows:
 * meter texts, a short history, network totals and a searched, sorted list of rows. run() starts a
 * loop, takeSample() asks the sampler and posts the result to the main executor, apply() stores it
 * and emits the signals, and the next sample is then timed. The rows are built lazily: rows()
 * fills a cache that a new search, sort order or process list clears. A loop number and a liveness
 * token, both checked on the main executor, keep late callbacks from continuing a stopped loop or
 * touching a destroyed model.
 */
#include "app/monitor/SystemMonitorModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "app/core/MapTools.h"
#include "app/core/NameSearch.h"
#include "platform/services/BootClock.h"
#include "support/NumberFormat.h"
#include "support/Text.h"
#include "support/Translation.h"
#include "support/Unicode.h"
#include "system-monitor/ProcessCatalog.h"

namespace app {

using system_monitor::ProcessUsage;
using system_monitor::SystemSample;
using system_monitor::SystemSampler;

// MARK: Samplers

ScriptedSampler::ScriptedSampler(system_monitor::CPUInfo info, std::vector<SystemSample> samples,
                                 std::shared_ptr<support::Clock> clock)
    : info_(std::move(info)), samples_(std::move(samples)), clock_(std::move(clock)) {}

// Malformed text and a missing or mistyped field both come back as a Failure: parse() reports its
// error by value, while field() throws a DecodeError that is converted here, so callers have one
// error path.
support::Result<std::shared_ptr<ScriptedSampler>, support::json::Failure> ScriptedSampler::decode(
    std::string_view text, std::shared_ptr<support::Clock> clock) {
    auto parsed = support::json::parse(text);
    if (!parsed) return support::unexpected(parsed.error());
    try {
        auto info = support::json::field<system_monitor::CPUInfo>(*parsed, "info");
        auto samples = support::json::field<std::vector<SystemSample>>(*parsed, "samples");
        return std::make_shared<ScriptedSampler>(std::move(info), std::move(samples), std::move(clock));
    } catch (const support::json::DecodeError& error) {
        return support::unexpected(support::json::Failure{error.what()});
    }
}

// Plays the samples in order, then repeats the last one: with three samples, five calls give the
// indexes 0, 1, 2, 2, 2. The stored date is replaced by the current time, so time differences
// between samples follow the clock and not the script.
support::Future<SystemSample> ScriptedSampler::sample(SystemSampler::Parts parts) {
    SystemSample sample;
    {
        std::lock_guard lock(mutex_);
        // The empty check must come first, because size() - 1 would wrap around for an empty list;
        // the result is then a sample that carries only a date.
        if (!samples_.empty()) sample = samples_[std::min(next_, samples_.size() - 1)];
        ++next_;
    }
    sample.date = clock_ ? clock_->now() : support::SystemClock::shared().now();
    // Parts that were not asked for are removed even when the script has them, so a caller sees
    // only the readings it requested.
    if (!parts.contains(SystemSampler::Parts::cpu())) sample.cpu.reset();
    if (!parts.contains(SystemSampler::Parts::memory())) sample.memory.reset();
    if (!parts.contains(SystemSampler::Parts::network())) {
        sample.network.reset();
        sample.interface.reset();
    }
    if (!parts.contains(SystemSampler::Parts::power())) sample.power.reset();
    if (!parts.contains(SystemSampler::Parts::processes())) sample.processes.reset();
    return support::makeReadyFuture(std::move(sample));
}

// Starts the script again from its first sample; the lock is shared with sample(), which may be
// running on another thread.
support::Future<void> ScriptedSampler::reset() {
    std::lock_guard lock(mutex_);
    next_ = 0;
    return support::makeReadyFuture();
}

// MARK: Rows and their sort

ProcessRow ProcessRow::of(const ProcessUsage& usage) {
    // The title comes from the family if there is one, then from the kernel's translated name, and
    // only then from the process's own name. That name is arbitrary bytes, so it is repaired to
    // valid UTF-8 for display.
    ProcessRow row;
    row.id = usage.id;
    if (usage.family) {
        row.title = std::string(system_monitor::ProcessFamilies::title(*usage.family));
        row.explanation = std::string(system_monitor::ProcessFamilies::explanation(*usage.family));
    } else if (usage.id == ProcessUsage::kernelId) {
        // The kernel's row is named by the sampler, in English as its samples keep it.
        row.title = support::translated("SystemMonitor", ProcessUsage::kernelName);
    } else {
        row.title = support::repairedUTF8(usage.name);
    }
    row.family = usage.family;
    row.kind = usage.kind;
    // Both paths are copied without the UTF-8 repair, since reveal() hands them to the file
    // system, where changed bytes would name another file.
    row.bundlePath = usage.bundlePath;
    row.path = usage.path;
    row.processNames.reserve(usage.processNames.size());
    for (const auto& name : usage.processNames) row.processNames.push_back(support::repairedUTF8(name));
    row.processCount = usage.processCount;
    row.cpu = usage.cpu;
    row.memory = usage.memory;
    return row;
}

// An unknown or NaN load becomes -1, below an idle process at 0, so such rows come last in a
// descending sort. A raw NaN compares false with everything and would break the ordering that
// std::stable_sort requires.
double ProcessRow::cpuSortKey() const {
    if (!cpu || std::isnan(*cpu)) return -1;
    return *cpu;
}

std::string ProcessRow::kindTitle() const {
    switch (kind) {
        case ProcessUsage::Kind::app:
            return support::trText("Monitor", "App");
        case ProcessUsage::Kind::system:
            return support::trText("Monitor", "System");
        case ProcessUsage::Kind::other:
            break;
    }
    return support::trText("Monitor", "Other");
}

namespace {

// Gives -1, 0 or 1 using only operator<, so the result can be negated for a descending sort.
template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// A negative result puts a before b. With a at 30 and b at 10 percent CPU the plain order is 1;
// descending turns it into -1, so the busier row comes first. Titles and kinds are compared as
// displayed text, so their order follows the translation.
int ProcessSort::compare(const ProcessRow& a, const ProcessRow& b) const {
    int order = 0;
    switch (key) {
        case Key::title:
            order = support::compareForDisplay(a.title, b.title);
            break;
        case Key::cpu:
            order = threeWay(a.cpuSortKey(), b.cpuSortKey());
            break;
        case Key::memory:
            order = threeWay(a.memory, b.memory);
            break;
        case Key::processCount:
            order = threeWay(a.processCount, b.processCount);
            break;
        case Key::kind:
            order = support::compareForDisplay(a.kindTitle(), b.kindTitle());
            break;
    }
    return descending ? -order : order;
}

// MARK: Environment

SystemMonitorEnvironment SystemMonitorEnvironment::standard(std::shared_ptr<support::Executor> mainExecutor,
                                                            std::function<void(const std::string&)> reveal) {
    SystemMonitorEnvironment environment;
    environment.sampler = std::make_shared<LiveSampler>();
    environment.mainExecutor = std::move(mainExecutor);
    // The clock is a shared object this pointer must not delete, hence the empty deleter.
    environment.clock = std::shared_ptr<support::Clock>(&platform::BootClock::shared(), [](support::Clock*) {});
    environment.revealInFileManager = std::move(reveal);
    environment.findProcessMonitor = [] { return platform::findProcessMonitor(platform::xdgDataFolders()); };
    environment.launch = [](const platform::DesktopApp& app) { return platform::launchDetached(app); };
    environment.loadAverages = [] { return system_monitor::CPUReader::loadAverages("/"); };
    return environment;
}

// MARK: The model

const std::vector<SystemMonitorModel::Meter>& SystemMonitorModel::meters() {
    static const std::vector<Meter> all = {Meter::cpu, Meter::memory, Meter::network, Meter::power};
    return all;
}

std::string_view SystemMonitorModel::rawValue(Meter meter) {
    switch (meter) {
        case Meter::memory:
            return "memory";
        case Meter::network:
            return "network";
        case Meter::power:
            return "power";
        case Meter::cpu:
            break;
    }
    return "cpu";
}

std::string SystemMonitorModel::title(Meter meter) {
    switch (meter) {
        case Meter::memory:
            return support::trText("Monitor", "Memory");
        case Meter::network:
            return support::trText("Monitor", "Network");
        case Meter::power:
            return support::trText("Monitor", "Power");
        case Meter::cpu:
            break;
    }
    return support::trText("Monitor", "CPU");
}

// The second key settles ties in the first. Every meter but memory sorts by CPU, so network and
// power share the CPU meter's order.
std::vector<ProcessSort> SystemMonitorModel::defaultSortOrder(Meter meter) {
    using Key = ProcessSort::Key;
    if (meter == Meter::memory) return {{Key::memory, true}, {Key::cpu, true}};
    return {{Key::cpu, true}, {Key::memory, true}};
}

SystemMonitorModel::SystemMonitorModel(SystemMonitorEnvironment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      sortOrder_(defaultSortOrder(Meter::cpu)),
      alive_(std::make_shared<bool>(true)) {
    // run() and takeSample() use the clock without a null check, so a default is filled in here,
    // again with a deleter that leaves the shared instance alone.
    if (!environment_.clock) {
        environment_.clock = std::shared_ptr<support::Clock>(&support::SystemClock::shared(), [](support::Clock*) {});
    }
    if (!environment_.mainExecutor) environment_.mainExecutor = std::make_shared<support::ManualExecutor>();
    if (environment_.sampler) info_ = environment_.sampler->info();
}

// stop() cancels the timer, but a sample may still be on its way from the sampler. Dropping the
// only strong reference to the token makes its closure return before it uses this.
SystemMonitorModel::~SystemMonitorModel() {
    stop();
    alive_.reset();
}

// Replaces a sort order the user chose with the new meter's default. meterChanged goes out first,
// so its listeners still see the old order; sortOrderChanged follows only if the order differs.
void SystemMonitorModel::setMeter(Meter value) {
    if (value == meter_) return;
    meter_ = value;
    Q_EMIT meterChanged();
    setSortOrder(defaultSortOrder(value));
}

void SystemMonitorModel::setSearch(std::string value) {
    if (value == search_) return;
    search_ = std::move(value);
    // The cache is cleared before the signal, so a listener that calls rows() gets the new result.
    rows_.reset();
    Q_EMIT searchChanged();
}

void SystemMonitorModel::setSortOrder(std::vector<ProcessSort> value) {
    if (value == sortOrder_) return;
    sortOrder_ = std::move(value);
    rows_.reset();
    Q_EMIT sortOrderChanged();
}

// The id is not checked against the rows, so the selection may name a row that the search hides or
// that has since gone.
void SystemMonitorModel::setSelection(std::optional<std::string> value) {
    if (value == selection_) return;
    selection_ = std::move(value);
    Q_EMIT selectionChanged();
}

// Calling this while a loop runs replaces that loop, because stop() comes first. Without a sampler
// it does nothing more.
void SystemMonitorModel::run() {
    stop();
    auto sampler = environment_.sampler;
    if (!sampler) return;
    // The pause rule, on the main thread: after more than 10 seconds without a point the history and
    // the totals start again, and the sampler forgets its baselines before the first new sample.
    bool resets = false;
    // A pause of exactly 10 seconds still continues the history; 10.5 starts it again.
    if (!history_.empty() && environment_.clock->now().secondsSince(history_.back().date) > 10) {
        history_.clear();
        const bool hadTotals = transferred_ != Transferred{};
        transferred_ = {};
        resets = true;
        Q_EMIT historyChanged();
        if (hadTotals) Q_EMIT transferredChanged();
    }
    running_ = true;
    // Each loop has its own number. A callback holding an older one ends its chain, so stopping
    // and restarting quickly cannot leave two loops running.
    const std::uint64_t loop = ++loop_;
    // The very first sample is followed by another after one second; once a sample exists, the
    // pace is two seconds.
    const double firstWait = sample_ ? 2 : 1;
    if (!resets) {
        takeSample(loop, firstWait);
        return;
    }
    // Held weakly: a closure the main executor keeps must not keep the executor.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<support::Executor> main = environment_.mainExecutor;
    sampler->reset().then([=, this] {
        if (auto executor = main.lock())
            executor->post([=, this] {
                // takeSample() checks the loop number itself, so a stop() during the reset
                // prevents the sample.
                if (!alive.expired()) takeSample(loop, firstWait);
            });
    });
}

void SystemMonitorModel::takeSample(std::uint64_t loop, double nextWait) {
    if (!running_ || loop != loop_) return;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<support::Executor> main = environment_.mainExecutor;  // weakly, as in run()
    // The sampler reads on its own queue; the sample is applied on the main thread even when the
    // loop has stopped meanwhile, and the next one is taken a wait after that, on the clock.
    environment_.sampler->sample(SystemSampler::Parts::all()).then([=, this](const SystemSample& sample) {
        auto executor = main.lock();
        if (!executor) return;
        executor->post([=, this] {
            if (alive.expired()) return;
            apply(sample);
            // Checked again because apply() emits signals, and a slot may have called stop() or
            // run() in the meantime.
            if (!running_ || loop != loop_) return;
            // The wait starts once the sample has been applied, so a slow reading stretches the
            // interval and two samples of one loop never overlap.
            nextSample_ = environment_.clock->after(support::durationFromSeconds(nextWait), main, [this, alive, loop] {
                if (!alive.expired()) takeSample(loop, 2);
            });
        });
    });
}

void SystemMonitorModel::stop() {
    running_ = false;
    // Advancing the number, and not just clearing the flag, keeps old callbacks out even after a
    // later run() sets the flag again.
    ++loop_;
    nextSample_.cancel();
}

void SystemMonitorModel::apply(SystemSample sample) {
    sample_ = std::move(sample);
    const SystemSample& s = *sample_;

    bool processesChange = false;
    // A sample without processes keeps the previous list, and an identical list keeps the cached
    // rows.
    if (s.processes && *s.processes != processes_) {
        processes_ = *s.processes;
        rows_.reset();
        processesChange = true;
    }

    bool totalsChange = false;
    // Must run before the new point is added, because it measures the time since the last one. A
    // rate of 1000 bytes per second over 2 seconds adds 2000; the first sample of a history has no
    // interval and adds nothing.
    if (s.network && !history_.empty()) {
        const double seconds = s.date.secondsSince(history_.back().date);
        // A product that is not a finite, non-negative count (a broken rate or date) adds nothing,
        // so that one bad reading does not spoil the totals until the history starts again.
        const auto add = [&](double& total, double rate) {
            const double bytes = rate * seconds;
            if (std::isfinite(bytes) && bytes > 0) {
                total += bytes;
                totalsChange = true;
            }
        };
        add(transferred_.received, s.network->received);
        add(transferred_.sent, s.network->sent);
    }

    Point point;
    point.date = s.date;
    if (s.cpu) {
        point.cpuUser = s.cpu->user;
        point.cpuSystem = s.cpu->system;
    }
    if (s.memory) point.memoryUsed = s.memory->usedFraction();
    if (s.network) {
        point.received = s.network->received;
        point.sent = s.network->sent;
    }
    if (s.power) {
        point.watts = s.power->systemWatts;
        if (s.power->battery) point.battery = s.power->battery->level;
    }
    history_.push_back(point);
    // Keeps the last 180 seconds, the boundary included: a sample at 182 drops the point at 0 and
    // keeps the one at 2. The point just added always qualifies, so the history is never empty
    // afterwards.
    const support::Date cutOff = s.date.adding(-180);
    const auto first = std::find_if(history_.begin(), history_.end(), [&](const Point& p) { return p.date >= cutOff; });
    history_.erase(history_.begin(), first);

    // The signals wait until all state is updated, so a slot may read any part of the model and
    // find it consistent.
    Q_EMIT sampleChanged();
    if (processesChange) Q_EMIT processesChanged();
    if (totalsChange) Q_EMIT transferredChanged();
    Q_EMIT historyChanged();
}

std::string SystemMonitorModel::summaryLine() const {
    std::vector<std::string> parts;
    if (info_.name && !info_.name->empty()) parts.push_back(support::repairedUTF8(*info_.name));
    parts.push_back(support::trFormat("Monitor", "{0, plural, one {# core} other {# cores}}")(info_.logicalCores));
    if (sample_ && sample_->memory) parts.push_back(system_monitor::LoadCopy::bytes(sample_->memory->physical));
    std::string line;
    // The separator goes in only once the line has text, so a missing processor name leaves no
    // leading dot.
    for (const auto& part : parts) line += (line.empty() ? "" : " \u00B7 ") + part;
    return line;
}

system_monitor::LoadCopy::Status SystemMonitorModel::status(Meter meter) const {
    namespace LoadCopy = system_monitor::LoadCopy;
    switch (meter) {
        case Meter::memory:
            return LoadCopy::memory(sample_ ? sample_->memory : std::nullopt);
        case Meter::network:
            return LoadCopy::network(sample_ ? sample_->network : std::nullopt,
                                     sample_ ? sample_->interface : std::nullopt);
        case Meter::power:
            return LoadCopy::power(sample_ ? sample_->power : std::nullopt);
        case Meter::cpu:
            break;
    }
    // The process passed along is the first in the sampler's order, whatever the table's sort or
    // search; null stands for no processes.
    return LoadCopy::cpu(sample_ ? sample_->cpu : std::nullopt, processes_.empty() ? nullptr : &processes_.front());
}

namespace {

/// The search text without spaces and tabs at either end.
std::string_view trimmedSearch(std::string_view text) {
    return support::trimmed(text, " \t");
}

}  // namespace

// The returned reference points into the cache, so it holds only until the search, the sort order
// or the process list changes.
const std::vector<ProcessRow>& SystemMonitorModel::rows() const {
    if (rows_) return *rows_;
    std::vector<ProcessRow> rows;
    rows.reserve(processes_.size());
    const std::string_view query = trimmedSearch(search_);
    if (query.empty()) {
        for (const auto& usage : processes_) rows.push_back(ProcessRow::of(usage));
    } else {
        auto matches = localizedMatcher(query);
        // A family's title and explanation are the same on each of its rows: tested once.
        std::array<std::optional<bool>, 64> familyMatches;
        for (const auto& usage : processes_) {
            bool kept = false;
            if (usage.family) {
                auto& known = familyMatches[static_cast<std::size_t>(*usage.family) % familyMatches.size()];
                if (!known) {
                    known = matches(system_monitor::ProcessFamilies::title(*usage.family)) ||
                            matches(system_monitor::ProcessFamilies::explanation(*usage.family));
                }
                kept = *known;
            } else {
                kept = matches(usage.name);  // bytes that are not UTF-8 are tested as their repair
            }
            if (!kept) {
                // A row is also kept when just one of its processes matches, so a search for a
                // helper process finds the row that contains it.
                kept = std::any_of(usage.processNames.begin(), usage.processNames.end(),
                                   [&](const std::string& name) { return matches(name); });
            }
            if (kept) rows.push_back(ProcessRow::of(usage));
        }
    }
    const auto order = sortOrder_;
    // The first comparator that tells two rows apart decides. Rows equal under all of them keep
    // the sampler's order, so they do not swap places at each rebuild.
    std::stable_sort(rows.begin(), rows.end(), [&order](const ProcessRow& a, const ProcessRow& b) {
        for (const auto& comparator : order) {
            const int c = comparator.compare(a, b);
            if (c != 0) return c < 0;
        }
        return false;
    });
    rows_ = std::move(rows);
    return *rows_;
}

std::optional<std::vector<double>> SystemMonitorModel::loadAverages() const {
    if (!environment_.loadAverages) return std::nullopt;
    return environment_.loadAverages();
}

// The bundle is preferred to the executable. A path that does not start with a slash names no
// definite file, so such a row reveals nothing.
void SystemMonitorModel::reveal(const ProcessRow& row) {
    std::optional<std::string> path = row.bundlePath;
    if (!path && !row.path.empty() && row.path.front() == '/') path = row.path;
    if (!path || !environment_.revealInFileManager) return;
    std::error_code error;
    // The error_code overload does not throw: a file that has vanished simply counts as not a
    // folder.
    const bool isFolder = std::filesystem::is_directory(*path, error);
    environment_.revealInFileManager(fileURL(*path, isFolder));
}

// The optional is nested: an empty outer one means not looked up yet, an empty inner one means
// nothing was found. Both outcomes are remembered, so the search runs once per model.
const std::optional<platform::DesktopApp>& SystemMonitorModel::processMonitor() const {
    if (!processMonitor_) {
        processMonitor_.emplace(environment_.findProcessMonitor ? environment_.findProcessMonitor() : std::nullopt);
    }
    return *processMonitor_;
}

// False means that no monitor was found, that no launcher is set or that the launch itself failed.
bool SystemMonitorModel::openProcessMonitor() const {
    const auto& monitor = processMonitor();
    if (!monitor || !environment_.launch) return false;
    return environment_.launch(*monitor);
}

}  // namespace app

#include "moc_SystemMonitorModel.cpp"
