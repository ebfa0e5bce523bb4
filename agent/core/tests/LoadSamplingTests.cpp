// Load sampling on the model's manual clock with a scripted sampler: the mode chosen by the panel
// and the setting, the parts and intervals of each mode, and the readings taken into `load`.
#include <gtest/gtest.h>

#include "agent/core/tests/ModelHarness.h"

namespace agent {
namespace {

using system_monitor::CPULoad;
using system_monitor::MemoryUsage;
using system_monitor::ProcessUsage;
using system_monitor::SystemSample;
using Parts = system_monitor::SystemSampler::Parts;
using Mode = AgentModel::LoadSampling;

/// Records what is asked; each sample waits for the test to answer it.
class ScriptedSampler final : public LoadSampler {
public:
    // Every call adds its own promise, so several samples can be open at once, as happens when
    // sampling is stopped and started again.
    support::Future<SystemSample> sample(Parts parts) override {
        std::lock_guard lock(mutex);
        asked.push_back(parts);
        pending.emplace_back();
        return pending.back().future();
    }
    // Answers the oldest open sample first. The cancellation test relies on this order to tell the
    // old task's reading from the new one's.
    void answer(SystemSample sample) {
        support::Promise<SystemSample> promise;
        {
            std::lock_guard lock(mutex);
            ASSERT_FALSE(pending.empty());
            promise = pending.front();
            pending.erase(pending.begin());
        }
        // Resolved after the lock is released: if this leads straight to another call of `sample`,
        // that call takes the same mutex, which cannot be locked twice by one thread.
        promise.resolve(std::move(sample));
    }
    std::size_t askedCount() {
        std::lock_guard lock(mutex);
        return asked.size();
    }
    std::mutex mutex;
    std::vector<Parts> asked;
    std::vector<support::Promise<SystemSample>> pending;
};

const Parts menuBarParts = Parts::of({Parts::cpu(), Parts::memory()});
// The window also asks for processes, the list from which `busiest` is picked.
const Parts windowParts = Parts::of({Parts::cpu(), Parts::memory(), Parts::processes()});

// No value for `cpu` stands for a process without a reading, which is not the same as 0.
ProcessUsage process(std::string id, std::optional<double> cpu) {
    ProcessUsage usage;
    usage.id = id;
    usage.name = id;
    usage.cpu = cpu;
    return usage;
}

// Puts the scripted sampler into the model harness. `made` counts how often the model asks for a
// sampler, while the sampler handed out is the same one each time.
struct LoadHarness : testing::Harness {
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    int made = 0;

