#pragma once
// The process reader: one listing of every process on the machine from "/bin/ps", one reading per
// usable line. It keeps no state between calls; the parsing steps are pure.
//
// ps is run as "-axww -o pid=,uid=,time=,rss=,comm=": every process of every user, unlimited width,
// no header; the columns are process id, user id, processor time, resident size (KiB), command.
// Its output is read up to 16 MiB; past that ps is killed and the listing yields nothing. A listing
// that takes longer than its time-out (5 s) is stopped the same way; ps is always reaped.
//
// Linux's ps prints the command name cut to 15 characters, so after parsing the reader fills in
// each process's executable path from /proc/<pid>/exe where that link can be read, and, for the
// processes of the user running the program, replaces the resident size by the process's own
// footprint from /proc/<pid>/smaps_rollup where the kernel allows it: its dirty private pages plus
// its share of swapped-out pages (Private_Dirty + SwapPss), which leaves out clean file pages the
// kernel can drop at any time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "support/Clock.h"

namespace system_monitor {

struct ProcessReading {
    std::int32_t pid = 0;
    std::uint32_t uid = 0;
    double cpuTime = 0;
    std::uint64_t memory = 0;
    std::string path;
    /// A thread of the kernel itself (no program of its own), from /proc/<pid>/stat.
    bool isKernelThread = false;
    /// The process's control group ("/user.slice/.../app-flatpak-org.gnome.Calculator-4121.scope"),
    /// from /proc/<pid>/cgroup: it tells the application or service the process runs for.
    std::optional<std::string> controlGroup = std::nullopt;

    /// The last component of path split at "/" (empty components dropped); the path itself when
    /// nothing is left.
    std::string name() const;

    friend bool operator==(const ProcessReading&, const ProcessReading&) = default;
};

namespace ProcessReader {

inline constexpr std::size_t outputLimit = 16 * 1024 * 1024;

struct Options {
    std::string executable = "/bin/ps";
    /// Where /proc is found (tests point it at a fixture); "/" is the machine itself.
    std::string root = "/";
    /// Fill paths and footprints from <root>/proc after parsing.
    bool fillFromProc = true;
    /// How long ps may run before it is stopped; measured on `clock`.
    support::Duration timeout = std::chrono::seconds(5);
    /// The clock of the time-out; the system clock when none is given.
    support::Clock* clock = nullptr;
    /// The user whose processes get their footprint; the program's own user (getuid) when absent.
    std::optional<std::uint32_t> ownUser;
    /// Whether those footprints are read at all (else every reading keeps ps's resident size): each
    /// makes the kernel walk all of the process's memory mappings, the most costly part of a
    /// listing by far, so a caller that shows no memory of processes leaves them out.
    bool readsFootprints = true;
};

/// One listing; nothing when ps cannot be started, fails, ends by a signal or with a non-zero
/// status, writes more than 16 MiB, outlasts its time-out, or the stop token is triggered. An empty
/// list means ps ran but no line could be used.
std::optional<std::vector<ProcessReading>> read(const Options& options = {}, std::stop_token stop = {});

/// The readings of a whole listing, in order; unusable lines are skipped.
std::vector<ProcessReading> parseOutput(std::string_view text);
/// One line; nothing when any column does not read.
std::optional<ProcessReading> parseLine(std::string_view line);
/// "[days-][[hours:]minutes:]seconds" in seconds; nothing when it does not read.
std::optional<double> parseCPUTime(std::string_view text);

/// Fills paths from <root>/proc/<pid>/exe, kernel threads from <root>/proc/<pid>/stat, control
/// groups from <root>/proc/<pid>/cgroup and, for `footprintUser`'s readings (none: no one's), memory
/// from <root>/proc/<pid>/smaps_rollup.
void fillFromProc(std::vector<ProcessReading>& readings, std::string_view root,
                  std::optional<std::uint32_t> footprintUser);
/// Whether a /proc/<pid>/stat text is a kernel thread's (the PF_KTHREAD flag).
bool isKernelThreadStat(std::string_view stat);
/// The control group of a /proc/<pid>/cgroup text: the unified hierarchy's ("0::"), else the
/// systemd hierarchy's; none when neither is there.
std::optional<std::string> controlGroupOf(std::string_view cgroup);
/// Private_Dirty + SwapPss of an smaps_rollup text, in bytes; nothing when neither is present.
std::optional<std::uint64_t> footprintFromSmapsRollup(std::string_view text);

}  // namespace ProcessReader

}  // namespace system_monitor
