#include "system-monitor/ProcessReader.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/ProcessLauncher.h"
#include "support/Task.h"
#include "system-monitor/SystemFiles.h"

namespace system_monitor {

std::string ProcessReading::name() const {
    std::string_view rest(path);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return path;
    const auto slash = rest.rfind('/');
    return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

namespace ProcessReader {

namespace {

// The length of a line break starting at i (0 when there is none): LF, VT, FF, CR, CR LF, and the
// UTF-8 forms of U+0085, U+2028 and U+2029.
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[i + 2]);
        if (last == 0xA8 || last == 0xA9) return 3;
    }
    return 0;
}

}  // namespace

std::vector<ProcessReading> parseOutput(std::string_view text) {
    std::vector<ProcessReading> readings;
    std::size_t start = 0;
    std::size_t i = 0;
    const auto take = [&](std::size_t end) {
        if (end > start) {
            if (auto reading = parseLine(text.substr(start, end - start))) readings.push_back(std::move(*reading));
        }
    };
    while (i < text.size()) {
        if (const std::size_t length = lineBreakAt(text, i)) {
            take(i);
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    take(text.size());
    return readings;
}

std::optional<double> parseCPUTime(std::string_view text) {
    double total = 0;
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        const auto days = files::parseDecimal(text.substr(0, dash));
        if (!days) return std::nullopt;
        total = *days * 86400.0;
        text = text.substr(dash + 1);
        // A second minus would make a field after the days, and so the time, negative.
        if (text.find('-') != std::string_view::npos) return std::nullopt;
    }
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto colon = text.find(':');
        const auto piece = text.substr(0, colon);
        if (!piece.empty()) pieces.push_back(piece);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (pieces.empty() || pieces.size() > 3) return std::nullopt;
    double multiplier = 1;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        const auto value = files::parseDecimal(*piece);
        if (!value) return std::nullopt;
        total += *value * multiplier;
        multiplier *= 60;
    }
    if (!std::isfinite(total)) return std::nullopt;  // a number of days too large for any clock
    return total;
}

