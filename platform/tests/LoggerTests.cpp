/*
 * Checks how log records are filtered, formatted and delivered. Most logger tests install a
 * capturing sink for one scope, log through it and compare what it holds; the line and field
 * formats are checked directly on a fixed record. The journal tests run in a forked child with its
 * own /run, where a socket of the test takes the journal's place and the verdict comes back as the
 * exit status. The installed sink, the switch for private values and the journal identifier are
 * shared by the whole process, so a test that changes one must set it back.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Logger.h"
#include "platform/UniqueFd.h"

namespace {

using platform::CapturingLogSink;
using platform::Logger;
using platform::LogLevel;
using platform::LogRecord;
using platform::ScopedLogSink;

// Sets the process-wide switch for private values for one scope and puts the former value back at
// its end, also when a failed ASSERT leaves the test early.
class PrivateValuesShown {
public:
    // The old value is read in the initialiser, before the body overwrites it.
    explicit PrivateValuesShown(bool shown) : previous_(platform::privateValuesShown()) {
        platform::setPrivateValuesShown(shown);
    }
    ~PrivateValuesShown() { platform::setPrivateValuesShown(previous_); }

private:
    bool previous_;
};

// Shifts out the lowest byte first, so the result doesn't depend on the machine's own byte order:
// 300 (0x012C) gives 2C 01 and six zero bytes.
std::string littleEndian64(std::uint64_t value) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The time is fixed so that the tests can compare whole formatted lines, milliseconds included.
LogRecord sampleRecord(std::string message) {
    // 2024-05-01T12:00:00.123Z
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714564800123LL));
    return LogRecord{time, LogLevel::error, "org.pardle.Pardle", "cleanup", std::move(message)};
}

TEST(Logger, PrivateValuesAreHiddenAndPublicTextShown) {
    auto sink = std::make_shared<CapturingLogSink>();
    ScopedLogSink installed(sink);
    const Logger logger{"org.pardle.Pardle", "cleanup"};
    const std::string path = "/home/ann/Documents/secret plans.txt";
    {
        // The messages are read only after both scopes have ended, yet the first two are still
        // hidden: whether to show a value is decided when the message is logged, not when it is
        // read.
        PrivateValuesShown hidden(false);
        logger.error("Could not move {}: {} ({} items)", platform::privateValue(path), "Permission denied", 3);
        // The width applies to the placeholder: "<private>" has nine characters, so a width of ten
        // puts one space before it.
        logger.notice("[{:>10}]", platform::privateValue(std::filesystem::path("/home/ann")));
    }
    {
        PrivateValuesShown shown(true);
        logger.error("Could not move {}: {}", platform::privateValue(path), "Permission denied");
        logger.notice("{}", platform::privateValue(std::filesystem::path("/home/ann")));
    }
    const auto messages = sink->messages();
    // An ASSERT, because the lines below index the first four messages.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Could not move <private>: Permission denied (3 items)");
    EXPECT_EQ(messages[0].find("ann"), std::string::npos);
    EXPECT_EQ(messages[1], "[ <private>]");
    EXPECT_EQ(messages[2], "Could not move /home/ann/Documents/secret plans.txt: Permission denied");
    EXPECT_EQ(messages[3], "/home/ann");
}

TEST(Logger, SinkReceivesSubsystemCategoryAndLevel) {
    auto sink = std::make_shared<CapturingLogSink>();
    ScopedLogSink installed(sink);
    const Logger scan{"org.pardle.Pardle", "scan"};
    // A second logger with another subsystem writes to the same sink; the sink belongs to the
    // process, not to a logger.
    const Logger helper{"helper", "helper"};
    scan.debug("d");
    scan.info("i");
    scan.notice("n");
    helper.error("e {}", 1);
    helper.fault("f");
    // The general call takes the level as an argument and must give the same kind of record as the
    // named ones.
    scan.log(LogLevel::info, "l");

    struct Expected {
        LogLevel level;
        const char* subsystem;
        const char* category;
        const char* message;
    };
    const Expected expected[] = {
        {LogLevel::debug, "org.pardle.Pardle", "scan", "d"},  {LogLevel::info, "org.pardle.Pardle", "scan", "i"},
        {LogLevel::notice, "org.pardle.Pardle", "scan", "n"}, {LogLevel::error, "helper", "helper", "e 1"},
        {LogLevel::fault, "helper", "helper", "f"},           {LogLevel::info, "org.pardle.Pardle", "scan", "l"},
    };
    const auto records = sink->records();
    // The loop below runs over the records and indexes the expected rows with the same number, so
    // a surplus record must stop the test here.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].level, expected[i].level);
        EXPECT_EQ(records[i].subsystem, expected[i].subsystem);
        EXPECT_EQ(records[i].category, expected[i].category);
        EXPECT_EQ(records[i].message, expected[i].message);
    }
}

// Sinks nest: the inner one takes over for its scope and the outer one returns after it. The last
// check also shows that the outer sink got nothing in between, as it holds "outer" alone.
TEST(Logger, ScopedSinkRestoresThePreviousSink) {
    auto outer = std::make_shared<CapturingLogSink>();
    ScopedLogSink outerInstalled(outer);
    {
        auto inner = std::make_shared<CapturingLogSink>();
        ScopedLogSink innerInstalled(inner);
        Logger{"org.pardle.Pardle", "scan"}.notice("inner");
        EXPECT_EQ(inner->messages(), std::vector<std::string>{"inner"});
    }
    Logger{"org.pardle.Pardle", "scan"}.notice("outer");
    EXPECT_EQ(outer->messages(), std::vector<std::string>{"outer"});
}

// Eight threads log 250 messages each through one sink. Counting per thread finds lost, doubled,
// mixed and reordered messages, while the order between threads is left open.
TEST(Logger, ConcurrentMessagesArriveWhole) {
    auto sink = std::make_shared<CapturingLogSink>();
    ScopedLogSink installed(sink);
    constexpr int threads = 8;
    constexpr int perThread = 250;
    {
        // The block's end destroys the jthreads, which joins them, so the records are read only
        // once all the writing is over.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            // The number is captured by value, since the loop changes its own variable while the
            // threads run.
            workers.emplace_back([t] {
                const Logger logger{"org.pardle.Pardle", "thread-" + std::to_string(t)};
                for (int i = 0; i < perThread; ++i) logger.info("{}:{}", t, i);
            });
        }
    }
    const auto records = sink->records();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    for (const auto& record : records) {
        // "thread-" has seven characters, so the rest of "thread-3" is the number 3.
        const int t = std::stoi(record.category.substr(7));
        // next[t] is the number this thread's next message must carry; a message lost or out of
        // turn makes the comparison fail from there on.
        EXPECT_EQ(record.message, std::to_string(t) + ":" + std::to_string(next[t]));  // in order per thread
        ++next[t];
    }
}

TEST(Logger, DefaultSinkIsStandardErrorWithoutAJournal) {
    struct stat info = {};
    // With something at the journal's socket path the default may be another sink, so the test can
    // only judge a machine without it.
    if (::stat(std::string(platform::JournalSink::defaultSocketPath).c_str(), &info) == 0) {
        GTEST_SKIP() << "this machine has a journal";
    }
    // A null sink stands for no sink installed, which leaves the choice to the logger's default.
    ScopedLogSink reset(nullptr);
    // The cast gives null for a sink of any other type.
    EXPECT_NE(dynamic_cast<platform::StandardErrorSink*>(platform::currentLogSink().get()), nullptr);
}

TEST(StandardErrorLine, HoldsTimeSubsystemCategoryLevelAndMessageOnOneLine) {
    EXPECT_EQ(platform::standardErrorLine(sampleRecord("Moved 3 items")),
              "2024-05-01T12:00:00.123Z org.pardle.Pardle [cleanup] error: Moved 3 items\n");
    // A line break inside the message comes out as a backslash and an "n", so that one record
    // stays one line.
    EXPECT_EQ(platform::standardErrorLine(sampleRecord("two\nlines")),
              "2024-05-01T12:00:00.123Z org.pardle.Pardle [cleanup] error: two\\nlines\n");
}

TEST(JournalFields, NameEachPartOfTheRecord) {
    // The order of the fields counts too: other tests here pick the priority, the identifier and
    // the subsystem by index 0, 1 and 2.
    EXPECT_EQ(platform::journalFields(sampleRecord("Could not move <private>: Permission denied")),
              (std::array<std::string, 5>{"PRIORITY=3", "SYSLOG_IDENTIFIER=org.pardle.Pardle",
                                          "PARDLE_SUBSYSTEM=org.pardle.Pardle", "PARDLE_CATEGORY=cleanup",
                                          "MESSAGE=Could not move <private>: Permission denied"}));
    // The numbers are syslog severities, where a smaller one is more severe. None of the levels
    // maps to 4, syslog's warning.
    const std::pair<LogLevel, const char*> cases[] = {
        {LogLevel::debug, "PRIORITY=7"}, {LogLevel::info, "PRIORITY=6"},  {LogLevel::notice, "PRIORITY=5"},
        {LogLevel::error, "PRIORITY=3"}, {LogLevel::fault, "PRIORITY=2"},
    };
    for (const auto& [level, field] : cases) {
        auto record = sampleRecord("m");
        record.level = level;
        EXPECT_EQ(platform::journalFields(record)[0], field) << platform::toString(level);
    }
}

TEST(JournalFields, EveryProgramOfTheProductSharesOneIdentifier) {
    // This holds only while nothing in the process has set an identifier, so a test that sets one
    // must not leave it behind.
    EXPECT_EQ(platform::processSubsystem(), "pardle");
    platform::setJournalIdentifier("org.example.App");
    // The identifier field is the same for all four, even for a subsystem with another name; the
    // subsystem field keeps what the record says.
    for (const char* subsystem : {"org.example.App", "org.example.App.agent", "org.example.App.helper", "pardle"}) {
        auto record = sampleRecord("m");
        record.subsystem = subsystem;
        const auto fields = platform::journalFields(record);
        EXPECT_EQ(fields[1], "SYSLOG_IDENTIFIER=org.example.App") << subsystem;
        EXPECT_EQ(fields[2], std::string("PARDLE_SUBSYSTEM=") + subsystem);
    }
    EXPECT_EQ(platform::processSubsystem(), "org.example.App");
    // The identifier outlives the test, and other tests expect the sample record's own name in
    // that field, so it is set back and checked.
    platform::setJournalIdentifier("");
    EXPECT_EQ(platform::journalFields(sampleRecord("m"))[1], "SYSLOG_IDENTIFIER=org.pardle.Pardle");
}

// The native-protocol bytes the journal receives for a record: each field as "NAME=value\n", or,
// when the value holds a line break, as "NAME\n", its length as 64-bit little-endian, the value
// and "\n".
std::string expectedDatagram(const LogRecord& record) {
    std::string out;
    for (const auto& field : platform::journalFields(record)) {
        // The first equals sign ends the name. A value may hold more of them, as in "second
        // line=with equals".
        const auto equals = field.find('=');
        const std::string value = field.substr(equals + 1);
        if (value.find('\n') == std::string::npos) {
            out += field + "\n";
        } else {
            // The length counts the value's bytes alone, without the line break that closes the
            // field.
            out += field.substr(0, equals) + "\n" + littleEndian64(value.size()) + value + "\n";
        }
    }
    return out;
}

// Runs `body` in a child process with a mount namespace of its own whose /run is empty but for the
// journal's folder; with `listening` a socket of the test is bound where the journal listens, so
// what libsystemd sends there can be read back. The child's exit status: 0 when `body` held, 77
// when this machine allows no private mounts (the test is then skipped).
class PrivateJournal : public ::testing::Test {
protected:
    using Body = std::function<bool(int socket)>;

    // Forks, so that the new mounts and the bound socket end with the child and the test process
    // keeps its own view. Expectations that failed in the child would not reach this process,
    // which is why a body returns a bool.
    void run(bool listening, const Body& body) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // _exit leaves without the exit handlers and without flushing stream buffers copied from
        // the parent; the child also never returns into the test runner.
        if (child == 0) ::_exit(inChild(listening, body));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal, such as by a crash in the body, has no exit status and fails
        // here.
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "private mounts are not allowed here";
        // Besides 0 and 77 the child may give 1 when the body did not hold, 2 when the journal's
        // folder could not be made and 3 when the socket could not be bound.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // The next datagram's payload, or the content of the memory file it carries.
    static std::string receive(int socket) {
        // 16 MiB, well above the largest record sent here, so no datagram is cut off by the
        // buffer.
        std::string payload(16 << 20, '\0');
        // Room for one descriptor, aligned because the buffer is read as a cmsghdr.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        iovec part{payload.data(), payload.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        // The sink has already written when this is called, so a datagram would be waiting.
        // Without MSG_DONTWAIT a missing one would hang the child.
        const ssize_t received = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0) return "<nothing received>";
        payload.resize(static_cast<std::size_t>(received));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        // No control message means that the fields themselves are the payload.
        if (header == nullptr) return payload;
        // A record passed by descriptor must come with an empty payload, so anything else is
        // reported as text that no expected record equals.
        if (header->cmsg_type != SCM_RIGHTS || !payload.empty()) return "<unexpected control message>";
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
        // The received descriptor is a new one in this process and is closed when this owner goes
        // out of scope.
        platform::UniqueFd memory(fd);
        std::string content;
        char buffer[65536];
        ssize_t count;
        // A passed descriptor shares its file offset with the sender's, which may stand at the end
        // after writing. Reading at explicit offsets starts at 0 regardless.
        while ((count = ::pread(memory.get(), buffer, sizeof(buffer), static_cast<off_t>(content.size()))) > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        }
        return content;
    }

    // Runs in the child, so it tells about a difference on standard error, with at most 400 bytes
    // of what came, rather than through an expectation.
    static bool same(const std::string& received, const std::string& expected) {
        if (received == expected) return true;
        std::fprintf(stderr, "received %zu bytes, expected %zu:\n%s\n", received.size(), expected.size(),
                     received.substr(0, 400).c_str());
        return false;
    }

private:
    static int inChild(bool listening, const Body& body) {
        // A new mount namespace needs privileges; a refusal here or at the two mounts leads to a
        // skip, not to a failure.
        if (::unshare(CLONE_NEWNS) != 0) return 77;
        // Makes every mount private first. Where mounts are shared, the new /run would otherwise
        // spread to the machine's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (::mount("tmpfs", "/run", "tmpfs", 0, nullptr) != 0) return 77;
        if (::mkdir("/run/systemd", 0755) != 0 || ::mkdir("/run/systemd/journal", 0755) != 0) return 2;
        platform::UniqueFd socket;
        if (listening) {
            socket.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path(platform::JournalSink::defaultSocketPath);
            // The terminating zero isn't copied: the address was zeroed, so it already follows the
            // path.
            std::memcpy(address.sun_path, path.c_str(), path.size());
            if (!socket.valid() || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                return 3;
            // Asks for a receive buffer of 8 MiB, even past the system's usual limit. The result
            // isn't checked, so without the right to do this the test goes on with the ordinary
            // size.
            int size = 8 << 20;
            ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        }
        // Without listening the body gets the descriptor of an empty owner, which it must not use.
        return body(socket.get()) ? 0 : 1;
    }
};

TEST_F(PrivateJournal, SendsOneRecordInTheNativeForm) {
    run(true, [](int socket) {
        // The fallback must stay empty: a record found there would mean that the sink took the
        // journal to be unreachable.
        auto fallback = std::make_shared<CapturingLogSink>();
        platform::JournalSink sink(fallback);
        const auto record = sampleRecord("Could not move <private>: Permission denied");
        sink.write(record);
        const std::string expected =
            "PRIORITY=3\n"
            "SYSLOG_IDENTIFIER=org.pardle.Pardle\n"
            "PARDLE_SUBSYSTEM=org.pardle.Pardle\n"
            "PARDLE_CATEGORY=cleanup\n"
            "MESSAGE=Could not move <private>: Permission denied\n";
        return same(receive(socket), expected) && fallback->records().empty();
    });
}

TEST_F(PrivateJournal, MultiLineValuesUseTheBinaryLengthForm) {
    run(true, [](int socket) {
        auto fallback = std::make_shared<CapturingLogSink>();
        platform::JournalSink sink(fallback);
        const std::string message = "first line\nsecond line=with equals\n";
        // The message is 35 bytes long, its closing line break included, so the length field is
        // 0x23 and seven zero bytes. That inner break is part of the value, and one more closes
        // the field.
        sink.write(sampleRecord(message));
        std::string expected =
            "PRIORITY=3\n"
            "SYSLOG_IDENTIFIER=org.pardle.Pardle\n"
            "PARDLE_SUBSYSTEM=org.pardle.Pardle\n"
            "PARDLE_CATEGORY=cleanup\n"
            "MESSAGE\n";
        expected += littleEndian64(message.size());
        expected += message;
        expected += "\n";
        return same(receive(socket), expected) && fallback->records().empty();
    });
}

TEST_F(PrivateJournal, LargeRecordsArriveWhole) {
    run(true, [](int socket) {
        auto fallback = std::make_shared<CapturingLogSink>();
        platform::JournalSink sink(fallback);
        // The message is 4 MiB without a line break, so it keeps the plain "MESSAGE=" form;
        // receive() reads it back from the payload or from the passed file.
        const auto record = sampleRecord(std::string(4 << 20, 'x'));  // far beyond a datagram's limit
        sink.write(record);
        return same(receive(socket), expectedDatagram(record)) && fallback->records().empty();
    });
}

TEST_F(PrivateJournal, UnreachableJournalFallsBack) {
    // The folder is there but nothing is bound in it, so the send has no receiver.
    run(false, [](int) {
        auto fallback = std::make_shared<CapturingLogSink>();
        platform::JournalSink sink(fallback);
        const auto record = sampleRecord("kept anyway");
        sink.write(record);
        // Compares the whole record, so the time, the level and the names must survive as well as
        // the text, and it must arrive exactly once.
        return fallback->records() == std::vector<LogRecord>{record};
    });
}

}  // namespace
