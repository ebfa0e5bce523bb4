/*
 * Follows a crash from the run that ends to the scrubbed event kept by the next one. The first
 * test lets a child process crash with a running client, then starts a second client on the same
 * cache folder and reads the JSON files it leaves. Later tests hand report files, errors, hangs or
 * a CrashReport straight to the capturing functions and look at the events in memory. Tests that
 * report through the process-wide client install a recording one first and put a FileCrashClient
 * with empty handlers in its place at the end.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "crash-reports/CapturedEvents.h"
#include "crash-reports/CrashReporting.h"
#include "platform/crash/testing/CrashingChild.h"
#include "support/testing/AsNobody.h"
#include "support/testing/Sanitizers.h"
#include "support/testing/TempFolder.h"

namespace crash_reports {
namespace {

using platform::testing::CrashKind;
using support::testing::TempFolder;

// One scrubber can serve all the tests because its value never changes. Both names have at least
// three characters; the constructor would drop shorter ones.
const ReportScrubber scrubber("/opt/Pardle.app", {"robin"}, {"robins-box"});

/// The set-up's settings with the two crash switches as given.
std::function<void(CrashReportOptions&)> settings(const std::string& cacheFolder, bool crashHandler, bool exceptions) {
    // Captures by copy, so the returned function does not depend on the caller's string staying
    // alive. The switches are set after configureCrashReportOptions so that they win over whatever
    // it puts there.
    return [=](CrashReportOptions& options) {
        configureCrashReportOptions(options, "https://r.example.org/1", scrubber, "org.example@1.4+57", cacheFolder);
        options.enableCrashHandler = crashHandler;
        options.enableUncaughtExceptionReporting = exceptions;
    };
}

/// The events kept in the folder.
std::vector<nlohmann::json> storedEvents(const std::string& folder) {
    std::vector<nlohmann::json> events;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception. The walk does not descend into subfolders, and a malformed JSON file throws and
    // so fails the test.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") events.push_back(nlohmann::json::parse(std::ifstream(it->path())));
    return events;
}

// One row: how the child ends, under which switches, and what the next start must make of it.
struct CrashCase {
    CrashKind kind;
    bool crashHandler;
    bool exceptions;
    /// The type of the event's exception; empty when nothing is captured.
    std::string type;
    // Compared as a prefix, because the fault address that follows "at 0x" differs from run to
    // run.
    std::string value;
    std::string mechanism;
    std::string what;
};

// Each case has three steps: the child starts a client and crashes, a new client starts on the
// same folder, and the stored JSON is compared with the row.
TEST(CrashCapture, ACrashedRunBecomesAScrubbedEventAtTheNextStartAsItsSettingsSay) {
    // The exception rows show which switch decides. With exception reporting on, the event names
    // std::runtime_error whether or not the crash handler is on. With only the crash handler on,
    // the uncaught exception still ends in abort, so the same crash is seen as SIGABRT with the
    // value "Aborted". With both off nothing is captured.
    const std::vector<CrashCase> cases = {
        {CrashKind::segmentationFault, true, true, "SIGSEGV", "Segmentation fault at 0x", "signal", "segfault"},
        {CrashKind::segmentationFault, false, true, "", "", "", "segfault, no crash handler"},
        {CrashKind::stackOverflow, true, false, "SIGSEGV", "Segmentation fault at 0x", "signal", "stack overflow"},
        {CrashKind::abort, true, false, "SIGABRT", "Aborted", "signal", "abort"},
        {CrashKind::abort, false, false, "", "", "", "abort, both off"},
        {CrashKind::uncaughtException, true, true, "std::runtime_error", "Couldn't read <path>", "exception",
         "exception"},
        {CrashKind::uncaughtException, false, true, "std::runtime_error", "Couldn't read <path>", "exception",
         "exception, no crash handler"},
        {CrashKind::uncaughtException, true, false, "SIGABRT", "Aborted", "signal",
         "exception, no exception reporting"},
        {CrashKind::uncaughtException, false, false, "", "", "", "exception, both off"},
    };
    for (const auto& c : cases) {
        // ThreadSanitizer's signal wrapper needs more stack than the handler's own stack holds, so
        // a used-up stack ends there before the handler runs; the other builds check it.
        if (support::testing::underThreadSanitizer && c.kind == CrashKind::stackOverflow) continue;
        // A new folder for each case, so that the count of stored events cannot include those of
        // an earlier row.
        TempFolder folder;
        const auto cache = folder.path() + "/CrashReports";
        const int ended = platform::testing::signalOfCrashingChild(
            [&] {
                // The client is a local of this lambda and is destroyed when it returns, so
                // reporting the crash that follows must not need the client object.
                FileCrashClient client;
                client.start(settings(cache, c.crashHandler, c.exceptions));
                return client.isRunning();
            },
            c.kind);
        // Without our handler, a fault under AddressSanitizer ends in its own report and an exit.
        const bool fault = c.kind == CrashKind::segmentationFault || c.kind == CrashKind::stackOverflow;
        // Only a fault without the crash handler is left out. An abort or an uncaught exception
        // ends in SIGABRT with or without it. Where the handler did run, the child must still die
        // of the original signal, not exit normally.
        if (c.crashHandler || !fault) {
            EXPECT_EQ(ended, fault ? SIGSEGV : SIGABRT) << c.what;
        }

        // The next run: its client turns the report into an event (and installs nothing here).
        FileCrashClient next(CrashHandlers{});
        // Both switches are on here whatever the row says. A row that expects no event therefore
        // proves that the crashed run left nothing to capture, not that this run declined to
        // capture it.
        next.start(settings(cache, true, true));
        const auto events = storedEvents(cache);
        // Holds for rows without an event too: the start leaves no report of an ended run behind.
        EXPECT_TRUE(platform::endedReportFiles(pendingReportsFolder(cache)).empty()) << c.what;
        if (c.type.empty()) {
            EXPECT_TRUE(events.empty()) << c.what;
            continue;
        }
        // Must be an ASSERT, since the next line indexes the vector. It leaves the whole test, so
        // the remaining rows do not run after a failure here.
        ASSERT_EQ(events.size(), 1u) << c.what;
        const auto& event = events[0];
        EXPECT_EQ(event["level"], "fatal") << c.what;
        EXPECT_EQ(event["release"], "org.example@1.4+57") << c.what;
        EXPECT_EQ(event["environment"], "production") << c.what;
        const auto& exception = event["exception"]["values"][0];
        EXPECT_EQ(exception["type"], c.type) << c.what;
        EXPECT_TRUE(exception["value"].get<std::string>().starts_with(c.value)) << c.what << exception["value"];
        EXPECT_EQ(exception["mechanism"]["type"], c.mechanism) << c.what;
        const auto& frames = exception["stacktrace"]["frames"];
        ASSERT_FALSE(frames.empty()) << c.what;
        // Either function name will do, because a stack overflow can fill the trace with its own
        // recursion.
        bool namesTheCrashingFunction = false;
        for (const auto& frame : frames) {
            EXPECT_TRUE(frame.contains("instruction_addr"));
            // A frame without a symbol has no "function" key; the default then gives an empty
            // string, which matches neither name.
            const auto function = frame.value("function", "");
            if (function.find("crashWith") != std::string::npos || function.find("recurseForever") != std::string::npos)
                namesTheCrashingFunction = true;
            // The test program lies in the build folder: a user path, scrubbed.
            if (frame.contains("package") &&
                frame["package"].get<std::string>().find("crash_reports_tests") != std::string::npos)
                ADD_FAILURE() << "unscrubbed " << frame["package"];
        }
        EXPECT_TRUE(namesTheCrashingFunction) << c.what;
        EXPECT_FALSE(event["debug_meta"]["images"].empty()) << c.what;
        // Searching the whole serialized event catches a leaked path in any field, including those
        // not checked one by one above.
        const auto text = event.dump();
        EXPECT_EQ(text.find("/home/robin"), std::string::npos) << c.what;
        EXPECT_EQ(text.find(folder.path()), std::string::npos) << c.what;
    }
}

// The client still runs with both switches off; what must not happen is that it creates the folder
// for pending reports.
TEST(CrashCapture, WithBothCrashSwitchesOffNoReportFileIsKept) {
    TempFolder folder;
    FileCrashClient client(CrashHandlers{});
    client.start(settings(folder.path(), false, false));
    EXPECT_TRUE(client.isRunning());
    EXPECT_FALSE(std::filesystem::exists(pendingReportsFolder(folder.path())));
}

// Four files, one event: only the complete report of an ended run counts. The empty and the
// garbage file give no event but are removed all the same, so that they are not read again at
// every start.
TEST(CrashCapture, ReportsOfEndedRunsOnlyAndEachOnce) {
    TempFolder folder;
    const auto pending = pendingReportsFolder(folder.path());
    auto running = platform::openReportFile(pending);  // a run that is still going
    ASSERT_TRUE(running.has_value());
    const std::string report = "signal 11 SIGSEGV\nframe 0x10 main+0x4\nmaps\nend\n";
    // The same complete report as in 1-0.report, so this file is passed over because its run is
    // still going and not because of its content.
    ASSERT_TRUE(::write(running->get(), report.data(), report.size()) == static_cast<ssize_t>(report.size()));
    folder.write("Pending/1-0.report", report);
    folder.write("Pending/2-0.report", "");  // a run that ended without a crash
    folder.write("Pending/3-0.report", "garbage\n");
    RecordingCrashClient client;
    client.start(settings(folder.path(), true, true));
    // Starting a recording client takes no reports by itself, unlike the FileCrashClient of the
    // first test, so the capture is called by hand and its count can be checked.
    EXPECT_EQ(capturePendingReports(pending, client), 1);
    ASSERT_EQ(client.events().size(), 1u);
    EXPECT_EQ(client.events()[0].exceptions[0].type, "SIGSEGV");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pending), {}), 1);  // the running one
    // The second call finds only the running file and returns 0: a report becomes an event once.
    EXPECT_EQ(capturePendingReports(pending, client), 0);
}

// Two well-formed reports differ in owner and signal. The signal tells which of them was captured:
// 11 is the test's own, 6 the other user's.
TEST(CrashCapture, AReportAnotherUserLeftInASharedFolderIsNotTaken) {
    TempFolder folder;
    const auto pending = pendingReportsFolder(folder.path());
    // The modes are set with chmod because the umask would narrow those given at creation. 0755
    // lets another user pass through the temporary folder, and 0777 lets them create a file in the
    // pending one.
    std::filesystem::create_directories(pending);
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(pending.c_str(), 0777);
    folder.write("Pending/1-0.report", "signal 11 SIGSEGV\nframe 0x10 main+0x4\nmaps\nend\n");
    const std::string planted = (pending / "2-0.report").string();
    // The child's exit code proves that the file was really written. Without this check the test
    // would also pass when nothing had been planted.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  std::ofstream(planted) << "signal 6 SIGABRT\nframe 0x10 main+0x4\nmaps\nend\n";
                  return std::filesystem::exists(planted) ? 0 : 1;
              }),
              0);
    RecordingCrashClient client;
    client.start(settings(folder.path(), true, true));
    EXPECT_EQ(capturePendingReports(pending, client), 1);
    ASSERT_EQ(client.events().size(), 1u);
    EXPECT_EQ(client.events()[0].exceptions[0].type, "SIGSEGV");
    EXPECT_TRUE(std::filesystem::exists(planted)) << "another user's file is left alone";
    EXPECT_FALSE(std::filesystem::exists(pending / "1-0.report"));
}

// Has to show up as a frame of its own in the trace. noinline keeps it from merging into the test,
// and the asm after the call keeps the call from becoming a tail call, which would drop this frame
// from the stack.
[[gnu::noinline]] void reportFromHere() {
    reportAppError("Scan failed", "Couldn't open /home/robin/Private");
    asm volatile("" ::: "memory");
}

TEST(CrashCapture, AttachedFramesAreThoseOfTheCapturingCode) {
    for (const bool attach : {true, false}) {
        auto client = std::make_shared<RecordingCrashClient>();
        // reportAppError takes no client and goes to the installed one. The shared pointer stays
        // here as well, so the test can read the events afterwards.
        installCrashClient(client);
        client->start([&](CrashReportOptions& options) {
            configureCrashReportOptions(options, "https://r.example.org/1", scrubber, "r", "/c");
            options.attachStacktrace = attach;
        });
        reportFromHere();
        const auto events = client->events();
        ASSERT_EQ(events.size(), 1u);
        if (!attach) {
            EXPECT_EQ(events[0].stacktrace, std::nullopt);
            continue;
        }
        ASSERT_TRUE(events[0].stacktrace.has_value());
        const auto& frames = events[0].stacktrace->frames;
        ASSERT_FALSE(frames.empty());
        // Innermost last: the code that reported, then the reporting call itself.
        bool found = false;
        for (const auto& frame : frames)
            found = found || frame.function.value_or("").find("reportFromHere") != std::string::npos;
        EXPECT_TRUE(found);
        // The trace has to end at the reporting call and not reach into the function that prepares
        // the event.
        EXPECT_EQ(frames.back().function.value_or("").find("preparedEvent"), std::string::npos);
    }
    installCrashClient(std::make_shared<FileCrashClient>(CrashHandlers{}));
}

TEST(CrashCapture, HangsAreReportedOnlyWhenTheClientTracksThem) {
    // Innermost frame first, as a backtrace gives them: wait() was called by main. The event must
    // hold them the other way round.
    const std::vector<platform::BacktraceFrame> mainThread = {{0x20, "_Z4waitv", 4}, {0x10, "main", 8}};
    struct Case {
        bool started;
        bool tracking;
        // In seconds, while the threshold is in milliseconds: 0.25 becomes 250.
        double interval;
        // None means that hangs are not to be watched for.
        std::optional<std::chrono::milliseconds> threshold;
    };
    // The last two rows are the limits. An interval of 0 gives no threshold, and 1e300 seconds,
    // far beyond what a millisecond count can hold, is capped at 86,400,000 ms, which is 24 hours.
    const std::vector<Case> cases = {
        {false, true, 2.0, std::nullopt},
        {true, false, 2.0, std::nullopt},
        {true, true, 2.0, std::chrono::milliseconds(2000)},
        {true, true, 0.25, std::chrono::milliseconds(250)},
        {true, true, 0.0, std::nullopt},
        {true, true, 1e300, std::chrono::milliseconds(86'400'000)},
    };
    for (const auto& c : cases) {
        auto client = std::make_shared<RecordingCrashClient>();
        installCrashClient(client);
        if (c.started)
            client->start([&](CrashReportOptions& options) {
                configureCrashReportOptions(options, "https://r.example.org/1", scrubber, "r", "/c");
                options.enableAppHangTracking = c.tracking;
                options.appHangTimeoutInterval = c.interval;
            });
        EXPECT_EQ(appHangThreshold(), c.threshold) << c.interval;
        // Reporting does not look at the threshold: the row with interval 0 has none, yet its hang
        // still becomes an event. Only a client that is not started or does not track hangs drops
        // it.
        reportAppHang(std::chrono::milliseconds(2004), mainThread);
        const auto events = client->events();
        if (!c.started || !c.tracking) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        const auto& event = events[0];
        EXPECT_EQ(event.level, EventLevel::error);
        EXPECT_EQ(event.exceptions[0].type, "App Hanging");
        EXPECT_EQ(event.exceptions[0].value, "App hanging for at least 2004 ms.");
        ASSERT_EQ(event.threads.size(), 1u);
        EXPECT_EQ(event.threads[0].name, "main");
        ASSERT_TRUE(event.threads[0].stacktrace.has_value());
        const auto& frames = event.threads[0].stacktrace->frames;
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].function, "main");
        // The mangled _Z4waitv is stored demangled, while "main" stays as it is. The address is
        // that of the frame itself, without the offset of 4 taken off.
        EXPECT_EQ(frames[1].function, "wait()");
        EXPECT_EQ(frames[1].instructionAddress, "0x20");
    }
    installCrashClient(std::make_shared<FileCrashClient>(CrashHandlers{}));
}

// Checks the conversion alone, with made-up addresses, so that no real crash is needed.
TEST(CrashCapture, EventsOfReports) {
    platform::CrashReport report;
    report.signal = SIGBUS;
    report.signalName = "SIGBUS";
    report.address = 0xdead0;
    report.code = 2;
    report.thread = 77;
    // Innermost first. The first address lies in the tool's range, the second in libc's, and 0x900
    // in none, so that frame gets no package.
    report.frames = {{0x401010, "_Z5touchPc", 0x10}, {0x7f0000002000, std::nullopt, 0}, {0x900, std::nullopt, 0}};
    report.images = {{0x400000, 0x402000, 0x1000, "/home/robin/bin/tool"},
                     {0x7f0000001000, 0x7f0000003000, 0x0, "/usr/lib/libc.so.6"},
                     {0x7f0000005000, 0x7f0000006000, 0x0, "/usr/lib/unused.so"}};
    const auto event = crashEvent(report);
    EXPECT_EQ(event.level, EventLevel::fatal);
    ASSERT_EQ(event.exceptions.size(), 1u);
    EXPECT_EQ(event.exceptions[0].type, "SIGBUS");
    EXPECT_EQ(event.exceptions[0].value, "Bus error at 0xdead0");
    const auto& frames = event.exceptions[0].stacktrace->frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].function, "touch(char*)");
    EXPECT_EQ(frames[2].package, "/home/robin/bin/tool");
    EXPECT_EQ(frames[1].package, "/usr/lib/libc.so.6");
    EXPECT_EQ(frames[0].package, std::nullopt);
    EXPECT_EQ(frames[0].instructionAddress, "0x900");
    // The image address is the start of the mapping minus its file offset: 0x400000 - 0x1000 =
    // 0x3ff000. unused.so is missing because no frame lies in its range.
    EXPECT_EQ(event.debugImages, (std::vector<DebugImage>{{"/home/robin/bin/tool", "0x3ff000"},
                                                          {"/usr/lib/libc.so.6", "0x7f0000001000"}}));
    EXPECT_EQ(event.threads, (std::vector<ThreadInfo>{{77, std::nullopt, std::nullopt}}));
    // crashEvent leaves paths unscrubbed, and scrubCrashEvent changes its argument in place, hence
    // the copy.
    auto scrubbed = event;
    scrubCrashEvent(scrubbed, scrubber);
    EXPECT_EQ(scrubbed.exceptions[0].stacktrace->frames[2].package, "<path>");
    EXPECT_EQ(scrubbed.debugImages[0].codeFile, "<path>");
    EXPECT_EQ(scrubbed.debugImages[1].codeFile, "/usr/lib/libc.so.6");

    report.code = 0;  // sent by another process: no fault address
    // The address is still 0xdead0, so it is the code alone that keeps it out of the text.
    EXPECT_EQ(crashEvent(report).exceptions[0].value, "Bus error");
}

}  // namespace
}  // namespace crash_reports
