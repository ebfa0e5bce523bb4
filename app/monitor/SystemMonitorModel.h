#pragma once
// The state behind the System Monitor page: the selected meter, the latest reading of the system, a
// rolling three-minute history for the charts, the process list with the table's search, sort and
// selection, and the network traffic since the history last started. It owns the sampler for the
// life of the application and samples only while the page runs its loop (`run` … `stop`).
//
// The loop: the model asks the sampler (which reads on its own queue) for a sample of everything,
// the sample is applied on the main executor (so observers see a whole sample at once), then a
// timer of the environment's clock takes the next one 1 second after the first sample the model
// ever takes and 2 seconds after every other (continuous: the clock counts the time the machine
// sleeps). A loop that starts more than 10 seconds after the newest point starts the history and
// the totals again and resets the sampler first. Stopping cancels the timer; a sample already asked
// for is still applied.
//
// Observation follows the application model's: a setter notifies only when the value changes.
// Everything here runs on the main thread; only the sampler reads elsewhere.
//
//     SystemMonitorModel monitor(SystemMonitorEnvironment::standard(mainExecutor, reveal));
//     monitor.run();    // the page appears
//     monitor.rows();   // the table's rows, filtered and sorted
//     monitor.stop();   // the page disappears

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/ProcessMonitorApp.h"
#include "support/Clock.h"
#include "support/Date.h"
#include "support/Executor.h"
#include "support/Future.h"
#include "support/Json.h"
#include "support/Result.h"
#include "system-monitor/LoadCopy.h"
#include "system-monitor/SystemSampler.h"

namespace app {

/// Where the monitor's samples come from: the system's sampler, or a script of samples.
class MonitorSampler {
public:
    virtual ~MonitorSampler() = default;
    /// The processor's facts.
    virtual system_monitor::CPUInfo info() const = 0;
    /// One sample of the asked parts; thread-safe.
    virtual support::Future<system_monitor::SystemSample> sample(system_monitor::SystemSampler::Parts parts) = 0;
    /// Drops the previous readings, so that the next sample starts afresh; thread-safe.
    virtual support::Future<void> reset() = 0;
};

/// This machine's sampler.
class LiveSampler final : public MonitorSampler {
public:
    LiveSampler() = default;
    explicit LiveSampler(system_monitor::SystemSampler::Environment environment) : sampler_(std::move(environment)) {}
    system_monitor::CPUInfo info() const override { return sampler_.info(); }
    support::Future<system_monitor::SystemSample> sample(system_monitor::SystemSampler::Parts parts) override {
        return sampler_.sample(parts);
    }
    support::Future<void> reset() override { return sampler_.reset(); }

private:
    system_monitor::SystemSampler sampler_;
};

/// Replays samples in order, each dated by the clock when it is asked for; the last one repeats
/// once the script runs out. A reset starts the script again. For pictures and widget tests.
class ScriptedSampler final : public MonitorSampler {
public:
    ScriptedSampler(system_monitor::CPUInfo info, std::vector<system_monitor::SystemSample> samples,
                    std::shared_ptr<support::Clock> clock);
    /// A script recorded as JSON: {"info": <CPUInfo>, "samples": [<SystemSample>, ...]}.
    static support::Result<std::shared_ptr<ScriptedSampler>, support::json::Failure> decode(
        std::string_view text, std::shared_ptr<support::Clock> clock);
    system_monitor::CPUInfo info() const override { return info_; }
    support::Future<system_monitor::SystemSample> sample(system_monitor::SystemSampler::Parts parts) override;
    support::Future<void> reset() override;

private:
    system_monitor::CPUInfo info_;
    std::vector<system_monitor::SystemSample> samples_;
    std::shared_ptr<support::Clock> clock_;
    std::mutex mutex_;
    std::size_t next_ = 0;
};

/// One row of the process table, from one entry of the sampler's process list.
struct ProcessRow {
    std::string id;
    /// The family's catalog title, else the process's name (repaired where it is not UTF-8).
    std::string title;
    /// The family's catalog sentence; none without a family.
    std::optional<std::string> explanation;
    std::optional<system_monitor::ProcessFamily> family;
    system_monitor::ProcessUsage::Kind kind = system_monitor::ProcessUsage::Kind::other;
    std::optional<std::string> bundlePath;
    std::string path;
    std::vector<std::string> processNames;
    std::int64_t processCount = 0;
    std::optional<double> cpu;
    std::uint64_t memory = 0;

    static ProcessRow of(const system_monitor::ProcessUsage& usage);

    /// `cpu`, or -1 without a reading (or with one that is not a number), so that in a descending
    /// sort such rows come after rows at 0%.
    double cpuSortKey() const;
    /// "App", "System" or "Other".
    std::string kindTitle() const;

    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

/// One comparator of the process table's sort: a column's value and a direction.
struct ProcessSort {
    enum class Key { title, cpu, memory, processCount, kind };
    Key key = Key::cpu;
    bool descending = true;

    /// Negative, zero or positive as `a` sorts before, with or after `b` by this comparator.
    int compare(const ProcessRow& a, const ProcessRow& b) const;

    friend bool operator==(const ProcessSort&, const ProcessSort&) = default;
};

/// What the monitor takes from its surroundings.
struct SystemMonitorEnvironment {
    std::shared_ptr<MonitorSampler> sampler;
    /// Where samples are applied: the main thread (a ManualExecutor in tests).
    std::shared_ptr<support::Executor> mainExecutor;
    /// The loop's waits and the pause rule's wall time (the boot-time clock in the program).
    std::shared_ptr<support::Clock> clock;
    /// Shows a file URL selected in the file manager.
    std::function<void(const std::string& fileURL)> revealInFileManager;
    /// The desktop's process monitor, looked up once on first use; none when none is installed.
    std::function<std::optional<platform::DesktopApp>()> findProcessMonitor;
    /// Starts an application detached; false when it could not be started.
    std::function<bool(const platform::DesktopApp&)> launch;
    /// The 1-, 5- and 15-minute load averages, or none.
    std::function<std::optional<std::vector<double>>()> loadAverages;

