#pragma once
// A temporary folder standing in for the machine's root: tests write the few /proc and /sys files
// a reader needs and point the reader at it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/testing/TempFolder.h"

namespace system_monitor_tests {

/// One process of a fixture /proc tree, as the kernel shows it.
struct ProcessFiles {
    std::int32_t pid = 0;
    std::string comm = {};
    std::uint64_t ticks = 0;  ///< utime + stime (written as two halves)
    std::uint64_t start = 1;  ///< clock ticks after boot
    std::uint32_t uid = 1000;
    std::optional<std::string> exe = std::nullopt;  ///< the exe link's target; none: no link (a kernel thread)
    std::string cmdline = {};                       ///< arguments separated by NUL
    bool kernelThread = false;
    char state = 'S';
    std::int32_t parent = 1;
    std::uint64_t residentPages = 0;
    std::optional<std::string> statm = std::nullopt;
    std::optional<std::string> cgroup = std::nullopt;
    std::optional<std::string> smapsRollup = std::nullopt;
};

/// A "smaps_rollup" text with these proportional shares (and the other lines the kernel writes).
inline std::string rollupText(std::uint64_t rssKiB, std::uint64_t pssAnonKiB, std::uint64_t pssFileKiB,
                              std::uint64_t pssShmemKiB) {
    const auto line = [](const char* name, std::uint64_t kib) {
        std::string text = std::string(name) + ":";
        const std::string number = std::to_string(kib);
        text.append(text.size() + number.size() < 20 ? 20 - text.size() - number.size() : 1, ' ');
        return text + number + " kB\n";
    };
    return "55de10928000-7ffdadeba000 ---p 00000000 00:00 0                          [rollup]\n" + line("Rss", rssKiB) +
           line("Pss", pssAnonKiB + pssFileKiB + pssShmemKiB) + line("Pss_Dirty", pssAnonKiB) +
           line("Pss_Anon", pssAnonKiB) + line("Pss_File", pssFileKiB) + line("Pss_Shmem", pssShmemKiB) +
           line("Shared_Clean", rssKiB / 2) + line("Private_Dirty", pssAnonKiB) + line("Swap", 0) + line("SwapPss", 0);
}

/// The "stat" line of a process: pid (comm) state ppid pgrp session tty tpgid flags minflt
/// cminflt majflt cmajflt utime stime cutime cstime priority nice threads itreal start vsize rss ...
inline std::string statLine(const ProcessFiles& p) {
    const std::uint64_t flags = p.kernelThread ? 0x00208040 : 0x00400100;
    const std::uint64_t stime = p.ticks / 2;
    return std::to_string(p.pid) + " (" + p.comm + ") " + p.state + " " + std::to_string(p.parent) + " " +
           std::to_string(p.pid) + " " + std::to_string(p.pid) + " 0 -1 " + std::to_string(flags) + " 120 0 0 0 " +
           std::to_string(p.ticks - stime) + " " + std::to_string(stime) + " 7 7 20 0 1 0 " + std::to_string(p.start) +
           " 1000000 " + std::to_string(p.residentPages) +
           " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
}

class FixtureRoot : public support::testing::TempFolder {
public:
    FixtureRoot() : TempFolder("pardle-sysmon") {}

    /// Writes a file at a path like "/proc/stat", making its folders.
    void write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = path() + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path() + relative); }
    void link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path file = path() + relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        std::filesystem::create_symlink(target, file);
    }
    void remove(const std::string& relative) const { std::filesystem::remove_all(path() + relative); }
    /// The files of one process under /proc/<pid>, those of an earlier call rewritten in place (a
    /// reader may keep a file open, as the kernel's files are read again).
    void process(const ProcessFiles& p) const {
        const std::string folder = "/proc/" + std::to_string(p.pid);
        for (const char* file : {"/exe", "/statm", "/cgroup", "/smaps_rollup"}) remove(folder + file);
        write(folder + "/stat", statLine(p));
        write(folder + "/status", "Name:\t" + p.comm + "\nPPid:\t" + std::to_string(p.parent) + "\nUid:\t" +
                                      std::to_string(p.uid) + "\t" + std::to_string(p.uid) + "\t" +
                                      std::to_string(p.uid) + "\t" + std::to_string(p.uid) + "\n");
        write(folder + "/cmdline", p.cmdline);
        if (p.exe) link(folder + "/exe", *p.exe);
        if (p.statm) write(folder + "/statm", *p.statm);
        if (p.cgroup) write(folder + "/cgroup", *p.cgroup);
        if (p.smapsRollup) write(folder + "/smaps_rollup", *p.smapsRollup);
    }
    /// An executable shell script.
    std::string script(const std::string& relative, const std::string& body) const {
        write(relative, "#!/bin/sh\n" + body + "\n");
        ::chmod((path() + relative).c_str(), 0755);
        return path() + relative;
    }
};

}  // namespace system_monitor_tests
