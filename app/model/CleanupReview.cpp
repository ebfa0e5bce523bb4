/*
 * Works out what a cleanup plan can do right now: which steps are ready, which wait for an
 * application to quit, which targets need an administrator and which problems to list. Problems
 * are looked up by step id for a command and by path for a trash target, and a waiting step is
 * left out of the ready steps and problems alike. ReviewSummary computes these answers together in
 * one pass, so a rule changed in one place must change in the other. The rest loads past runs from
 * their journals, through a cache shared by the process, and limits how often progress is
 * published.
 */
#include "app/model/CleanupReview.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace app {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using Status = helper_client::HelperDaemon::Status;

bool CleanupReview::waits(const CleanupStep& step, const RunningApps& running) {
    // Only the rule's owner decides which application the step waits for; look that up once.
    auto app = step.appToQuit();
    // A step without an application, or whose application has no bundle identifier, never waits.
    return app && app->bundleID && running.count(*app->bundleID) > 0;
}

namespace {

// Points into the map, or is null when the key has no problem; the pointer holds only while that
// entry stays.
const CleanupProblem* problemOf(const std::map<std::string, CleanupProblem>& problems, const std::string& key) {
    auto found = problems.find(key);
    return found == problems.end() ? nullptr : &found->second;
}

}  // namespace

// Returns pointers into the plan, in plan order, so they hold only while the plan's steps stay in
// place.
std::vector<CleanupReview::StepRef> CleanupReview::readySteps(const RunningApps& running,
                                                              bool administratorCounts) const {
    std::vector<StepRef> ready;
    for (const auto& step : plan.steps) {
        if (waits(step, running)) continue;
        if (step.isCommand()) {
            // Any problem stops a command, a missing administrator right included;
            // administratorCounts applies to trash targets alone.
            if (!problemOf(problems, step.id)) ready.push_back(&step);
            continue;
        }
        for (const auto& target : step.targets()) {
            const auto* problem = problemOf(problems, target.path);
            // One usable target makes the whole step ready. If one target needs an administrator
            // and the other has a different problem, the step is ready only with
            // administratorCounts.
            if (!problem || (administratorCounts && *problem == CleanupProblem::needsAdministrator)) {
                ready.push_back(&step);
                // Stopping at the first usable target keeps the step from being listed twice.
                break;
            }
        }
    }
    return ready;
}

std::vector<const cleanup::TrashTarget*> CleanupReview::administratorTargets(const RunningApps& running) const {
    std::vector<const cleanup::TrashTarget*> targets;
    for (const auto& step : plan.steps) {
        // Commands have no part in this list, and the targets of a waiting step join it once its
        // application has quit.
        if (step.isCommand() || waits(step, running)) continue;
        for (const auto& target : step.targets()) {
            const auto* problem = problemOf(problems, target.path);
            if (problem && *problem == CleanupProblem::needsAdministrator) targets.push_back(&target);
        }
    }
    return targets;
}

std::vector<CleanupReview::AppGroup> CleanupReview::appsToQuit(const RunningApps& running) const {
    std::vector<AppGroup> groups;
    std::unordered_map<std::string, std::size_t> byBundle;
    for (const auto& step : plan.steps) {
        auto app = step.appToQuit();
        if (!app || !app->bundleID || running.count(*app->bundleID) == 0) continue;
        // The map stores an index because growing the vector would invalidate pointers. The first
        // application gets 0, the next new one 1, and a repeated one finds its old index and adds
        // its step there.
        auto [slot, isNew] = byBundle.try_emplace(*app->bundleID, groups.size());
        if (isNew) groups.push_back({*app, {}});
        groups[slot->second].second.push_back(&step);
    }
    // Names by code points (std::string compares bytes, which orders UTF-8 by code point); equal
    // names by bundle identifier, so that the order never depends on the plan.
    std::sort(groups.begin(), groups.end(), [](const AppGroup& a, const AppGroup& b) {
        if (a.first.name != b.first.name) return a.first.name < b.first.name;
        return a.first.bundleID < b.first.bundleID;
    });
    return groups;
}

