#include "app/cleanup/CleanupReview.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "support/SideBySide.h"
#include "support/Translation.h"

namespace app {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using Status = helper_client::HelperDaemon::Status;

bool CleanupReview::waits(const CleanupStep& step, const RunningApps& running) {
    // The application's bundle identifier is the rule owner's (see CleanupStep::appToQuit), read in
    // place: the review sheet asks this for every step each time it draws.
    const rules::Rule& rule = step.rule;
    return rule.removal.quitApp && rule.owner && rule.owner->bundleId && running.count(*rule.owner->bundleId) > 0;
}

namespace {

/// The waiting steps grouped by application, each group named by its first step's application,
/// ordered by name (code points; std::string compares bytes, which orders UTF-8 by code point),
/// equal names by bundle identifier so that the order never depends on the plan.
std::vector<CleanupReview::AppGroup> groupWaiting(const std::vector<CleanupReview::StepRef>& waiting) {
    std::vector<CleanupReview::AppGroup> groups;
    std::unordered_map<std::string_view, std::size_t> byBundle;
    for (auto step : waiting) {
        const std::string& bundleID = *step->rule->owner->bundleId;
        auto [slot, isNew] = byBundle.try_emplace(bundleID, groups.size());
        if (isNew) groups.push_back({*step->appToQuit(), {}});
        groups[slot->second].second.push_back(step);
    }
    std::sort(groups.begin(), groups.end(), [](const CleanupReview::AppGroup& a, const CleanupReview::AppGroup& b) {
        if (a.first.name != b.first.name) return a.first.name < b.first.name;
        return a.first.bundleID < b.first.bundleID;
    });
    return groups;
}

/// The review's problems by key, for many look-ups in a row: open addressing over pointers to the
/// map's own entries, so building it allocates once and a look-up touches one slot array.
class ProblemIndex {
public:
    using Problems = std::map<std::string, CleanupProblem>;
    explicit ProblemIndex(const Problems& problems) {
        if (problems.empty()) return;
        std::size_t capacity = 16;
        while (capacity < problems.size() * 2) capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        for (const auto& entry : problems) {
            const auto hash = hashOf(entry.first);
            auto slot = hash & mask_;
            while (slots_[slot].entry) slot = (slot + 1) & mask_;
            slots_[slot] = {hash, &entry};
        }
    }
    const CleanupProblem* find(const std::string& key) const {
        if (slots_.empty()) return nullptr;
        const auto hash = hashOf(key);
        for (auto slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const auto& candidate = slots_[slot];
            if (!candidate.entry) return nullptr;
            if (candidate.hash == hash && candidate.entry->first == key) return &candidate.entry->second;
        }
    }