    LoadHarness() {
        // Has to be set before `make()`, so that the model gets this sampler and not another.
        makeLoadSampler = [this] {
            ++made;
            return sampler;
        };
        make();
    }
    // Changes one setting and keeps the rest. Reloading the settings re-evaluates the sampling by
    // itself.
    void setShowsLoad(bool on) {
        history::HistorySettings settings = model->settings();
        settings.showsLoad = on;
        model->reloadSettings(settings);
    }
    void setPanelOpen(bool open) {
        // The flag is a plain member, so setting it does nothing until the sampling is updated.
        model->isPanelOpen = open;
        model->updateLoadSampling();
    }
    /// Answers the pending sample and runs what it posts.
    void answer(SystemSample sample) {
        sampler->answer(std::move(sample));
        // The reading reaches `load` through work posted to the main queue, so it is not there
        // until that has run.
        runAll();
    }
    /// Moves the clock; returns whether the next sample was asked for.
    bool advanceAsks(double seconds, bool expectPost = true) {
        const auto before = sampler->askedCount();
        const int posts = main->posts;
        clock.advance(seconds);
        if (expectPost) {  // only a passed deadline posts
            EXPECT_GT(main->posts, posts);
        }
        runAll();
        return sampler->askedCount() > before;
    }
};

// Leaves the process list unset, so applying this reading does not touch `busiest`.
SystemSample reading(double cpu) {
    SystemSample sample;
    sample.cpu = CPULoad{cpu, cpu, 0, {}};
    sample.memory = MemoryUsage{};
    sample.memory->physical = 16;
    return sample;
}

TEST(LoadSampling, ThePanelWinsOverTheSettingAndEachModeAsksItsParts) {
    struct Case {
        bool showsLoad;
        bool panelOpen;
        Mode mode;
        std::optional<Parts> parts;
    };
    const Case cases[] = {
        {false, false, Mode::off, std::nullopt},
        {true, false, Mode::menuBar, menuBarParts},
        {false, true, Mode::window, windowParts},
        {true, true, Mode::window, windowParts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.showsLoad << " " << c.panelOpen);
        LoadHarness h;
        // The panel flag comes before the setting, so with both on the model goes straight to the
        // window mode. The other way round it would start in the menu bar mode first and ask
        // twice.
        h.model->isPanelOpen = c.panelOpen;
        h.setShowsLoad(c.showsLoad);
        h.model->updateLoadSampling();
        EXPECT_EQ(h.model->loadSampling(), c.mode);
        if (c.parts) {
            ASSERT_EQ(h.sampler->asked.size(), 1u);
            EXPECT_EQ(h.sampler->asked[0], *c.parts);
        } else {
            EXPECT_TRUE(h.sampler->asked.empty());
        }
    }
}

TEST(LoadSampling, FirstIntervalIsOneSecondThenTheModesInterval) {
    // Three seconds between samples for the menu bar, two for the open panel.
    for (const auto& [panel, interval] : {std::pair{false, 3.0}, std::pair{true, 2.0}}) {
        SCOPED_TRACE(panel);
        LoadHarness h;
        if (panel)
            h.setPanelOpen(true);
        else
            h.setShowsLoad(true);
        // The first sample is asked for at once, and the waits start from its answer. At 0.99 s
        // nothing is asked, at 1.01 s the second sample is. With an interval of 3, the next step
        // stops at 2.99 s and the one after reaches 3.01 s.
        h.answer(reading(0.1));
        // Each wait ends within 10 ms of its interval.
        EXPECT_FALSE(h.advanceAsks(0.99, false));
        EXPECT_TRUE(h.advanceAsks(0.02));
        h.answer(reading(0.2));
        EXPECT_FALSE(h.advanceAsks(interval - 0.01, false));
        EXPECT_TRUE(h.advanceAsks(0.02));
        h.answer(reading(0.3));
        EXPECT_FALSE(h.advanceAsks(interval - 0.01, false));
        EXPECT_TRUE(h.advanceAsks(0.02));
        ASSERT_TRUE(h.model->load());
        EXPECT_DOUBLE_EQ(h.model->load()->cpu->total, 0.3);
        // The sampler made at the start serves all the samples that follow.
        EXPECT_EQ(h.made, 1);
    }
}

TEST(LoadSampling, OpeningThePanelClearsTheBusiestAtOnceAndKeepsTheSampler) {
    LoadHarness h;
    h.setPanelOpen(true);
    auto sample = reading(0.5);
    sample.processes = std::vector{process("a", 0.4)};
    h.answer(sample);
    ASSERT_TRUE(h.model->load()->busiest);
    h.setPanelOpen(false);
    EXPECT_EQ(h.model->loadSampling(), Mode::off);
    EXPECT_TRUE(h.model->load()->busiest);  // the load keeps its last value
    h.setPanelOpen(true);
    // The sample asked for on reopening is still unanswered, so the old process was cleared by the
    // opening itself. The processor reading stays until a new one comes.
    EXPECT_FALSE(h.model->load()->busiest);
    EXPECT_TRUE(h.model->load()->cpu);
    EXPECT_EQ(h.made, 1);
}

TEST(LoadSampling, ASampleInFlightAtCancellationIsNeverApplied) {
    LoadHarness h;
    h.setShowsLoad(true);
    h.setShowsLoad(false);
    EXPECT_EQ(h.model->loadSampling(), Mode::off);
    // The sample was asked for before the setting went off, and its answer arrives afterwards and
    // is dropped.
    h.answer(reading(0.9));
    EXPECT_FALSE(h.model->load());
    // A long step shows that the stopped task has no wait left that could ask again.
    EXPECT_FALSE(h.advanceAsks(1000, false));
    // A restarted task does not take the old one's reading either.
    h.setShowsLoad(true);
    h.setShowsLoad(false);
    h.setShowsLoad(true);
    // One sample belongs to the stopped task and one to the new. The first answer, 0.7, goes to
    // the old task and is dropped; the second, 0.6, is applied.
    ASSERT_EQ(h.sampler->pending.size(), 2u);
    h.answer(reading(0.7));
    EXPECT_FALSE(h.model->load());
    h.answer(reading(0.6));
    ASSERT_TRUE(h.model->load());
    EXPECT_DOUBLE_EQ(h.model->load()->cpu->total, 0.6);
}

TEST(LoadSampling, ReEvaluatingWithoutAChangeKeepsTheTask) {
    LoadHarness h;
    h.setShowsLoad(true);
    h.model->updateLoadSampling();
    h.setShowsLoad(true);
    // A restart would have asked a second time.
    EXPECT_EQ(h.sampler->asked.size(), 1u);
    h.answer(reading(0.1));
    EXPECT_TRUE(h.advanceAsks(1));
}

TEST(LoadSampling, ApplyingKeepsMissingReadingsAndPicksTheFirstBusyProcess) {
    LoadHarness h;
    // Samples are applied directly here, with sampling off, to test the merging alone.
    h.model->applySample(reading(0.4));
    SystemSample noCpu;
    // This sample has neither processor nor memory reading, so 0.4 and the earlier memory stay. In
    // the list, "idle" has no value and "zero" is not above 0, which makes "busy" the first that
    // counts.
    noCpu.processes =
        std::vector{process("idle", std::nullopt), process("zero", 0.0), process("busy", 0.2), process("later", 0.1)};
    h.model->applySample(noCpu);
    ASSERT_TRUE(h.model->load());
    EXPECT_DOUBLE_EQ(h.model->load()->cpu->total, 0.4);
    EXPECT_TRUE(h.model->load()->memory);
    ASSERT_TRUE(h.model->load()->busiest);
    EXPECT_EQ(h.model->load()->busiest->id, "busy");
    // Without a process list the busiest stays; with one where nothing is busy it goes.
    h.model->applySample(reading(0.5));
    EXPECT_EQ(h.model->load()->busiest->id, "busy");
    // An empty list is still a list: it says that nothing is busy, while a missing one says
    // nothing about it.
    for (auto list : {std::vector<ProcessUsage>{}, std::vector{process("a", std::nullopt), process("b", 0.0)}}) {
        SystemSample sample;
        sample.processes = list;
        h.model->applySample(sample);
        EXPECT_FALSE(h.model->load()->busiest);
    }
    // An empty sample still stores a load.
    LoadHarness empty;
    // `load` becomes present although it has no readings in it, so its presence does not promise a
    // processor or memory value.
    empty.model->applySample(SystemSample{});
    EXPECT_TRUE(empty.model->load());
}

}  // namespace
}  // namespace agent
