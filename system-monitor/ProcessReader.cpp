#include "system-monitor/ProcessReader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <unordered_set>

#include "system-monitor/SystemFiles.h"

namespace system_monitor {

namespace {

constexpr std::uint64_t kernelThreadFlag = 0x00200000;  // PF_KTHREAD

std::string lastPathPart(std::string_view path) {
    std::string_view rest(path);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return std::string(path);
    const auto slash = rest.rfind('/');
    return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

}  // namespace

std::string ProcessReading::name() const {
    if (processName) return *processName;
    return lastPathPart(path);
}

bool ProcessStat::isKernelThread() const noexcept {
    return (flags & kernelThreadFlag) != 0;
}

bool ProcessStat::hasEnded() const noexcept {
    return state == 'Z' || state == 'X' || state == 'x';
}

std::optional<ProcessStat> ProcessReader::parseStat(std::string_view text) {
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so it ends at the last ")".
    const auto open = text.find(" (");
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return std::nullopt;
    ProcessStat stat;
    const auto pid = files::parseSigned(text.substr(0, open));
    if (!pid || *pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    stat.pid = static_cast<std::int32_t>(*pid);
    stat.comm = text.substr(open + 2, close - open - 2);
    // The fields end with the line (a file of this one line ends with a line break).
    std::string_view after = text.substr(close + 1);
    after = after.substr(0, after.find('\n'));
    const auto rest = files::fields(after);
    // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime stime cutime
    // cstime priority nice num_threads itrealvalue starttime vsize rss
    if (rest.size() < 22 || rest[0].size() != 1) return std::nullopt;
    stat.state = rest[0].front();
    const auto parent = files::parseSigned(rest[1]);
    if (parent && *parent > 0 && *parent <= std::numeric_limits<std::int32_t>::max())
        stat.parent = static_cast<std::int32_t>(*parent);
    const auto flags = files::parseUnsignedSaturating(rest[6]);
    const auto user = files::parseUnsignedSaturating(rest[11]);
    const auto system = files::parseUnsignedSaturating(rest[12]);
    const auto start = files::parseUnsignedSaturating(rest[19]);
    const auto resident = files::parseSigned(rest[21]);
    if (!flags || !user || !system || !start || !resident) return std::nullopt;
    stat.flags = *flags;
    stat.cpuTicks = files::saturatingAdd(*user, *system);
    stat.startTime = *start;
    stat.residentPages = *resident > 0 ? static_cast<std::uint64_t>(*resident) : 0;
    return stat;
}

std::optional<std::uint64_t> ProcessReader::ownResidentPages(std::string_view statm) {
    // size resident shared text lib data dt, in pages
    const auto columns = files::fields(statm.substr(0, statm.find('\n')));
    if (columns.size() < 3) return std::nullopt;
    const auto resident = files::parseUnsignedSaturating(columns[1]);
    const auto shared = files::parseUnsignedSaturating(columns[2]);
    if (!resident || !shared) return std::nullopt;
    return *resident > *shared ? *resident - *shared : 0;
}

std::optional<std::uint64_t> ProcessReader::proportionalShare(std::string_view smapsRollup) {
    // "Pss_Anon:            112 kB", one such line per figure.
    std::optional<std::uint64_t> anonymous;
    std::optional<std::uint64_t> shared;
    for (const auto line : files::lines(smapsRollup)) {
        const bool isAnonymous = line.starts_with("Pss_Anon:");
        if (!isAnonymous && !line.starts_with("Pss_Shmem:")) continue;
        const auto columns = files::fields(line.substr(line.find(':') + 1));
        if (columns.size() != 2 || columns[1] != "kB") return std::nullopt;
        const auto kib = files::parseUnsignedSaturating(columns[0]);
        if (!kib) return std::nullopt;
        (isAnonymous ? anonymous : shared) = files::saturatingMultiply(*kib, 1024);
    }
    if (!anonymous || !shared) return std::nullopt;
    return files::saturatingAdd(*anonymous, *shared);
}

namespace {

/// The parent's pid in a "status" text.
std::optional<std::int64_t> parentOf(std::string_view status) {
    for (const auto line : files::lines(status)) {
        if (!line.starts_with("PPid:")) continue;
        const auto columns = files::fields(line.substr(5));
        if (columns.empty()) return std::nullopt;
        return files::parseSigned(columns.front());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ProcessReader::effectiveUser(std::string_view status) {
    for (const auto line : files::lines(status)) {
        if (!line.starts_with("Uid:")) continue;
        const auto columns = files::fields(line.substr(4));
        if (columns.size() < 2) return std::nullopt;
        const auto uid = files::parseUnsignedSaturating(columns[1]);
        if (!uid || *uid > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(*uid);
    }
    return std::nullopt;
}

std::optional<std::string> ProcessReader::commandPath(std::string_view cmdline, std::string_view comm) {
    std::string_view first = cmdline.substr(0, cmdline.find('\0'));
    // A process may write a title over its arguments ("sshd: alice [priv]"): its first word only.
    first = first.substr(0, first.find(' '));
    while (!first.empty() && first.back() == ':') first.remove_suffix(1);
    if (first.empty() || comm.empty()) return std::nullopt;
    const std::string name = lastPathPart(first);
    // The kernel's name is the executed file's, cut to 15 bytes; the word names the same program
    // when one begins with the other ("python3" for "python3.11", a long name for its cut).
    if (!name.starts_with(comm) && !comm.starts_with(name)) return std::nullopt;
    return std::string(first);
}

std::optional<std::string> ProcessReader::executablePath(std::string_view target) {
    if (!target.starts_with('/')) return std::nullopt;
    // A program run from memory (memfd_create) has no file to name it.
    if (target.starts_with("/memfd:")) return std::nullopt;
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted)) target.remove_suffix(deleted.size());
    return std::string(target);
}

std::optional<std::string> ProcessReader::controlGroupOf(std::string_view cgroup) {
    std::optional<std::string> systemd;
    for (auto line : files::lines(cgroup)) {
        if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
        if (const auto at = line.find(":name=systemd:"); at != std::string_view::npos)
            systemd = std::string(line.substr(at + 14));
    }
    return systemd;
}

ProcessReader::ProcessReader() : ProcessReader(Options{}) {}

ProcessReader::ProcessReader(Options options)
    : options_(std::move(options)),
      ticksPerSecond_(options_.ticksPerSecond > 0 ? options_.ticksPerSecond : platform::processClockTicksPerSecond()),
      pageSize_(options_.pageSize > 0 ? options_.pageSize : platform::memoryPageSize()),
      openFilesLimit_(options_.openFiles > 0 ? options_.openFiles
                                             : std::min<std::size_t>(platform::openFileLimit() / 4, 1024)) {}

ProcessReader::Known ProcessReader::learn(const platform::ProcessFolders& folders, const ProcessStat& stat) const {
    Known known;
    known.comm = std::string(stat.comm);
    if (stat.isKernelThread()) {
        known.isKernelThread = true;
        known.path = known.comm;
        known.processName = known.comm;
        return known;
    }
    std::array<char, 16384> buffer;
    std::optional<std::int64_t> parent;
    if (auto status = folders.read(stat.pid, "status", buffer)) {
        if (const auto uid = effectiveUser(*status)) known.uid = *uid;
        parent = parentOf(*status);
    }
    auto target = folders.link(stat.pid, "exe");
    if (target) {
        if (auto path = executablePath(*target)) known.path = std::move(*path);
    }
    if (known.path.empty()) {
        const auto cmdline = folders.read(stat.pid, "cmdline", buffer);
        // Neither a program nor a command line, and started by the kernel's thread starter: a
        // thread of the kernel that does not say so. A process on its way out has neither either.
        constexpr std::int32_t kernelThreads = 2;  // kthreadd
        if (!target && target.error().isMissing() && cmdline && cmdline->empty() &&
            (stat.pid == kernelThreads || parent == kernelThreads)) {
            known.isKernelThread = true;
            known.path = known.comm;
            known.processName = known.comm;
            return known;
        }
        if (cmdline) {
            if (auto path = commandPath(*cmdline, stat.comm)) known.path = std::move(*path);
        }
        if (known.path.empty()) known.path = known.comm;
    }
    if (auto cgroup = folders.read(stat.pid, "cgroup", buffer)) known.controlGroup = controlGroupOf(*cgroup);
    return known;
}

void ProcessReader::readOwnPages(std::int32_t pid, Known& known) {
    if (known.ownResident == known.residentPages) return;
    known.ownResident = known.residentPages;
    known.ownPages = known.residentPages;
    known.ownRead = false;
    std::array<char, 512> buffer;
    if (const auto statm = folders_->read(pid, "statm", buffer)) {
        if (const auto own = ownResidentPages(*statm)) {
            known.ownPages = *own;
            known.ownRead = true;
        }
    }
}

bool ProcessReader::readShare(std::int32_t pid, Known& known) {
    std::array<char, 4096> buffer;
    const auto rollup = folders_->read(pid, "smaps_rollup", buffer);
    if (rollup) {
        if (const auto share = proportionalShare(*rollup)) {
            known.share = *share;
            known.shareOwnPages = known.ownPages;
            return true;
        }
    }
    // Another user's process stays another user's; a kernel without the split stays so too. (A
    // process that ended in between is not there any more.)
    known.shareUnreadable = rollup ? true : !rollup.error().isMissing();
    return false;
}

void ProcessReader::readMemory(std::vector<ProcessReading>& readings, std::unordered_map<std::int32_t, Known>& known) {
    // Who may share anonymous pages: a process running the program its parent, a child or a brother
    // or sister runs.
    std::unordered_map<std::int32_t, const std::string*> programs;
    std::map<std::pair<std::int32_t, std::string_view>, int> families;
    for (const auto& reading : readings) {
        if (reading.isKernelThread) continue;
        programs.emplace(reading.pid, &reading.path);
        ++families[{known.at(reading.pid).parent, reading.path}];
    }
    std::unordered_set<std::int32_t> sharing;
    for (const auto& reading : readings) {
        if (reading.isKernelThread) continue;
        const std::int32_t parent = known.at(reading.pid).parent;
        if (const auto found = programs.find(parent); found != programs.end() && *found->second == reading.path) {
            sharing.insert(reading.pid);
            sharing.insert(parent);
        }
        if (families[{parent, reading.path}] > 1) sharing.insert(reading.pid);
    }
    // Own pages for every process, then shares within the budget for those that may share: first
    // for those with none yet, the largest first (where a share can differ most from the own pages
    // that stand in for it), then for those due again, the longest due first.
    std::vector<std::pair<std::int32_t, Known*>> due;
    for (const auto& reading : readings) {
        Known& facts = known.at(reading.pid);
        if (facts.isKernelThread) continue;
        readOwnPages(reading.pid, facts);
        if (sharing.contains(reading.pid) && !facts.shareUnreadable && (!facts.share || facts.shareDueAt <= readings_))
            due.emplace_back(reading.pid, &facts);
    }
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        const Known& first = *a.second;
        const Known& second = *b.second;
        if (first.share.has_value() != second.share.has_value()) return !first.share;
        if (!first.share) return first.ownPages > second.ownPages;
        return first.shareDueAt < second.shareDueAt;
    });
    std::uint64_t spent = 0;
    for (auto& [pid, facts] : due) {
        if (spent >= options_.shareBudget) break;
        if (readShare(pid, *facts)) facts->shareDueAt = readings_ + memoryRefresh;
        spent = files::saturatingAdd(spent,
                                     std::max(shareFloor, files::saturatingMultiply(facts->residentPages, pageSize_)));
    }
    for (auto& reading : readings) {
        const Known& facts = known.at(reading.pid);
        if (facts.isKernelThread) {
            reading.memory = 0;
        } else if (!sharing.contains(reading.pid)) {
            // It shares no anonymous pages: its own are its share.
            reading.memory = files::saturatingMultiply(facts.ownPages, pageSize_);
            reading.memoryIsShare = facts.ownRead;
        } else if (facts.share && !facts.shareUnreadable) {
            // The share as worked out, with the pages the process took or gave up on its own since.
            const bool grew = facts.ownPages >= facts.shareOwnPages;
            const std::uint64_t change = files::saturatingMultiply(
                grew ? facts.ownPages - facts.shareOwnPages : facts.shareOwnPages - facts.ownPages, pageSize_);
            reading.memory =
                grew ? files::saturatingAdd(*facts.share, change) : (*facts.share > change ? *facts.share - change : 0);
            reading.memoryIsShare = true;
        } else {
            reading.memory = files::saturatingMultiply(facts.ownPages, pageSize_);
            reading.memoryIsShare = false;
        }
    }
}

std::optional<std::vector<ProcessReading>> ProcessReader::read() {
    if (!folders_) {
        auto opened = platform::ProcessFolders::open(options_.root);
        if (!opened) return std::nullopt;
        folders_.emplace(std::move(opened).value());
    }
    const auto ids = folders_->processIds();
    if (!ids) return std::nullopt;

    // The files of the processes that are gone close first, making room for others.
    for (auto& [pid, known] : known_) {
        if (known.statFile.valid() && !std::binary_search(ids->begin(), ids->end(), pid)) {
            known.statFile.reset();
            --openFiles_;
        }
    }
    std::unordered_map<std::int32_t, Known> seen;
    seen.reserve(ids->size());
    std::vector<ProcessReading> readings;
    readings.reserve(ids->size());
    std::array<char, 4096> statBuffer;
    ++readings_;
    for (const std::int32_t pid : *ids) {
        // The file kept open reads while its process lives; a process that ended since reads no
        // more, and one that took its id is found anew.
        Known* previous = nullptr;
        if (auto found = known_.find(pid); found != known_.end()) previous = &found->second;
        std::optional<std::string_view> text;
        platform::UniqueFd statFile;
        if (previous && previous->statFile.valid()) {
            if (auto again = platform::ProcessFolders::readAgain(previous->statFile.get(), statBuffer)) {
                text = *again;
                statFile = std::move(previous->statFile);
            } else {
                previous->statFile.reset();
                --openFiles_;
            }
        }
        if (!text) {
            // A process that ended since the listing has no files any more: it is simply not there.
            auto opened = folders_->openFile(pid, "stat");
            if (!opened) continue;
            auto fresh = platform::ProcessFolders::readAgain(opened->get(), statBuffer);
            if (!fresh) continue;
            text = *fresh;
            if (openFiles_ < openFilesLimit_) {
                statFile = std::move(*opened);
                ++openFiles_;
            }
        }
        const auto stat = parseStat(*text);
        if (!stat || stat->hasEnded()) {
            if (statFile.valid()) --openFiles_;
            continue;
        }

        Known known;
        if (previous && previous->startTime == stat->startTime && previous->comm == stat->comm) {
            known = std::move(*previous);
            if (!known.settled) {
                Known learnt = learn(*folders_, *stat);
                learnt.ownResident = known.ownResident;
                learnt.ownPages = known.ownPages;
                learnt.ownRead = known.ownRead;
                learnt.share = known.share;
                learnt.shareOwnPages = known.shareOwnPages;
                learnt.shareDueAt = known.shareDueAt;
                learnt.shareUnreadable = known.shareUnreadable;
                known = std::move(learnt);
                known.settled = true;
            }
        } else {
            known = learn(*folders_, *stat);
        }
        known.startTime = stat->startTime;
        known.statFile = std::move(statFile);

        ProcessReading reading;
        reading.pid = pid;
        reading.uid = known.uid;
        reading.cpuTime = static_cast<double>(stat->cpuTicks) / static_cast<double>(ticksPerSecond_);
        known.residentPages = stat->residentPages;
        known.parent = stat->parent;
        reading.memory = known.isKernelThread ? 0 : files::saturatingMultiply(stat->residentPages, pageSize_);
        reading.path = known.path;
        reading.isKernelThread = known.isKernelThread;
        reading.controlGroup = known.controlGroup;
        reading.startTime = stat->startTime;
        reading.processName = known.processName;
        readings.push_back(std::move(reading));
        seen.emplace(pid, std::move(known));
    }
    // The files of processes that ended between the listing and their reading close with them.
    for (const auto& [pid, gone] : known_)
        if (gone.statFile.valid()) --openFiles_;
    known_ = std::move(seen);
    if (options_.readsMemory) readMemory(readings, known_);
    return readings;
}

}  // namespace system_monitor