std::optional<ProcessReading> parseLine(std::string_view line) {
    std::string_view pieces[4];
    std::size_t i = 0;
    for (auto& piece : pieces) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i == start) return std::nullopt;
        piece = line.substr(start, i - start);
    }
    while (i < line.size() && line[i] == ' ') ++i;
    const std::string_view command = line.substr(i);
    if (command.empty() || command.front() == '<' || command.front() == '(') return std::nullopt;

    const auto pid = files::parseSigned(pieces[0]);
    if (!pid || *pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    std::string_view uidText = pieces[1];
    if (!uidText.empty() && uidText.front() == '+') uidText.remove_prefix(1);
    const auto uid = files::parseSigned(uidText);
    if (!uid || *uid < 0 || *uid > std::numeric_limits<std::uint32_t>::max() || uidText.front() == '-') {
        return std::nullopt;
    }
    const auto cpuTime = parseCPUTime(pieces[2]);
    if (!cpuTime) return std::nullopt;
    std::string_view rssText = pieces[3];
    if (!rssText.empty() && rssText.front() == '+') rssText.remove_prefix(1);
    const auto rss = files::parseUnsignedSaturating(rssText);
    if (!rss || *rss == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    std::uint64_t memory = 0;
    if (__builtin_mul_overflow(*rss, std::uint64_t{1024}, &memory)) return std::nullopt;

    return ProcessReading{static_cast<std::int32_t>(*pid), static_cast<std::uint32_t>(*uid), *cpuTime, memory,
                          std::string(command)};
}

std::optional<std::uint64_t> footprintFromSmapsRollup(std::string_view text) {
    std::optional<std::uint64_t> total;
    for (const auto line : files::lines(text)) {
        const auto columns = files::fields(line);
        if (columns.size() < 2 || (columns[0] != "Private_Dirty:" && columns[0] != "SwapPss:")) continue;
        const auto kib = files::parseUnsignedSaturating(columns[1]);
        if (!kib) continue;
        total = files::saturatingAdd(total.value_or(0), files::saturatingMultiply(*kib, 1024));
    }
    return total;
}

bool isKernelThreadStat(std::string_view stat) {
    // The name in parentheses may hold spaces and parentheses: the fields start after the last ")".
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return false;
    const auto rest = files::fields(stat.substr(close + 1));
    // state, ppid, pgrp, session, tty_nr, tpgid, flags
    if (rest.size() < 7) return false;
    const auto flags = files::parseUnsignedSaturating(rest[6]);
    constexpr std::uint64_t kernelThread = 0x00200000;  // PF_KTHREAD
    return flags && (*flags & kernelThread) != 0;
}

std::optional<std::string> controlGroupOf(std::string_view cgroup) {
    std::optional<std::string> systemd;
    for (auto line : files::lines(cgroup)) {
        if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
        if (const auto at = line.find(":name=systemd:"); at != std::string_view::npos)
            systemd = std::string(line.substr(at + 14));
    }
    return systemd;
}

void fillFromProc(std::vector<ProcessReading>& readings, std::string_view root,
                  std::optional<std::uint32_t> footprintUser) {
    const std::string proc = files::rooted(root, "/proc/");
    for (auto& reading : readings) {
        const std::string folder = proc + std::to_string(reading.pid);
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(folder + "/exe", unreadable).string();
        if (!unreadable && target.starts_with('/')) {
            std::string_view path(target);
            constexpr std::string_view deleted = " (deleted)";
            if (path.size() > deleted.size() && path.substr(path.size() - deleted.size()) == deleted) {
                path.remove_suffix(deleted.size());
            }
            reading.path.assign(path);
        }
        if (const auto stat = files::readText(folder + "/stat", 4096))
            reading.isKernelThread = isKernelThreadStat(*stat);
        if (const auto cgroup = files::readText(folder + "/cgroup", 65536))
            reading.controlGroup = controlGroupOf(*cgroup);
        if (reading.uid == footprintUser) {
            if (const auto text = files::readText(folder + "/smaps_rollup", 65536)) {
                if (const auto footprint = footprintFromSmapsRollup(*text)) reading.memory = *footprint;
            }
        }
    }
}

std::optional<std::vector<ProcessReading>> read(const Options& options, std::stop_token stop) {
    support::Clock& clock = options.clock ? *options.clock : support::SystemClock::shared();

    platform::ProcessRequest request;
    request.executable = options.executable;
    request.arguments = {"-axww", "-o", "pid=,uid=,time=,rss=,comm="};
    request.standardOutput = platform::OutputTarget::captured(outputLimit, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::discarded();

    using Outcome = std::optional<std::string>;
    // The listing runs on its own thread so that the time-out is measured on the injected clock; when
    // it passes (or the caller stops), the stop token makes the launcher kill ps's group, and the
    // thread is joined, with ps reaped, before this returns.
    support::Task<Outcome> listing(
        [request](std::stop_token listingStop) -> Outcome {
            auto result = platform::ProcessLauncher::run(request, listingStop);
            if (!result || !result->termination.succeeded() || result->timedOut) return std::nullopt;
            return std::move(result->standardOutput);
        },
        "SystemMonitor.ps");
    const auto future = listing.future();
    const auto waited = future.waitFor(clock, options.timeout, stop);
    if (waited != support::WaitResult::ready) {
        listing.cancel();
        future.wait();
        return std::nullopt;
    }
    const Outcome& output = future.get();
    if (!output) return std::nullopt;

    auto readings = parseOutput(*output);
    if (options.fillFromProc) {
        const auto footprintUser =
            options.readsFootprints ? std::optional(options.ownUser.value_or(::getuid())) : std::nullopt;
        fillFromProc(readings, options.root, footprintUser);
    }
    return readings;
}

}  // namespace ProcessReader

}  // namespace system_monitor