    /// find() of each key, in order. The keys' bytes and the slots lie all over memory: working
    /// through them in batches with the next ones fetched ahead lets the fetches overlap.
    std::vector<const CleanupProblem*> findAll(const std::vector<std::string_view>& keys) const {
        std::vector<const CleanupProblem*> found(keys.size(), nullptr);
        if (slots_.empty()) return found;
        constexpr std::size_t ahead = 8;
        std::vector<std::size_t> hashes(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + ahead < keys.size()) __builtin_prefetch(keys[i + ahead].data());
            hashes[i] = hashOf(keys[i]);
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + ahead < keys.size()) __builtin_prefetch(&slots_[hashes[i + ahead] & mask_]);
            for (auto slot = hashes[i] & mask_;; slot = (slot + 1) & mask_) {
                const auto& candidate = slots_[slot];
                if (!candidate.entry) break;
                if (candidate.hash == hashes[i] && candidate.entry->first == keys[i]) {
                    found[i] = &candidate.entry->second;
                    break;
                }
            }
        }
        return found;
    }

private:
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    struct Slot {
        std::size_t hash = 0;
        const Problems::value_type* entry = nullptr;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace

std::vector<CleanupReview::StepRef> CleanupReview::readySteps(const RunningApps& running,
                                                              bool administratorCounts) const {
    std::vector<StepRef> ready;
    const ProblemIndex index(problems);
    for (const auto& step : plan.steps) {
        if (waits(step, running)) continue;
        if (step.isCommand()) {
            const auto* problem = index.find(step.id);
            if (!problem || *problem == CleanupProblem::needsAdministrator) ready.push_back(&step);
            continue;
        }
        for (const auto& target : step.targets()) {
            const auto* problem = index.find(target.path);
            if (!problem || (administratorCounts && *problem == CleanupProblem::needsAdministrator)) {
                ready.push_back(&step);
                break;
            }
        }
    }
    return ready;
}

bool CleanupReview::runsAsAdministrator(const cleanup::CleanupStep& step) const {
    if (!step.isCommand()) return false;
    auto found = problems.find(step.id);
    return found != problems.end() && found->second == CleanupProblem::needsAdministrator;
}

std::vector<const cleanup::TrashTarget*> CleanupReview::administratorTargets(const RunningApps& running) const {
    std::vector<const cleanup::TrashTarget*> targets;
    const ProblemIndex index(problems);
    for (const auto& step : plan.steps) {
        if (step.isCommand() || waits(step, running)) continue;
        for (const auto& target : step.targets()) {
            const auto* problem = index.find(target.path);
            if (problem && *problem == CleanupProblem::needsAdministrator) targets.push_back(&target);
        }
    }
    return targets;
}

std::vector<CleanupReview::AppGroup> CleanupReview::appsToQuit(const RunningApps& running) const {
    std::vector<StepRef> waiting;
    for (const auto& step : plan.steps)
        if (waits(step, running)) waiting.push_back(&step);
    return groupWaiting(waiting);
}

std::vector<CleanupReview::ProblemGroup> CleanupReview::problemGroups(const RunningApps& running,
                                                                      const std::set<CleanupProblem>& leftOut) const {
    std::vector<ProblemGroup> groups;
    auto add = [&](CleanupProblem problem, std::string path) {
        if (leftOut.count(problem)) return;
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == problem; });
        if (group == groups.end()) {
            groups.push_back({problem, {}});
            group = std::prev(groups.end());
        }
        group->second.push_back(std::move(path));
    };
    const ProblemIndex index(problems);
    for (const auto& step : plan.steps) {
        if (waits(step, running)) continue;
        if (step.isCommand()) {
            if (const auto* problem = index.find(step.id); problem && *problem != CleanupProblem::needsAdministrator)
                add(*problem, step.title ? support::trFormat("Cleanup", "{0} ({1})")(*step.title, step.logicalPath)
                                         : step.logicalPath);
            continue;
        }
        for (const auto& target : step.targets())
            if (const auto* problem = index.find(target.path)) add(*problem, target.logicalPath);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return toString(a.first) < toString(b.first); });
    return groups;
}

