#pragma once
// The process reader: one reading of every process on the machine, from the kernel's process
// folders (/proc/<pid>) alone, at a small and steady cost.
//
// Each reading takes the process's "stat" file, which holds what changes: its processor time
// (utime + stime, in clock ticks), its state and, for memory, its resident pages. The file is kept
// open while the process lives and read again from its start, which costs the kernel a third of
// finding it anew (at most `openFiles` at once, a share of the program's limit). What does not
// change while a process runs one program (its executable's path, its user, its control group,
// whether it is a thread of the kernel) is read once per process, and kept while the process lives:
// a process is known by its id and the time it started (a reused id starts later, so it is another
// process), and its facts are read again only when its name changes (a new program) and once more
// on its second reading (a launcher may move it into an application's scope right after it starts).
//
// A process's path is its executable (the "exe" link); where that link cannot be read (another
// user's process) the first word of its command line, when it names the same program as the
// kernel's name of it; else that name. Threads of the kernel (the PF_KTHREAD flag, or neither an
// executable nor a command line) keep their own names. Processes that have ended and wait to be
// collected (zombies) are left out.
//
// Memory: what each process holds of the machine's memory as its share, so that the processes'
// figures add up to no more than the memory in use: its anonymous and shared-memory pages, each
// page that n processes map counting 1/n to each. Pages of files it maps are the page cache's,
// which the system frees as it needs. Anonymous pages are shared only between a process and those
// it forked without starting another program, which run the same program: a process whose parent,
// children or brothers and sisters run other programs shares none, and its share is its own
// resident anonymous pages ("statm": resident less file-backed and shared-memory pages, read again
// only when its resident size changed; the shared memory it maps is left to those that share). For the others the kernel works the share out, Pss_Anon +
// Pss_Shmem of "smaps_rollup", by walking the process's pages, which costs about as much as the
// process is large (tens of milliseconds for a gigabyte); a reading works out shares for at most
// `shareBudget` bytes of resident memory (each process counting as at least `shareFloor`, the
// first one read whatever its size): first for processes that have none yet, the largest first,
// then for those whose share was worked out `memoryRefresh` readings ago or more (sharers come and
// go), the longest due first. Between those reads its share follows its own pages, which grow and
// shrink with the pages it holds alone. One whose share is not worked out yet, or cannot be
// (another user's process, for a program that is not root; a kernel older than 5.8, which does
// not split the share), has its own pages, which count a page it shares in each of its sharers:
// that figure is marked as not a share (`memoryIsShare`), for the sampler to fit within what is in
// use. A caller that shows no memory of processes reads none of this.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/processes/ProcessFolders.h"

namespace system_monitor {

struct ProcessReading {
    std::int32_t pid = 0;
    std::uint32_t uid = 0;
    /// Processor time used since it started, in seconds.
    double cpuTime = 0;
    /// Bytes of memory: its share (see above), or with `memoryIsShare` false an estimate.
    std::uint64_t memory = 0;
    std::string path;
    /// A thread of the kernel itself (no program of its own).
    bool isKernelThread = false;
    /// The process's control group ("/user.slice/.../app-flatpak-org.gnome.Calculator-4121.scope"):
    /// it tells the application or service the process runs for.
    std::optional<std::string> controlGroup = std::nullopt;
    /// When it started, in clock ticks after boot: with `pid`, what tells one process from another.
    std::uint64_t startTime = 0;
    /// The name shown for it when its path does not give one (a thread of the kernel: "kworker/0:1").
    std::optional<std::string> processName = std::nullopt;
    /// Whether `memory` is the process's proportional share, which adds up over processes.
    bool memoryIsShare = false;

    /// `processName` when set; else the last component of path split at "/" (empty components
    /// dropped), or the path itself when nothing is left.
    std::string name() const;

    friend bool operator==(const ProcessReading&, const ProcessReading&) = default;
};

/// What a process's "stat" file says that a reading uses.
struct ProcessStat {
    std::int32_t pid = 0;
    std::string_view comm;  ///< the kernel's name of it (at most 15 bytes), inside the text read
    char state = '?';
    std::int32_t parent = 0;  ///< its parent's id (0 for the first processes)
    std::uint64_t flags = 0;
    std::uint64_t cpuTicks = 0;   ///< utime + stime
    std::uint64_t startTime = 0;  ///< clock ticks after boot
    std::uint64_t residentPages = 0;

