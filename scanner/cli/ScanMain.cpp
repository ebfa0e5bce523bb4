// pardle-scan: scans one folder (the home folder by default) and prints what it found: totals,
// counts, issues, duration and entries per second, then the space of the volume that holds it.
// Progress goes to standard error while it runs, when standard error is a terminal.
//   pardle-scan [--json] [--threads N] [--quiet] [PATH]
// With --json it prints one JSON object (entries, allocated, logical, issues, seconds, ...);
// "walkSeconds" is the time from the start of main (the libraries loaded) to the finished scan,
// which is what the minimal walk times of itself. File names are bytes: a text field whose bytes
// are not UTF-8 holds them repaired (U+FFFD) and gets "<field>Base64" beside it, its exact bytes.
// Exit status: 0 scanned, 1 the scan failed, 2 a wrong command line.

#include <getopt.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Logger.h"
#include "platform/ProcessResources.h"
#include "scanner/DiskScanner.h"
#include "space-accounting/SpaceBreakdown.h"
#include "space-accounting/SpaceText.h"
#include "support/ByteCount.h"
#include "support/Clock.h"
#include "support/Json.h"
#include "support/Translation.h"
#include "support/Unicode.h"

using namespace scanner;

namespace {

constexpr const char* program = "pardle-scan";

std::string helpText() {
    return support::trText(
        "Scanner",
        "Usage: pardle-scan [OPTION]... [PATH]\n"
        "Scan the folder PATH (your home folder when none is given) and print how much space it takes:\n"
        "allocated and logical size, the number of folders, files and links, the folders that could\n"
        "not be read, and the space of the volume that holds it.\n"
        "\n"
        "  -j, --json         print one JSON object instead of text\n"
        "  -t, --threads=N    scan with N threads (default: one per processor)\n"
        "  -q, --quiet        show no progress (progress is shown only on a terminal)\n"
        "  -h, --help         show this help and exit\n"
        "  -V, --version      show the version and exit\n"
        "\n"
        "Exit status: 0 when the folder was scanned, 1 when it could not be, 2 for a wrong command line.\n");
}

/// A name or message as the terminal shows it on one line: bad bytes as U+FFFD, control
/// characters escaped.
std::string shown(std::string_view bytes) {
    return support::escapedOnOneLine(bytes);
}

// Gives 2 back so that main can return the call directly. The problem may quote an argument, so it
// is escaped to keep the message on one line. In these message patterns a doubled quote prints as
// one.
int usageError(const std::string& problem) {
    std::fprintf(stderr, "%s\n",
                 support::trFormat("Scanner", "{0}: {1} (try ''{0} --help'')")(program, shown(problem)).c_str());
    return 2;
}

/// A number with the fraction digits of the format ("%.3f").
std::string decimal(const char* format, double value) {
    // snprintf cuts off a text longer than the buffer instead of writing past it.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// Every text of the value that is not UTF-8 repaired, with its exact bytes beside it: a text field
/// of an object gets "<field>Base64", a list of texts gets "<field>Base64" with every entry's bytes.
void keepBytes(support::json::Json& value) {
    using support::json::Json;
    // A list has no key to put a sibling field beside, so its texts are only repaired here. The
    // object that holds the list must have saved their bytes already.
    if (value.is_array()) {
        for (auto& element : value) {
            if (element.is_string()) {
                auto& text = element.get_ref<std::string&>();
                if (!support::isValidUTF8(text)) text = support::repairedUTF8(text);
            } else {
                keepBytes(element);
            }
        }
        return;
    }
    if (!value.is_object()) return;
    // The new fields wait here until the walk is over, because adding them to the object inside
    // the loop would change what is being walked.
    std::vector<std::pair<std::string, Json>> exact;
    for (auto& [key, field] : value.items()) {
        if (field.is_string()) {
            const auto& text = field.get_ref<const std::string&>();
            // A valid text gets no sibling, so a missing "<field>Base64" tells the reader that the
            // text is exact.
            if (support::isValidUTF8(text)) continue;
            // Must come before the repair: text refers to the field's own string, which the next
            // line overwrites. A path "caf\xe9" becomes "caf" plus U+FFFD, with "Y2Fm6Q==" in
            // pathBase64.
            exact.emplace_back(key + "Base64", support::json::base64(text));
            field = support::repairedUTF8(text);
        } else if (field.is_array()) {
            // One bad text is enough to encode the whole list, so that both lists share their
            // indexes. The loop stops at the first element that is not a text, which leaves bytes
            // shorter than field; the size check then drops it, and a mixed list gets no sibling.
            bool anyBytes = false;
            Json bytes = Json::array();
            for (const auto& element : field) {
                if (!element.is_string()) break;
                const auto& text = element.get_ref<const std::string&>();
                anyBytes = anyBytes || !support::isValidUTF8(text);
                bytes.push_back(support::json::base64(text));
            }
            if (anyBytes && bytes.size() == field.size()) exact.emplace_back(key + "Base64", std::move(bytes));
            // Repairs the list's texts, so it has to follow the encoding above.
            keepBytes(field);
        } else {
            // Descends into nested objects; numbers, booleans and null return at the object check.
            keepBytes(field);
        }
    }
    for (auto& [key, bytes] : exact) value[key] = std::move(bytes);
}

/// In the file style, then exactly: "1.25 GB (1,250,000,000 bytes)"; below 1000 bytes only "999 bytes".
std::string amount(std::uint64_t bytes) {
    // The plural argument is signed, so a count above the signed maximum is held at that maximum
    // instead of turning negative.
    const auto count =
        static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
    if (bytes < 1000) return support::trFormat("Scanner", "{0, plural, one {# byte} other {# bytes}}")(count);
    return support::trFormat("Scanner", "{0} ({1, plural, one {# byte} other {# bytes}})")(
        support::ByteCountFormat{.zero = support::ByteCountFormat::Zero::digits}.format(bytes), count);
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before any other work, so that walkSeconds includes reading the options. A steady
    // clock is not moved by changes to the system time.
    const auto mainStarted = std::chrono::steady_clock::now();
    platform::setJournalIdentifier(PARDLE_APP_IDENTIFIER);
    // Its texts are English (it loads no catalog), and so are their figures, as in every program.
    support::setTextLocale(support::textLocaleFor(std::nullopt, [](const char* name) {
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    }));
    bool json = false, quiet = false;
    std::optional<int> threads;

    // With a null flag pointer getopt_long returns the letter in the last column, so long and
    // short spellings share one case below.
    static const option longOptions[] = {
        {"json", no_argument, nullptr, 'j'},    {"threads", required_argument, nullptr, 't'},
        {"quiet", no_argument, nullptr, 'q'},   {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages, so that usageError alone words them. The colon that opens
    // the option string below makes a missing value come back as ':' rather than '?', which lets
    // the two mistakes be told apart.
    opterr = 0;
    for (;;) {
        const int previous = optind;
        const int choice = getopt_long(argc, argv, ":jt:qhV", longOptions, nullptr);
        if (choice == -1) break;
        const std::string given = previous < argc ? argv[previous] : "";
        switch (choice) {
            case 'j':
                json = true;
                break;
            case 'q':
                quiet = true;
                break;
            case 't': {
                char* end = nullptr;
                // strtol reports overflow through errno but never clears it, so an old value would
                // look like a failure.
                errno = 0;
                const long n = std::strtol(optarg, &end, 10);
                // "many" stops at its first character, "4x" leaves an "x" behind, a number too
                // large for long sets errno, and "0" fails the range. The upper bound also keeps
                // the cast to int exact.
                if (end == optarg || *end != '\0' || errno != 0 || n < 1 || n > 1000)
                    return usageError(support::trFormat(
                        "Scanner", "the number of threads must be a whole number from 1 to 1000, not ''{0}''")(
                        std::string(optarg)));
                threads = static_cast<int>(n);
                break;
            }
            case 'h':
                // Answers at once: options after this one are not looked at, and no scan starts.
                std::fputs(helpText().c_str(), stdout);
                return 0;
            case 'V':
                std::printf("%s %s\n", program, PARDLE_VERSION);
                return 0;
            case ':':
                return usageError(support::trFormat("Scanner", "the option ''{0}'' needs a value")(given));
            default:
                return usageError(support::trFormat("Scanner", "unknown option ''{0}''")(given));
        }
    }
    // After the last option optind points at the first remaining argument, so "/ /usr" leaves two
    // and is refused.
    if (argc - optind > 1)
        return usageError(support::trFormat("Scanner", "one folder at a time, not {0}")(argc - optind));
    std::string path;
    if (optind < argc) {
        path = argv[optind];
    } else {
        const char* home = std::getenv("HOME");
        // An empty HOME counts as unset, otherwise the scan would be given an empty path.
        path = home && *home ? home : "/";
    }

    // Kept after the start because the thread count in both outputs is worked out from it. With no
    // number given, threadCount stays empty and the default applies.
    ScanOptions options{.threadCount = threads, .countsClonesOnce = true};
    auto started = DiskScanner::start(path, options);
    // A scan can fail twice: here, before there is a session, and later in its outcome. Both end
    // with status 1 and one line on standard error.
    if (!started) {
        std::fprintf(stderr, "%s: %s\n", program, shown(started.error().shownMessage()).c_str());
        return 1;
    }
    auto session = *started;
    auto future = session->result();
    auto& clock = support::SystemClock::shared();
    if (!quiet && platform::standardErrorIsTerminal()) {
        // Each turn waits up to a quarter of a second for the result, so a scan that finishes
        // sooner prints no progress line at all.
        while (future.waitFor(clock, support::durationFromSeconds(0.25)) != support::WaitResult::ready) {
            ScanProgress p = session->progress();
            // The byte count is signed, and a negative value cast to unsigned would show as a huge
            // size, so it is raised to 0 first.
            const std::string line = support::trFormat("Scanner",
                                                       "{0, plural, one {# entry} other {# entries}}, {1, plural, one "
                                                       "{# folder} other {# folders}}, {2}, {3} s")(
                p.entriesFound, p.directoriesRead,
                support::formatFileByteCount(
                    static_cast<std::uint64_t>(std::max<std::int64_t>(0, p.allocatedBytesFound))),
                decimal("%.1f", p.elapsedSeconds));
            // The carriage return rewrites the same line, and the three blanks cover what a
            // slightly longer line before it left behind.
            std::fprintf(stderr, "\r%s   ", line.c_str());
            std::fflush(stderr);
        }
        // An empty text at width 60 prints 60 blanks over the progress line; the second carriage
        // return puts the cursor back at the start for the output that follows.
        std::fprintf(stderr, "\r%*s\r", 60, "");
    }
    // Without progress this is where the program waits for the scan. The outcome, and scan below
    // it, are used until the end of main, so future has to stay alive as long.
    const ScanOutcome& outcome = future.get();
    // Measured before the volume is read and the output built, so neither counts towards it.
    const double walkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mainStarted).count();
    if (!outcome) {
        std::fprintf(stderr, "%s: %s\n", program, shown(outcome.error().shownMessage()).c_str());
        return 1;
    }
    const node_model::DiskScan& scan = *outcome;
    const auto& info = scan.info;
    auto root = node_model::NodeID::root;
    std::uint64_t allocated = scan.tree.sizes(root).allocated, logical = scan.tree.sizes(root).logical;
    std::int64_t entries = static_cast<std::int64_t>(scan.tree.count());
    double seconds = info.duration;
    // A duration of 0 gives a rate of 0 instead of a division by zero; 1500 entries in 0.5 s give
    // 3000.
    double rate = seconds > 0 ? static_cast<double>(entries) / seconds : 0;
    // The space of the scanned volume, and how much of it the scan found.
    auto space = space_accounting::SpaceReport::load(info.rootPath);
    // Holds a value exactly when space does, which is why testing space is enough before either is
    // dereferenced below.
    std::optional<space_accounting::SpaceBreakdown> breakdown;
    if (space) breakdown.emplace(*space, &scan);
    const auto issues = scan.issuesWithPaths([](const node_model::ScanIssue&) { return true; });
    if (json) {
        // Read before the JSON is built, so that processor time spent on the output is left out.
        const auto usage = platform::ownProcessUsage();
        support::json::Json out = support::json::Json::object();
        if (space) {
            out["spaceReport"] = support::json::toJson(*space);
            out["spaceBreakdown"] = support::json::toJson(*breakdown);
        } else {
            // An unreadable volume replaces spaceReport and spaceBreakdown with this field; the
            // scan itself still counts as a success.
            out["spaceError"] = space_accounting::describe(space.error());
        }
        out["root"] = info.rootPath;
        out["entries"] = entries;
        out["allocated"] = allocated;
        out["logical"] = logical;
        out["issues"] = info.issues.size();
        support::json::Json issueList = support::json::Json::array();
        for (const auto& [issue, issuePath] : issues) {
            support::json::Json item = {{"reason", std::string(node_model::toString(issue.reason))},
                                        {"path", issuePath}};
            // The field is present only for an issue that carries an error code.
            if (issue.errorCode) item["error"] = std::strerror(*issue.errorCode);
            issueList.push_back(std::move(item));
        }
        out["issueList"] = std::move(issueList);
        out["seconds"] = seconds;
        out["walkSeconds"] = walkSeconds;
        out["entriesPerSecond"] = rate;
        out["directories"] = info.counts.directories;
        out["files"] = info.counts.files;
        out["symlinks"] = info.counts.symlinks;
        out["others"] = info.counts.others;
        out["hardLinkDuplicates"] = info.counts.hardLinkDuplicates;
        out["threads"] = options.effectiveThreadCount();
        out["estimatedByteCount"] = scan.tree.estimatedByteCount();
        out["peakResidentBytes"] = usage.peakResidentBytes;
        out["cpuSeconds"] = usage.processorSeconds;
        // Has to be the last step before dump: until here the paths hold raw file-name bytes, and
        // JSON text must be UTF-8.
        keepBytes(out);
        std::cout << out.dump() << "\n";
        return 0;
    }
    // The line goes in as an argument, not as the format, so a percent sign in a name prints as
    // itself. Nothing is escaped here: callers pass names through shown first.
    const auto print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    print(support::trFormat("Scanner", "Scanned {0}")(shown(info.rootPath)));
    print(support::trFormat("Scanner", "  allocated  {0}")(amount(allocated)));
    print(support::trFormat("Scanner", "  logical    {0}")(amount(logical)));
    print(
        support::trFormat("Scanner",
                          "  entries    {0} (root included): {1, plural, one {# folder} other {# folders}}, "
                          "{2, plural, one {# file} other {# files}}, {3, plural, one {# symlink} other {# symlinks}}, "
                          "{4, plural, one {# other} other {# others}}")(
            entries, info.counts.directories, info.counts.files, info.counts.symlinks, info.counts.others));
    // English has no plural category for zero, so "none" needs the exact match =0.
    print(support::trFormat("Scanner",
                            "  hard links counted once: {0, plural, =0 {none} one {# duplicate} other {# duplicates}}")(
        info.counts.hardLinkDuplicates));
    // Counts them all, although the list below ends after ten.
    print(support::trFormat("Scanner", "  issues     {0}")(info.issues.size()));
    std::size_t listed = 0;
    for (const auto& [issue, issuePath] : issues) {
        // Counts before comparing, so ten issues are printed and the eleventh ends the loop.
        if (++listed > 10) break;
        std::printf("    %s  %s%s\n", std::string(node_model::toString(issue.reason)).c_str(), shown(issuePath).c_str(),
                    issue.errorCode ? (" (" + shown(std::strerror(*issue.errorCode)) + ")").c_str() : "");
    }
    // The plural form needs a whole number, so 2999.6 entries per second shows as 3000; the JSON
    // keeps the fraction.
    print(support::trFormat(
        "Scanner",
        "  duration   {0} s, {1, plural, one {# entry} other {# entries}} per second, {2, plural, one {# thread} "
        "other {# threads}}")(decimal("%.3f", seconds), static_cast<std::int64_t>(std::llround(rate)),
                              options.effectiveThreadCount()));
    if (space) {
        std::fputs(space_accounting::spaceSummary(*space, *breakdown).c_str(), stdout);
    } else {
        print(support::trFormat("Scanner", "The space of the volume could not be read: {0}")(
            shown(space_accounting::describe(space.error()))));
    }
    // Issues found during the scan do not change the status: a folder with unreadable parts still
    // counts as scanned.
    return 0;
}