ReviewSummary::ReviewSummary(const CleanupReview& review, const CleanupReview::RunningApps& running,
                             node_model::SizeMode mode, Status helperStatus)
    : helper(helperStatus) {
    // The same answers as readySteps, administratorTargets and problemGroups, in two passes over the
    // plan: the first gathers the waiting steps and the keys to look up (command step ids, target
    // paths), the problems of all keys are then looked up at once, and the second pass sums and
    // lists in plan order.
    const bool enabled = helper == Status::enabled;
    const bool listsAdministrator = helper != Status::unavailable;
    // The targets are large and each step's lie elsewhere: the first pass also keeps their sizes,
    // so that the second reads a target only when it has a problem, and it fetches the next step's
    // targets while it reads this one's.
    std::vector<StepRef> waitingSteps;
    std::vector<std::string_view> keys;
    std::vector<std::uint64_t> sizes;
    keys.reserve(review.plan.steps.size());
    sizes.reserve(review.plan.steps.size());
    const auto& steps = review.plan.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        if (i + 1 < steps.size())
            for (const auto& target : steps[i + 1].targets()) {
                __builtin_prefetch(&target.path);
                __builtin_prefetch(&target.sizes);
            }
        if (CleanupReview::waits(step, running)) {
            waitingSteps.push_back(&step);
            continue;
        }
        if (step.isCommand()) {
            keys.emplace_back(step.id);
            sizes.push_back(step.sizes.value(mode));
            continue;
        }
        for (const auto& target : step.targets()) {
            keys.emplace_back(target.path);
            sizes.push_back(target.sizes.value(mode));
        }
    }
    const auto found = ProblemIndex(review.problems).findAll(keys);
    std::array<std::vector<std::string>, cleanup::allCleanupProblems.size()> byProblem;
    std::array<bool, cleanup::allCleanupProblems.size()> present{};
    auto list = [&](CleanupProblem problem, std::string path) {
        const auto slot = static_cast<std::size_t>(problem);
        present[slot] = true;
        byProblem[slot].push_back(std::move(path));
    };
    std::vector<StepRef> trashSteps;
    ready.reserve(review.plan.steps.size() - waitingSteps.size());
    std::size_t next = 0;  // the first key of the step at hand
    auto waiter = waitingSteps.begin();
    for (const auto& step : review.plan.steps) {
        if (waiter != waitingSteps.end() && *waiter == &step) {
            ++waiter;
            continue;
        }
        if (step.isCommand()) {
            if (const auto* problem = found[next++]) {
                if (*problem == CleanupProblem::needsAdministrator) {
                    // One row per command, run with an administrator's rights once confirmed.
                    ready.push_back(&step);
                    administratorCommands.push_back(&step);
                    administratorCommandBytes = saturatingAdd(administratorCommandBytes, sizes[next - 1]);
                    continue;
                }
                list(*problem, step.title ? support::trFormat("Cleanup", "{0} ({1})")(*step.title, step.logicalPath)
                                          : step.logicalPath);
                continue;
            }
            ready.push_back(&step);
            auto& sum = step.isPartial() ? upToBytes : commandBytes;
            sum = saturatingAdd(sum, sizes[next - 1]);
            continue;
        }
        bool isReady = false;
        const auto& targets = step.targets();
        for (std::size_t t = 0; t < targets.size(); ++t, ++next) {
            const auto* problem = found[next];
            const bool needsAdministrator = problem && *problem == CleanupProblem::needsAdministrator;
            if (!problem || (enabled && needsAdministrator)) {
                isReady = true;
                trashBytes = saturatingAdd(trashBytes, sizes[next]);
            }
            if (!problem) continue;
            if (needsAdministrator && listsAdministrator) {
                administratorPaths.push_back(targets[t].logicalPath);
                administratorBytes = saturatingAdd(administratorBytes, sizes[next]);
            } else {
                list(*problem, targets[t].logicalPath);
            }
        }
        if (isReady) {
            ready.push_back(&step);
            trashSteps.push_back(&step);
        }
    }
    trashByRule = groupByRule(trashSteps, mode);
    waiting = groupWaiting(waitingSteps);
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
        auto& group = groups[slot->second];
        group.steps.push_back(step);
        group.sum = saturatingAdd(group.sum, step->sizes.value(mode));
    }
    for (auto& group : groups)
        std::stable_sort(group.steps.begin(), group.steps.end(),
                         [mode](StepRef a, StepRef b) { return a->sizes.value(mode) > b->sizes.value(mode); });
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
    std::mutex mutex;
    std::map<std::string, Entry> entries;

    static JournalCache& shared() {
        static JournalCache cache;
        return cache;
    }
};

/// Calls decode(i) for every i below `count`, spread over a few threads when there is enough to
/// share: journals are independent, and a first load decodes every one of them.
template <class Decode>
void decodeInParallel(std::size_t count, Decode&& decode) {
    constexpr std::size_t journalsPerThread = 16;
    support::sideBySide(count, std::min<std::size_t>(count / journalsPerThread, support::processorsUpTo(8)), decode);
}

