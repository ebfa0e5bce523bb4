#include "system-monitor/ProcessReader.h"

#include <algorithm>
#include <array>
#include <limits>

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

void ProcessReader::readMemory(std::int32_t pid, const ProcessStat& stat, Known& known) {
    // Its share changes with its own size, and with its sharers: read again when the size changed,
    // and at least every `memoryRefresh` readings, the processes first read together each in a
    // turn of its own so that those reads spread.
    const bool first = known.memoryResident == std::numeric_limits<std::uint64_t>::max();
    if (!first && known.memoryResident == stat.residentPages && readings_ < known.memoryDueAt) return;
    known.memoryResident = stat.residentPages;
    known.memoryDueAt = readings_ + memoryRefresh - (first ? static_cast<std::uint64_t>(pid) % memoryRefresh : 0);
    if (!known.shareUnreadable) {
        std::array<char, 4096> buffer;
        const auto rollup = folders_->read(pid, "smaps_rollup", buffer);
        if (rollup) {
            if (const auto share = proportionalShare(*rollup)) {
                known.memory = *share;
                known.memoryIsShare = true;
                return;
            }
        }
        // Another user's process stays another user's; a kernel without the split stays so too.
        known.shareUnreadable = rollup ? true : !rollup.error().isMissing();
    }
    std::array<char, 512> buffer;
    std::uint64_t pages = stat.residentPages;
    if (const auto statm = folders_->read(pid, "statm", buffer)) {
        if (const auto own = ownResidentPages(*statm)) pages = *own;
    }
    known.memory = files::saturatingMultiply(pages, pageSize_);
    known.memoryIsShare = false;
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
                learnt.memoryResident = known.memoryResident;
                learnt.memoryDueAt = known.memoryDueAt;
                learnt.memory = known.memory;
                learnt.memoryIsShare = known.memoryIsShare;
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
        if (known.isKernelThread) {
            reading.memory = 0;
        } else if (options_.readsMemory) {
            readMemory(pid, *stat, known);
            reading.memory = known.memory;
            reading.memoryIsShare = known.memoryIsShare;
        } else {
            reading.memory = files::saturatingMultiply(stat->residentPages, pageSize_);
        }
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
    return readings;
}

}  // namespace system_monitor
