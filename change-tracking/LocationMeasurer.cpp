/*
 * Turns one folder walk into a size record of the rules that have fixed places. `measure` packs a
 * job for a detached thread, which runs `measureBlocking`; that hands a RuleWalk to the folder
 * walker as its visitor. During the walk RuleWalk gathers matched items and unreadable paths by
 * rule index, and only afterwards are they summed by rule id into the record. Each measurement has
 * its own RuleWalk and walker, so the walk's state is not shared between calls.
 */
#include "change-tracking/LocationMeasurer.h"

#include <pthread.h>

#include <chrono>

#include "platform/fsops/FileOps.h"
#include "platform/volumes/VolumeFacts.h"
#include "scanner/FullDiskAccessProbe.h"
#include "support/ThreadName.h"
#include "support/Unicode.h"

namespace change_tracking {

using Reason = node_model::ScanIssue::Reason;

namespace {

// A sum that would wrap to a small number stays at UINT64_MAX instead.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

node_model::NodeSizes adding(node_model::NodeSizes a, node_model::NodeSizes b) {
    return {add(a.allocated, b.allocated), add(a.logical, b.logical), add(a.freeable, b.freeable)};
}

}  // namespace

// ---- RuleWalk ----

RuleWalk::RuleWalk(const rules::RuleMatcher& matcher) : matcher_(&matcher) {
    const auto& all = matcher.catalog().rules();
    isFixed_.reserve(all.size());
    // Indexed by the rule's position in the catalog, the same index that matches, items and
    // unreadable entries carry.
    for (const auto& rule : all) isFixed_.push_back(rule.hasGlobstarFreePaths());
}

std::optional<std::size_t> RuleWalk::addRootItem(std::int64_t rule) {
    // Items are referred to by index, not by pointer, because items_ may reallocate as it grows
    // during the walk.
    items_.push_back(Item{rule, {}});
    return items_.size() - 1;
}

std::string RuleWalk::childPath(const std::string& parentPath, std::string_view name) {
    std::string path = parentPath;
    // The root already ends in a slash: "/" and "usr" give "/usr", while "/usr" and "bin" give
    // "/usr/bin".
    if (path != "/") path += '/';
    path += support::isValidUTF8(name) ? std::string(name) : support::repairedUTF8(name);
    return path;
}

std::optional<RuleWalk::Folder> RuleWalk::visit(const scanner::FolderWalkEntry& entry, const Folder& parent,
                                                const std::string& parentPath) {
    // An entry starts out in its parent folder's item. If it matches a rule itself, it opens a new
    // item, and its bytes go only there, so nested matches do not count the same bytes twice.
    std::optional<std::size_t> current = parent.item;
    rules::MatchCursor child = parent.cursor;
    std::string path;  // made at most once
    auto childPathOnce = [&]() -> std::string {
        if (path.empty()) path = childPath(parentPath, entry.name);
        return path;
    };
    // Below an inactive cursor no rule is tried any more, but entries still add their bytes to the
    // item they lie in.
    if (parent.cursor.isActive()) {
        auto step = matcher_->step(parent.cursor, entry.name, childPathOnce);
        child = std::move(step.cursor);
        if (step.ruleIndex) {
            items_.push_back(Item{*step.ruleIndex, {}});
            current = items_.size() - 1;
        }
    }
    if (current) items_[*current].sizes = adding(items_[*current].sizes, entry.sizes);
    if (entry.kind != node_model::NodeKind::directory) return std::nullopt;
    if (!entry.notEntered) {
        // A folder is entered for one of two reasons: it lies in a fixed rule's item, whose bytes
        // must be added up in full, or a pattern without a globstar can still match below it. An
        // item of another rule is no reason, since its sum is dropped later.
        bool enclosedByFixed = current && fixed(items_[*current].rule);
        if (enclosedByFixed || matcher_->hasIncludeWithoutGlobstar(child)) return Folder{std::move(child), current};
        return std::nullopt;
    }
    // Folders left out for a reason that does not count as unreadable are not noted. The folder's
    // own sizes have been added by now in either case.
    if (node_model::isUnreadable(*entry.notEntered)) noteUnreadable(child, current, childPathOnce());
    return std::nullopt;
}

void RuleWalk::unreadableFolder(const Folder& folder, const std::string& path, Reason, const platform::SystemError&) {
    noteUnreadable(folder.cursor, folder.item, path);
}

void RuleWalk::noteUnreadable(const rules::MatchCursor& cursor, std::optional<std::size_t> item,
                              const std::string& path) {
    // An unread folder affects the rule whose item contains it and also the rules that could still
    // have matched inside it. The set keeps the path once when both routes name the same rule.
    if (item && fixed(items_[*item].rule)) unreadable_[items_[*item].rule].insert(path);
    for (auto index : matcher_->liveRuleIndices(cursor))
        if (fixed(index)) unreadable_[index].insert(path);
}

// ---- LocationMeasurer ----

scanner::FolderWalkOptions LocationMeasurer::walkOptions(bool fullDiskAccess, std::string_view home,
                                                         bool inBackground) {
    scanner::FolderWalkOptions options;
    options.countsClonesOnce = true;
    options.yieldsToOtherWork = inBackground;
    if (!fullDiskAccess) {
        std::string h(home);
        // Without this, a home of "/Users/u/" would give "/Users/u//Library/Containers". A home of
        // just "/" is left as it is.
        if (h.size() > 1 && h.back() == '/') h.pop_back();
        options.skippedFolders = scanner::FullDiskAccessProbe::protectedFolders(h);
        options.skippedFolders.insert(h + "/Library/Containers");
        options.skippedFolders.insert(h + "/Library/Group Containers");
    }
    return options;
}

support::Result<SizeRecord, scanner::ScanError> LocationMeasurer::measureBlocking(
    const scanner::FolderWalkOptions& options, bool fullDiskAccess, std::optional<SizeRecord::Space> space,
    const std::function<bool()>& shouldStop, Statistics* statistics) const {
    // The date comes from the system clock and the duration from the steady clock, so setting the
    // clock during a walk does not distort the duration.
    const auto startDate = support::Date::fromUnix(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    const auto started = std::chrono::steady_clock::now();
    const std::string& root = matcher_.context().root();

    // The root may lie partway along a rule's pattern, so the cursor is first brought to the
    // root's own position. If the root is itself a match, its item must exist before the walk so
    // that the entries below can join it.
    auto rootStep = matcher_.cursorForPath(root);
    RuleWalk walk(matcher_);
    RuleWalk::Folder rootFolder{rootStep.cursor, std::nullopt};
    if (rootStep.ruleIndex) rootFolder.item = walk.addRootItem(*rootStep.ruleIndex);

    scanner::FolderWalk walker(options);
    auto walked = walker.walk(root, rootFolder, walk, shouldStop);
    // Filled in before the error check, so a stopped or failed walk also reports what it read.
    if (statistics) *statistics = Statistics{walker.directoriesRead(), walker.entriesRead()};
    if (!walked) return support::unexpected(walked.error());

    const auto& rules = matcher_.catalog().rules();
    SizeRecord record;
    // Each fixed rule gets an entry even when nothing matched. Zero then means "measured, nothing
    // found", whereas a missing id makes Comparison::make leave the rule out.
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (walk.isFixed()[i]) record.rules.try_emplace(rules[i].id);
    for (const auto& item : walk.items()) {
        if (item.rule < 0 || static_cast<std::size_t>(item.rule) >= rules.size()) continue;
        // The walk does not enter folders for the sake of the other rules, so their sums would be
        // partial.
        if (!walk.isFixed()[static_cast<std::size_t>(item.rule)]) continue;
        auto& size = record.rules[rules[static_cast<std::size_t>(item.rule)].id];
        size.allocated = add(size.allocated, item.sizes.allocated);
        size.logical = add(size.logical, item.sizes.logical);
        if (size.items < INT64_MAX) ++size.items;
    }
    record.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (auto status = platform::statusFollowingLinks(root))
        record.volumeUUID = platform::volumeUUID(static_cast<dev_t>(status->device));
    // The index needs no range check: noteUnreadable stores only indices that `fixed` has
    // accepted.
    for (const auto& [index, paths] : walk.unreadable())
        record.unreadable.emplace(rules[static_cast<std::size_t>(index)].id,
                                  SizeRecord::Unreadable::fingerprintOf(paths));
    record.catalog = SizeRecord::catalogSignature(rules);
    record.date = startDate;
    record.source = SizeRecord::Source::locations;
    record.root = root;
    record.fullDiskAccess = fullDiskAccess;
    record.folderThreshold = 0;
    record.space = space;
    return record;
}

namespace {

// Holds all that the thread needs, with a copy of the measurer, so the object `measure` was called
// on need not outlive the thread.
struct MeasureJob {
    LocationMeasurer measurer;
    scanner::FolderWalkOptions options;
    bool fullDiskAccess;
    std::optional<SizeRecord::Space> space;
    std::shared_ptr<CancelFlag> cancel;
    support::Promise<support::Result<SizeRecord, scanner::ScanError>> promise;
};

void* runMeasureJob(void* raw) {
    // Takes back the ownership that `measure` released, so the job is deleted at the end whether
    // this runs on its own thread or is called directly.
    std::unique_ptr<MeasureJob> job(static_cast<MeasureJob*>(raw));
    support::detail::nameCurrentThread("org.pardle.Pardle.measurer");
    // The flag is read through this pointer without a check, so it must not be null.
    auto cancel = job->cancel;
    auto result = job->measurer.measureBlocking(job->options, job->fullDiskAccess, job->space,
                                                [cancel] { return cancel->isSet(); });
    job->promise.resolve(std::move(result));
    return nullptr;
}

}  // namespace

support::Future<support::Result<SizeRecord, scanner::ScanError>> LocationMeasurer::measure(
    bool fullDiskAccess, std::optional<SizeRecord::Space> space, bool inBackground,
    std::shared_ptr<CancelFlag> cancel) const {
    auto job =
        std::make_unique<MeasureJob>(MeasureJob{*this,
                                                walkOptions(fullDiskAccess, matcher_.context().home(), inBackground),
                                                fullDiskAccess,
                                                space,
                                                std::move(cancel),
                                                {}});
    // Must be taken before the thread starts, because the thread may finish and delete the job at
    // any time after that.
    auto future = job->promise.future();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 16 * 1024 * 1024);
    // Nobody joins this thread; its result arrives only through the promise.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    MeasureJob* raw = job.release();
    // In this fallback the call blocks for the whole walk and returns a future that is already
    // resolved.
    if (pthread_create(&thread, &attributes, &runMeasureJob, raw) != 0) {
        // No thread: measure here rather than never answering.
        runMeasureJob(raw);
    }
    pthread_attr_destroy(&attributes);
    return future;
}

}  // namespace change_tracking