/// The folder's runs, newest first, as CleanupJournal::records reads them.
std::vector<cleanup::CleanupRecord> recordsOf(const std::string& journalFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> ids;
    std::error_code error;
    for (fs::directory_iterator entry(journalFolder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= 6 || !name.ends_with(".jsonl")) continue;
        std::string stem = name.substr(0, name.size() - 6);
        if (cleanup::RunID::isValid(stem)) ids.push_back(std::move(stem));
    }
    std::sort(ids.begin(), ids.end(), std::greater<>());
    const cleanup::CleanupJournal journal{journalFolder};
    auto& cache = JournalCache::shared();

    struct Slot {
        std::string path;
        std::uintmax_t size = 0;
        fs::file_time_type modified;
        bool stated = false;
        std::optional<cleanup::CleanupRecord> record;
        std::optional<cleanup::CleanupRecord> forCache;  ///< a decoded record's copy, made beside the decoding
    };
    std::vector<Slot> slots(ids.size());
    std::vector<std::size_t> misses;  // slots whose journal is decoded now
    {
        std::lock_guard lock(cache.mutex);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Slot& slot = slots[i];
            slot.path = journal.path(ids[i]);
            std::error_code statError;
            slot.size = fs::file_size(slot.path, statError);
            if (!statError) slot.modified = fs::last_write_time(slot.path, statError);
            slot.stated = !statError;
            auto cached = cache.entries.find(slot.path);
            if (slot.stated && cached != cache.entries.end() && cached->second.size == slot.size &&
                cached->second.modified == slot.modified) {
                slot.record = cached->second.record;
            } else {
                misses.push_back(i);
            }
        }
    }
    decodeInParallel(misses.size(), [&](std::size_t m) {
        const std::size_t i = misses[m];
        Slot& slot = slots[i];
        slot.record = journal.record(ids[i]);
        if (slot.record && slot.stated) slot.forCache = *slot.record;
    });

    std::vector<cleanup::CleanupRecord> records;
    records.reserve(ids.size());
    std::lock_guard lock(cache.mutex);
    for (std::size_t i : misses) {
        Slot& slot = slots[i];
        if (slot.forCache) cache.entries[slot.path] = {slot.size, slot.modified, std::move(*slot.forCache)};
    }
    // Journals of this folder that are gone leave the cache too.
    std::string folder = journal.path("");
    folder.resize(folder.size() - std::string_view(".jsonl").size());  // "<folder>/"
    std::set<std::string_view> present;
    for (const auto& slot : slots) present.insert(slot.path);
    std::erase_if(cache.entries, [&](const auto& entry) {
        const std::string& path = entry.first;
        const bool inFolder = path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos;
        return inFolder && !present.count(path);
    });
    for (auto& slot : slots)
        if (slot.record) records.push_back(std::move(*slot.record));
    return records;
}

/// Which of many paths exist, as a status query that does not follow the last component (lstat)
/// would tell, a dangling symbolic link counting as present. Paths that share a folder with enough
/// others are answered from one listing of that folder instead of one query each (a history of
/// 100,000 trashed items spent most of its load in those queries).
class PresenceProbe {
public:
    using Slot = std::size_t;
    static constexpr Slot unlisted = static_cast<Slot>(-1);

    /// The path's slot for `exists`; `path` must stay valid until then. The same path twice gets
    /// the same slot.
    Slot add(const std::string& path) {
        const auto slash = path.rfind('/');
        if (slash == std::string::npos) return unlisted;
        const std::string_view name = std::string_view(path).substr(slash + 1);
        if (name.empty() || name == "." || name == "..") return unlisted;  // asked one by one
        const std::string_view folder = slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
        // Items of one run mostly share their folder: look the folder up only when it changes.
        if (!last_ || last_->first != folder) last_ = &*folders_.try_emplace(folder).first;
        auto [entry, isNew] = last_->second.names.try_emplace(name, answers_.size());
        if (isNew) answers_.push_back(Answer::unknown);
        return entry->second;
    }