std::vector<CleanupReview::ProblemGroup> CleanupReview::problemGroups(const RunningApps& running,
                                                                      const std::set<CleanupProblem>& leftOut) const {
    std::vector<ProblemGroup> groups;
    // Groups appear as their first problem is met, and paths keep plan order within a group. A
    // kind in leftOut is dropped before a group is made, so it leaves no empty one.
    auto add = [&](CleanupProblem problem, std::string path) {
        if (leftOut.count(problem)) return;
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == problem; });
        if (group == groups.end()) {
            groups.push_back({problem, {}});
            // The push may have moved the vector's storage, so the iterator is taken anew.
            group = std::prev(groups.end());
        }
        group->second.push_back(std::move(path));
    };
    for (const auto& step : plan.steps) {
        if (waits(step, running)) continue;
        if (step.isCommand()) {
            if (const auto* problem = problemOf(problems, step.id))
                add(*problem, step.title ? *step.title + " (" + step.logicalPath + ")" : step.logicalPath);
            continue;
        }
        // The lookup uses the target's path, but the list shows its logical path.
        for (const auto& target : step.targets())
            if (const auto* problem = problemOf(problems, target.path)) add(*problem, target.logicalPath);
    }
    // Orders groups by the problem's name, not by the enumerator's position, so reordering the
    // enum doesn't reorder the list.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return toString(a.first) < toString(b.first); });
    return groups;
}

ReviewSummary::ReviewSummary(const CleanupReview& review, const CleanupReview::RunningApps& running,
                             node_model::SizeMode mode, Status helper)
    : helper(helper) {
    // One pass over the plan, with the problems looked up once each in a hash table; the same
    // answers as readySteps, administratorTargets and problemGroups.
    const bool enabled = helper == Status::enabled;
    // Three cases follow. With the helper enabled, administrator targets are both ready and listed
    // apart; with it unavailable they are ordinary problems; in any other state they are listed
    // apart but not ready.
    const bool listsAdministrator = helper != Status::unavailable;
    // The keys are views of the strings in the review's own map, which must not change during this
    // pass. Asking for twice as many buckets as entries avoids rehashing while filling.
    std::unordered_map<std::string_view, CleanupProblem> problemOf(review.problems.size() * 2);
    for (const auto& [key, problem] : review.problems) problemOf.emplace(key, problem);
    auto find = [&](const std::string& key) -> const CleanupProblem* {
        auto found = problemOf.find(key);
        return found == problemOf.end() ? nullptr : &found->second;
    };
    // Indexed by the enumerator's number, so the values must run from 0 without gaps and
    // allCleanupProblems must hold each of them.
    std::array<std::vector<std::string>, cleanup::allCleanupProblems.size()> byProblem;
    std::array<bool, cleanup::allCleanupProblems.size()> present{};
    auto list = [&](CleanupProblem problem, std::string path) {
        const auto slot = static_cast<std::size_t>(problem);
        present[slot] = true;
        byProblem[slot].push_back(std::move(path));
    };
    std::vector<StepRef> trashSteps;
    for (const auto& step : review.plan.steps) {
        if (CleanupReview::waits(step, running)) continue;
        if (step.isCommand()) {
            if (const auto* problem = find(step.id)) {
                // Skipped here just as problemGroups would skip it with needsAdministrator in
                // leftOut; the command doesn't become ready either.
                if (listsAdministrator && *problem == CleanupProblem::needsAdministrator) continue;
                list(*problem, step.title ? *step.title + " (" + step.logicalPath + ")" : step.logicalPath);
                continue;
            }
            ready.push_back(&step);
            // Partial commands are summed apart, so an upper bound isn't mixed with the other
            // commands' total.
            auto& sum = step.isPartial() ? upToBytes : commandBytes;
            sum = saturatingAdd(sum, step.sizes.value(mode));
            continue;
        }
        bool isReady = false;
        for (const auto& target : step.targets()) {
            const auto* problem = find(target.path);
            const bool needsAdministrator = problem && *problem == CleanupProblem::needsAdministrator;
            // Take targets of 10 bytes without a problem, 20 needing an administrator and 30 with
            // another problem. An enabled helper gives trashBytes 30 and administratorBytes 20; an
            // unavailable one gives 10 and 0, with two paths listed as problems. The 30 bytes are
            // never added.
            if (!problem || (enabled && needsAdministrator)) {
                isReady = true;
                trashBytes = saturatingAdd(trashBytes, target.sizes.value(mode));
            }
            if (!problem) continue;
            if (needsAdministrator && listsAdministrator) {
                administratorPaths.push_back(target.logicalPath);
                administratorBytes = saturatingAdd(administratorBytes, target.sizes.value(mode));
            } else {
                list(*problem, target.logicalPath);
            }
        }
        // Added after the loop, so a step with several usable targets appears once.
        if (isReady) {
            ready.push_back(&step);
            trashSteps.push_back(&step);
        }
    }
    // Only trash steps are grouped; ready commands stay in the ready list.
    trashByRule = groupByRule(trashSteps, mode);
    waiting = review.appsToQuit(running);
    // Sorting by name gives the groups the order problemGroups uses. Each slot is visited once, so
    // its paths can be moved out.
    std::vector<CleanupProblem> order(cleanup::allCleanupProblems.begin(), cleanup::allCleanupProblems.end());
    std::sort(order.begin(), order.end(), [](auto a, auto b) { return toString(a) < toString(b); });
    for (auto problem : order) {
        const auto slot = static_cast<std::size_t>(problem);
        if (present[slot]) problems.emplace_back(problem, std::move(byProblem[slot]));
    }
}