    bool isKernelThread() const noexcept;
    /// A zombie (or a dead task): ended, waiting to be collected.
    bool hasEnded() const noexcept;
};

class ProcessReader {
public:
    struct Options {
        /// Where /proc is found (tests point it at a fixture); "/" is the machine itself.
        std::string root = "/";
        /// Whether the processes' memory is read at all (see above); a caller that shows no
        /// memory of processes leaves it out, and every process then has its resident size.
        bool readsMemory = true;
        /// The resident bytes whose shares one reading works out, at most (see above).
        std::uint64_t shareBudget = 256u << 20;
        /// Clock ticks per second and the page size; the kernel's when 0.
        std::int64_t ticksPerSecond = 0;
        std::uint64_t pageSize = 0;
        /// How many processes' files may be kept open; when 0, a quarter of the program's limit of
        /// open files, at most 1024.
        std::size_t openFiles = 0;
    };

    ProcessReader();
    explicit ProcessReader(Options options);

    /// Every process now, by ascending id; nothing when the process folders cannot be listed.
    std::optional<std::vector<ProcessReading>> read();
    /// Forgets what it knows of the processes, so that the next reading reads every fact again.
    void forget() {
        known_.clear();
        openFiles_ = 0;
    }
    /// How many processes it knows the facts of (those of the last reading).
    std::size_t knownCount() const noexcept { return known_.size(); }
    /// How many processes' files it keeps open.
    std::size_t openFileCount() const noexcept { return openFiles_; }

    // The readers of the files, pure.
    static std::optional<ProcessStat> parseStat(std::string_view text);
    /// After how many readings a process's share of memory is worked out again.
    static constexpr std::uint64_t memoryRefresh = 30;
    /// What a process counts for at least against the budget of a reading.
    static constexpr std::uint64_t shareFloor = 1u << 20;

    /// The resident pages a "statm" text gives less those of files and shared memory (its
    /// anonymous pages, those it shares with a parent it was forked from included); nothing when
    /// it does not read.
    static std::optional<std::uint64_t> ownResidentPages(std::string_view statm);
    /// The bytes a "smaps_rollup" text gives the process as its share, Pss_Anon + Pss_Shmem;
    /// nothing without them.
    static std::optional<std::uint64_t> proportionalShare(std::string_view smapsRollup);
    /// The effective user id of a "status" text.
    static std::optional<std::uint32_t> effectiveUser(std::string_view status);
    /// The program a "cmdline" text (NUL-separated arguments) starts, when its first word names the
    /// program the kernel calls `comm`: that word, without arguments a process wrote into it.
    static std::optional<std::string> commandPath(std::string_view cmdline, std::string_view comm);
    /// The executable of an "exe" link's target: a path, without the " (deleted)" of a replaced
    /// file; nothing for anything else.
    static std::optional<std::string> executablePath(std::string_view target);
    /// The control group of a "cgroup" text: the unified hierarchy's ("0::"), else the systemd
    /// hierarchy's; none when neither is there.
    static std::optional<std::string> controlGroupOf(std::string_view cgroup);

private:
    struct Known {
        std::uint64_t startTime = 0;
        std::string comm;
        bool settled = false;  ///< its facts were read on two readings
        std::uint32_t uid = 0;
        std::string path;
        bool isKernelThread = false;
        std::optional<std::string> controlGroup;
        std::optional<std::string> processName;
        /// Its parent in the last reading.
        std::int32_t parent = 0;
        /// Its resident pages in the last reading; those "statm" was last read at, and the pages
        /// it then said are the process's own.
        std::uint64_t residentPages = 0;
        std::uint64_t ownResident = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t ownPages = 0;
        bool ownRead = false;  ///< "statm" said them (else they are its resident pages)
        /// Its share when last worked out, its own pages then, and the reading it is due again.
        std::optional<std::uint64_t> share;
        std::uint64_t shareOwnPages = 0;
        std::uint64_t shareDueAt = 0;
        /// Its "smaps_rollup" could not be read (another user's): its own pages stand in from then on.
        bool shareUnreadable = false;
        /// Its "stat" file, kept open to be read again (within `openFilesLimit`).
        platform::UniqueFd statFile;
    };

    Known learn(const platform::ProcessFolders& folders, const ProcessStat& stat) const;
    /// Its own pages from "statm", read again when its resident size changed.
    void readOwnPages(std::int32_t pid, Known& known);
    /// Works out its share from "smaps_rollup"; false when it cannot be read.
    bool readShare(std::int32_t pid, Known& known);
    /// The memory of every process of a reading (see above), in `readings` and `known`.
    void readMemory(std::vector<ProcessReading>& readings, std::unordered_map<std::int32_t, Known>& known);

    Options options_;
    std::optional<platform::ProcessFolders> folders_;  // opened on the first reading
    std::uint64_t readings_ = 0;
    std::int64_t ticksPerSecond_;
    std::uint64_t pageSize_;
    std::size_t openFilesLimit_;
    std::size_t openFiles_ = 0;
    std::unordered_map<std::int32_t, Known> known_;  // by process id
};

}  // namespace system_monitor