    /// Lists each folder that holds enough of the added paths.
    void list() {
        namespace fs = std::filesystem;
        for (auto& [folder, names] : folders_) {
            if (names.names.size() < kListed) continue;
            // A folder far larger than what is asked of it is cheaper to query name by name.
            const std::size_t limit = names.names.size() * 32 + 1024;
            std::size_t seen = 0;
            std::vector<Slot> found;
            std::error_code error;
            fs::directory_iterator entry(fs::path(std::string(folder)), error), end;
            for (; !error && entry != end && seen <= limit; entry.increment(error), ++seen) {
                const std::string_view path = entry->path().native();
                auto wanted = names.names.find(path.substr(path.rfind('/') + 1));
                if (wanted != names.names.end()) found.push_back(wanted->second);
            }
            if (error || seen > limit) continue;
            // Listing needs the right to read the folder, a query the right to search it: one query
            // settles that the two agree here.
            if (!found.empty()) {
                const auto any = std::find_if(names.names.begin(), names.names.end(),
                                              [&](const auto& name) { return name.second == found.front(); });
                std::error_code statusError;
                if (!fs::exists(
                        fs::symlink_status(fs::path(std::string(folder)) / std::string(any->first), statusError)))
                    continue;
            }
            for (const auto& name : names.names) answers_[name.second] = Answer::absent;
            for (auto slot : found) answers_[slot] = Answer::present;
        }
    }

    bool exists(Slot slot, const std::string& path) const {
        if (slot != unlisted && answers_[slot] != Answer::unknown) return answers_[slot] == Answer::present;
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    }

private:
    static constexpr std::size_t kListed = 8;
    enum class Answer : std::uint8_t { unknown, present, absent };
    struct Folder {
        std::unordered_map<std::string_view, Slot> names;
    };
    std::unordered_map<std::string_view, Folder> folders_;
    std::pair<const std::string_view, Folder>* last_ = nullptr;
    std::vector<Answer> answers_;
};

}  // namespace

std::vector<HistoryRun> HistoryRun::loadAll(const std::string& journalFolder) {
    auto records = recordsOf(journalFolder);
    // The record's remaining trashed items (CleanupRecord::remainingTrashed), read in place.
    auto remains = [](const cleanup::CleanupRecord& record, const cleanup::TrashedItem& item) {
        if (record.restores.empty()) return true;
        auto restore = record.restores.find(item.trashPath);
        return restore == record.restores.end() || restore->second != cleanup::PutBackOutcome::restored;
    };
    PresenceProbe probe;
    std::vector<PresenceProbe::Slot> slots;  // of the remaining items, in order
    for (const auto& record : records)
        for (const auto& item : record.trashed)
            if (remains(record, item)) slots.push_back(probe.add(item.trashPath));
    probe.list();
    std::vector<HistoryRun> runs;
    runs.reserve(records.size());
    auto slot = slots.begin();
    for (auto& record : records) {
        HistoryRun run;
        for (const auto& item : record.trashed)
            if (remains(record, item) && probe.exists(*slot++, item.trashPath)) run.stillInTrash.insert(item.trashPath);
        run.record = std::move(record);
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<cleanup::TrashedItem> HistoryRun::itemsStillInTrash() const {
    // remainingTrashed() filtered, without copying the items that are left out.
    std::vector<cleanup::TrashedItem> items;
    for (const auto& item : record.trashed) {
        if (!stillInTrash.count(item.trashPath)) continue;
        auto restore = record.restores.find(item.trashPath);
        if (restore != record.restores.end() && restore->second == cleanup::PutBackOutcome::restored) continue;
        items.push_back(item);
    }
    return items;
}

HistoryRun::ItemState HistoryRun::itemState(const cleanup::TrashedItem& item) const {
    auto restore = record.restores.find(item.trashPath);
    if (restore != record.restores.end() && restore->second == cleanup::PutBackOutcome::restored)
        return ItemState::putBack;
    return stillInTrash.count(item.trashPath) ? ItemState::inTrash : ItemState::noLongerInTrash;
}

bool ProgressThrottle::shouldPublish(const cleanup::CleanupProgress& progress) {
    std::lock_guard lock(mutex_);
    const auto now = clock_.steadyNow();
    const bool isFinal = progress.completed >= progress.total && !progress.currentPath;
    const bool publish = isFinal || !last_ || now - *last_ > support::durationFromSeconds(0.1);
    if (publish) last_ = now;
    return publish;
}

}  // namespace app