std::vector<std::vector<ReviewSummary::StepRef>> ReviewSummary::groupByRule(const std::vector<StepRef>& steps,
                                                                            node_model::SizeMode mode) {
    struct Group {
        std::string ruleID;
        std::uint64_t sum = 0;
        std::vector<StepRef> steps;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> byRule;
    for (auto step : steps) {
        const std::string& id = step->rule->id;
        auto [slot, isNew] = byRule.try_emplace(id, groups.size());
        if (isNew) groups.push_back({id, 0, {}});
        // Taken after the possible push, which could otherwise leave the reference dangling.
        auto& group = groups[slot->second];
        group.steps.push_back(step);
        group.sum = saturatingAdd(group.sum, step->sizes.value(mode));
    }
    // Largest step first within a rule; the stable sort leaves steps of equal size in plan order.
    for (auto& group : groups)
        std::stable_sort(group.steps.begin(), group.steps.end(),
                         [mode](StepRef a, StepRef b) { return a->sizes.value(mode) > b->sizes.value(mode); });
    // Rules with sums a 5, b 9 and c 5 come out as b, a, c: the larger sum first, then the rule
    // id, so ties don't depend on the plan.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.sum != b.sum) return a.sum > b.sum;
        return a.ruleID < b.ruleID;
    });
    std::vector<std::vector<StepRef>> result;
    result.reserve(groups.size());
    for (auto& group : groups) result.push_back(std::move(group.steps));
    return result;
}

namespace {

/// Journals already read, by path, with the size and modification time they had: a journal that
/// has not changed since is not decoded again.
struct JournalCache {
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        cleanup::CleanupRecord record;
    };
    // Guards the entries only. It is held for a lookup or a store, not while a journal is decoded,
    // so a slow read doesn't block other loads.
    std::mutex mutex;
    std::map<std::string, Entry> entries;

    // A local static is built once, on first use, even when several threads arrive together.
    static JournalCache& shared() {
        static JournalCache cache;
        return cache;
    }
};

