// Load sampling: which mode the model samples in (the panel on screen wins over the setting), the
// one sampling task of that mode and each reading taken into `load`.

#include <atomic>

#include "agent/core/AgentModel.h"

namespace agent {

using system_monitor::SystemSample;
using system_monitor::SystemSampler;

namespace {

/// The machine's sampler. The panel names the busiest process by its processor share alone, so the
/// processes' own memory is not read.
class SystemLoadSampler final : public LoadSampler {
public:
    // environment() is static because it is called while sampler_ is still being built, when no
    // member may be used.
    SystemLoadSampler() : sampler_(environment()) {}
    support::Future<SystemSample> sample(SystemSampler::Parts parts) override { return sampler_.sample(parts); }

private:
    static SystemSampler::Environment environment() {
        SystemSampler::Environment environment;
        environment.processReader.readsMemory = false;
        return environment;
    }
    SystemSampler sampler_;
};

}  // namespace

std::shared_ptr<LoadSampler> makeSystemLoadSampler() {
    return std::make_shared<SystemLoadSampler>();
}

/// One run of the sampling: cancelled once, never started again.
struct AgentModel::LoadTask {
    std::shared_ptr<LoadSampler> sampler;
    SystemSampler::Parts parts;
    double interval = 0;
    // True until the first reading is applied; it picks the short-lived first interval over the
    // mode's regular one.
    bool first = true;
    // Set by cancelLoadTask and tested wherever a pass could go on, since a reading already under
    // way can't be called back.
    std::atomic<bool> cancelled{false};
    // Kept in the task, so the pending wait belongs to this run and not to the model.
    support::ScopedTimer wait;
};

// To be called after the panel opens or closes or the setting changes. If the mode stays the same
// the running task is left alone, so repeated calls don't restart the sampling.
void AgentModel::updateLoadSampling() {
    const LoadSampling wanted = isPanelOpen           ? LoadSampling::window
                                : settings_.showsLoad ? LoadSampling::menuBar
                                                      : LoadSampling::off;
    if (wanted == loadSampling_) return;
    loadSampling_ = wanted;
    cancelLoadTask();
    if (wanted == LoadSampling::off) return;
    // Menu bar readings don't include processes, so a busiest process still held here dates from
    // an earlier time the panel was open. It is cleared so that the reopened panel doesn't name it
    // as current; processor and memory stay.
    if (wanted == LoadSampling::window && load_ && load_->busiest) {
        AgentLoad cleared = *load_;
        cleared.busiest.reset();
        assign(load_, std::optional<AgentLoad>(std::move(cleared)));
    }
    // Made at first need and kept through changes of mode and through "off"; the environment's
    // maker, if set, takes the place of the real sampler.
    if (!sampler_) sampler_ = environment_.makeLoadSampler ? environment_.makeLoadSampler() : makeSystemLoadSampler();

    auto task = std::make_shared<LoadTask>();
    task->sampler = sampler_;
    task->parts = wanted == LoadSampling::window
                      ? SystemSampler::Parts::of({SystemSampler::Parts::cpu(), SystemSampler::Parts::memory(),
                                                  SystemSampler::Parts::processes()})
                      : SystemSampler::Parts::of({SystemSampler::Parts::cpu(), SystemSampler::Parts::memory()});
    task->interval = wanted == LoadSampling::window ? loadWindowInterval : loadMenuBarInterval;
    loadTask_ = task;
    runLoadPass(task);
}

// Raises the flag before letting go of the task: a callback may hold the task for a moment longer
// and must see that it is over.
void AgentModel::cancelLoadTask() {
    if (loadTask_) loadTask_->cancelled = true;
    loadTask_.reset();
}

// Takes one reading and, once it has been applied, schedules the next. Passes of one task
// therefore don't overlap, however slow a reading is.
void AgentModel::runLoadPass(const std::shared_ptr<LoadTask>& task) {
    if (task->cancelled) return;
    QPointer<AgentModel> guard(this);
    std::weak_ptr<bool> alive = alive_;
    // The callbacks hold the task weakly. It owns the timer whose callback leads back to it, so a
    // strong reference there would keep a cancelled task alive.
    std::weak_ptr<LoadTask> weak = task;
    auto main = environment_.main;
    task->sampler->sample(task->parts).then([guard, alive, weak, main](const SystemSample& sample) {
        // The reading may arrive on another thread, so it is copied and posted to the main loop
        // before the model is touched.
        main->post([guard, alive, weak, sample] {
            auto living = alive.lock();
            auto running = weak.lock();
            // A sample that arrives after its task was cancelled is dropped.
            if (!guard || !living || !*living || !running || running->cancelled) return;
            guard->applySample(sample);
            // The first reading is followed by loadFirstInterval, the second and later ones by the
            // interval of the mode.
            const double wait = running->first ? loadFirstInterval : running->interval;
            running->first = false;
            std::weak_ptr<LoadTask> again = running;
            running->wait = guard->environment_.clock->after(support::durationFromSeconds(wait),
                                                             guard->environment_.main, [guard, again] {
                                                                 auto next = again.lock();
                                                                 if (guard && next && !next->cancelled)
                                                                     guard->runLoadPass(next);
                                                             });
        });
    });
}

// Parts absent from the sample keep their last value, so one failed reading doesn't blank the
// display. The new load is built whole and assigned once.
void AgentModel::applySample(const SystemSample& sample) {
    AgentLoad next;
    next.cpu = sample.cpu ? sample.cpu : (load_ ? load_->cpu : std::nullopt);
    next.memory = sample.memory ? sample.memory : (load_ ? load_->memory : std::nullopt);
    if (!sample.processes) {
        if (load_) next.busiest = load_->busiest;
    } else {
        // Takes the first process with a share above zero, relying on the sampler's order for it
        // to be the busiest. With shares of none, 0 and 12 the third is taken; if none is above
        // zero, busiest stays empty, since the processes were read and the old name no longer
        // holds.
        for (const auto& process : *sample.processes) {
            if (process.cpu && *process.cpu > 0) {
                next.busiest = process;
                break;
            }
        }
    }
    assign(load_, std::optional<AgentLoad>(std::move(next)));
}

}  // namespace agent