    /// This machine's: its sampler, the boot-time clock, the XDG data folders' process monitor,
    /// /proc/loadavg; samples are applied on `mainExecutor` and reveals go to `reveal`.
    static SystemMonitorEnvironment standard(std::shared_ptr<support::Executor> mainExecutor,
                                             std::function<void(const std::string&)> reveal);
};

class SystemMonitorModel : public QObject {
    Q_OBJECT

public:
    enum class Meter { cpu, memory, network, power };

    /// One point of the history, from one applied sample.
    struct Point {
        support::Date date;
        std::optional<double> cpuUser;
        std::optional<double> cpuSystem;
        std::optional<double> memoryUsed;
        std::optional<double> received;
        std::optional<double> sent;
        std::optional<double> watts;
        std::optional<double> battery;
        friend bool operator==(const Point&, const Point&) = default;
    };

    /// Bytes received and sent since the history last started.
    struct Transferred {
        double received = 0;
        double sent = 0;
        friend bool operator==(const Transferred&, const Transferred&) = default;
    };

    /// The four meters in the page's order.
    static const std::vector<Meter>& meters();
    /// "cpu", "memory", "network", "power".
    static std::string_view rawValue(Meter meter);
    /// "CPU", "Memory", "Network", "Power".
    static std::string title(Meter meter);
    /// By memory, then processor share, for the memory meter; else by processor share, then
    /// memory; both descending.
    static std::vector<ProcessSort> defaultSortOrder(Meter meter);

    explicit SystemMonitorModel(SystemMonitorEnvironment environment, QObject* parent = nullptr);
    ~SystemMonitorModel() override;
    SystemMonitorModel(const SystemMonitorModel&) = delete;
    SystemMonitorModel& operator=(const SystemMonitorModel&) = delete;

    // Observed state.
    Meter meter() const { return meter_; }
    /// Selecting another meter replaces the sort with that meter's default; the same meter keeps it.
    void setMeter(Meter value);
    const std::string& search() const { return search_; }
    void setSearch(std::string value);
    const std::vector<ProcessSort>& sortOrder() const { return sortOrder_; }
    void setSortOrder(std::vector<ProcessSort> value);
    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> value);
    const std::optional<system_monitor::SystemSample>& sample() const { return sample_; }
    const std::vector<Point>& history() const { return history_; }
    const std::vector<system_monitor::ProcessUsage>& processes() const { return processes_; }
    const Transferred& transferred() const { return transferred_; }
    /// The processor's facts, copied once when the model was made.
    const system_monitor::CPUInfo& info() const { return info_; }

    /// Starts the sampling loop (the page appeared); a loop still running is stopped first.
    void run();
    /// Ends the loop (the page disappeared): no sample is taken after this; one already being read
    /// is still applied.
    void stop();
    bool isRunning() const { return running_; }

    /// Applies one sample: the latest reading, the process list, the totals, a new history point
    /// and the three-minute cut. The loop calls it on the main thread.
    void apply(system_monitor::SystemSample sample);

    /// "<processor> · <n> cores · <memory>", each part only when known.
    std::string summaryLine() const;
    /// The meter's title and detail from the latest sample.
    system_monitor::LoadCopy::Status status(Meter meter) const;
    /// The process rows kept by the search, in the sort's order; cached until a sample, the
    /// search or the sort changes.
    const std::vector<ProcessRow>& rows() const;
    /// The 1-, 5- and 15-minute load averages, or none.
    std::optional<std::vector<double>> loadAverages() const;

    /// Shows the row's bundle, else its path when it is absolute, in the file manager; a row with
    /// neither does nothing.
    void reveal(const ProcessRow& row);
    /// The desktop's process monitor (looked up once); none when none is installed, and then the
    /// controls that open it are left out.
    const std::optional<platform::DesktopApp>& processMonitor() const;
    /// Opens the process monitor; false when there is none or it could not be started.
    bool openProcessMonitor() const;

Q_SIGNALS:
    void meterChanged();
    void searchChanged();
    void sortOrderChanged();
    void selectionChanged();
    void sampleChanged();
    void historyChanged();
    void processesChanged();
    void transferredChanged();

private:
    /// Takes a sample for the loop `loop` (if it still runs) and sets the timer of the next one.
    void takeSample(std::uint64_t loop, double nextWait);

    SystemMonitorEnvironment environment_;
    Meter meter_ = Meter::cpu;
    std::string search_;
    std::vector<ProcessSort> sortOrder_;
    std::optional<std::string> selection_;
    std::optional<system_monitor::SystemSample> sample_;
    std::vector<Point> history_;
    std::vector<system_monitor::ProcessUsage> processes_;
    Transferred transferred_;
    system_monitor::CPUInfo info_;

    mutable std::optional<std::vector<ProcessRow>> rows_;
    mutable std::optional<std::optional<platform::DesktopApp>> processMonitor_;
    // Expires when the model goes, so that a sample posted after that is dropped.
    std::shared_ptr<bool> alive_;
    // The loop: each run counts anew, so that a sample of a stopped loop sets no timer.
    bool running_ = false;
    std::uint64_t loop_ = 0;
    support::ScopedTimer nextSample_;
};

}  // namespace app