/// The folder's runs, newest first, as CleanupJournal::records reads them.
std::vector<cleanup::CleanupRecord> recordsOf(const std::string& journalFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> ids;
    std::error_code error;
    // The error code form doesn't throw: a missing folder gives no runs, and an error midway ends
    // the loop with the ids found so far.
    for (fs::directory_iterator entry(journalFolder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The suffix ".jsonl" has 6 characters, so a file with only that name has no id and is
        // skipped. From "abc.jsonl", 9 characters long, the first 3 are kept as the id.
        if (name.size() <= 6 || !name.ends_with(".jsonl")) continue;
        std::string stem = name.substr(0, name.size() - 6);
        if (cleanup::RunID::isValid(stem)) ids.push_back(std::move(stem));
    }
    // Descending text order is newest first only as long as the text of run ids sorts by time.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    const cleanup::CleanupJournal journal{journalFolder};
    auto& cache = JournalCache::shared();
    std::vector<cleanup::CleanupRecord> records;
    records.reserve(ids.size());
    for (const auto& id : ids) {
        const std::string path = journal.path(id);
        std::error_code statError;
        const auto size = fs::file_size(path, statError);
        const auto modified = fs::last_write_time(path, statError);
        if (!statError) {
            std::lock_guard lock(cache.mutex);
            auto cached = cache.entries.find(path);
            // Both size and time must match, since a rewrite can leave either one unchanged.
            if (cached != cache.entries.end() && cached->second.size == size && cached->second.modified == modified) {
                records.push_back(cached->second.record);
                continue;
            }
        }
        auto record = journal.record(id);
        // A journal that can't be read is left out and not cached, so the next load tries it
        // again.
        if (!record) continue;
        if (!statError) {
            std::lock_guard lock(cache.mutex);
            // The size and time were taken before the read. If the journal grows in between, the
            // stored stamp is the older one, so the next load sees a difference and decodes it
            // again.
            cache.entries[path] = {size, modified, *record};
        }
        records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace

// Whether an item is in the Trash is checked once, here; the run doesn't notice later changes
// until it is loaded again.
std::vector<HistoryRun> HistoryRun::loadAll(const std::string& journalFolder) {
    std::vector<HistoryRun> runs;
    auto records = recordsOf(journalFolder);
    runs.reserve(records.size());
    for (auto& record : records) {
        HistoryRun run;
        for (const auto& item : record.remainingTrashed()) {
            // Not following links: a dangling symbolic link in the Trash is still the item.
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::symlink_status(item.trashPath, error)))
                run.stillInTrash.insert(item.trashPath);
        }
        // The record is moved only after the loop above has finished reading it.
        run.record = std::move(record);
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<cleanup::TrashedItem> HistoryRun::itemsStillInTrash() const {
    std::vector<cleanup::TrashedItem> items;
    // The record says what wasn't put back and the set says what was found on disk; an item needs
    // both.
    for (auto& item : record.remainingTrashed())
        if (stillInTrash.count(item.trashPath)) items.push_back(std::move(item));
    return items;
}

// A recorded successful restore outranks the disk, so the item reads as put back even if its Trash
// path is in the set. A failed restore falls through to the disk check.
HistoryRun::ItemState HistoryRun::itemState(const cleanup::TrashedItem& item) const {
    auto restore = record.restores.find(item.trashPath);
    if (restore != record.restores.end() && restore->second == cleanup::PutBackOutcome::restored)
        return ItemState::putBack;
    return stillInTrash.count(item.trashPath) ? ItemState::inTrash : ItemState::noLongerInTrash;
}

bool ProgressThrottle::shouldPublish(const cleanup::CleanupProgress& progress) {
    // Covers reading and updating last_ as one step, so two threads can't both publish in the same
    // interval.
    std::lock_guard lock(mutex_);
    const auto now = clock_.steadyNow();
    // The closing report must get through whatever the interval, or the display could stay short
    // of the end.
    const bool isFinal = progress.completed >= progress.total && !progress.currentPath;
    // The first report passes because last_ is empty. Reports at 0, 0.05 and 0.12 seconds give
    // publish, hold, publish; a gap of exactly 0.1 is held.
    const bool publish = isFinal || !last_ || now - *last_ > support::durationFromSeconds(0.1);
    // The time moves only on a published report. If held ones moved it too, a steady fast stream
    // would never be published before its end.
    if (publish) last_ = now;
    return publish;
}

}  // namespace app
