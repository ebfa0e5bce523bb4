/*
 * Checks what scrubbing does to a whole event rather than to a single text. Events are filled with
 * names and paths, passed through scrubCrashEvent and compared with an expected event written out
 * by hand, so a field that should have been cleared shows up as a difference. The two frame
 * helpers are the before and after of the same frame and are used wherever an event carries a
 * stack trace.
 */
#include <gtest/gtest.h>

#include "crash-reports/CrashEvent.h"

namespace crash_reports {
namespace {

const ReportScrubber kScrubber("/opt/Pardle.app", {"robin"}, {"robins-laptop"});

StackFrame dirtyFrame() {
    StackFrame frame;
    frame.function = "scan(robin)";
    frame.instructionAddress = "0x1000";
    frame.lineNumber = 12;
    frame.fileName = "/home/robin/src/scan.cpp";
    frame.package = "/opt/Pardle.app/lib/libpardle.so";
    frame.contextLine = "auto secret = robin;";
    frame.preContext = {"a"};
    frame.postContext = {"b"};
    frame.variables = nlohmann::json{{"x", 1}};
    return frame;
}

// The source lines around the frame and its variables are not set here: they are dropped entirely,
// even where they hold nothing personal, such as {"x", 1}.
StackFrame cleanFrame() {
    StackFrame frame;
    frame.function = "scan(robin)";  // function names stay
    frame.instructionAddress = "0x1000";
    frame.lineNumber = 12;
    frame.fileName = "<path>";
    frame.package = "<app>/lib/libpardle.so";  // a name after "/" is part of the path
    return frame;
}

TEST(CrashEventTest, ScrubsEveryFieldOfAFullEvent) {
    CrashEvent event;
    event.eventId = "e1";
    event.release = "org.pardle.Pardle@1.0+3";
    event.transaction = "open /home/robin/a";
    event.message = EventMessage{"failed on robins-laptop", "failed on %s", {"robins-laptop", "ok"}};
    event.tags = {{"operation", "Scan failed"}, {"who", "robin"}};
    ExceptionInfo exception;
    exception.value = "No such file /home/robin/x";
    exception.type = "robin.error";
    exception.module = "/opt/Pardle.app/bin/Pardle";
    exception.mechanism = Mechanism{"signal", "from robin", nlohmann::json{{"k", "v"}}};
    exception.stacktrace = Stacktrace{{dirtyFrame()}};
    event.exceptions = {exception};
    event.threads = {ThreadInfo{1, "worker robin", Stacktrace{{dirtyFrame()}}}};
    event.stacktrace = Stacktrace{{dirtyFrame()}};
    event.debugImages = {DebugImage{"/home/robin/lib/libx.so", "0x2000"}};
    event.contexts = {
        {"device", {{"name", "robins-laptop"}, {"hostname", "h"}, {"model", "robin box"}}},
        {"app error", {{"operation", "Scan failed"}, {"description", "at /home/robin/y"}, {"list", {"robin", 3}}}}};
    // Nothing set from here down to the fingerprint appears in the expected event. These fields
    // are removed whole, not scrubbed, so harmless values go too.
    event.user = nlohmann::json{{"id", "robin"}};
    event.serverName = "robins-laptop";
    event.breadcrumbs = {nlohmann::json{{"m", "x"}}};
    event.extra = nlohmann::json{{"e", 1}};
    event.request = nlohmann::json{{"url", "x"}};
    event.modules = {{"m", "1"}};
    event.error = "robin";
    event.fingerprint = {"f"};

    CrashEvent expected;
    expected.eventId = "e1";
    expected.release = "org.pardle.Pardle@1.0+3";
    expected.transaction = "open <path>";
    expected.message = EventMessage{"failed on <host>", "failed on %s", {"<host>", "ok"}};
    expected.tags = {{"operation", "Scan failed"}, {"who", "<user>"}};
    ExceptionInfo clean;
    clean.value = "No such file <path>";
    clean.type = "<user>.error";
    clean.module = "<app>/bin/Pardle";
    // The description is scrubbed as text, but the mechanism's data is dropped.
    clean.mechanism = Mechanism{"signal", "from <user>", std::nullopt};
    clean.stacktrace = Stacktrace{{cleanFrame()}};
    expected.exceptions = {clean};
    expected.threads = {ThreadInfo{1, "worker <user>", Stacktrace{{cleanFrame()}}}};
    expected.stacktrace = Stacktrace{{cleanFrame()}};
    expected.debugImages = {DebugImage{"<path>", "0x2000"}};
    // Two rules meet here: "name" and "hostname" are removed with their keys, while the remaining
    // values are scrubbed in place, down into the list, where the number 3 stays.
    expected.contexts = {
        {"device", {{"model", "<user> box"}}},
        {"app error", {{"operation", "Scan failed"}, {"description", "at <path>"}, {"list", {"<user>", 3}}}}};

    // The indented JSON makes a failure readable line by line. This call also scrubs the event in
    // place, which the next comparison relies on.
    EXPECT_EQ(toJson(scrubCrashEvent(event, kScrubber)).dump(1), toJson(expected).dump(1));
    EXPECT_EQ(event, expected);
}

TEST(CrashEventTest, AnEmptyEventKeepsItsShapeWithTheClearedFieldsGone) {
    CrashEvent event;
    event.eventId = "e2";
    event.serverName = "robins-laptop";
    event.fingerprint = {"x"};
    CrashEvent expected;
    expected.eventId = "e2";
    EXPECT_EQ(scrubCrashEvent(event, kScrubber), expected);
    // Unset fields are left out of the JSON instead of being written as null or empty; the level
    // is "error" by default.
    EXPECT_EQ(toJson(expected), (nlohmann::json{{"event_id", "e2"}, {"level", "error"}}));
}

TEST(CrashEventTest, RemovesIdentifyingContextKeys) {
    // The values are numbers, so the removal must go by key and not by content.
    const nlohmann::json context = {
        {"name", 1}, {"device_app_hash", 2}, {"hostname", 3}, {"host_name", 4}, {"arch", "x86_64"}};
    EXPECT_EQ(removingIdentifyingKeys(context), (nlohmann::json{{"arch", "x86_64"}}));
}

// Scrubbing must not turn a missing trace into an empty one.
TEST(CrashEventTest, StackFramesOfNoTraceStayNone) {
    std::optional<Stacktrace> none;
    scrubStackFrames(none, kScrubber);
    EXPECT_FALSE(none.has_value());
}

}  // namespace
}  // namespace crash_reports
