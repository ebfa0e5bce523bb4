#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Logger.h"

namespace {

using platform::CapturingLogSink;
using platform::Logger;
using platform::LogLevel;
using platform::LogRecord;
using platform::ScopedLogSink;

class PrivateValuesShown {
public:
    explicit PrivateValuesShown(bool shown) : previous_(platform::privateValuesShown()) {
        platform::setPrivateValuesShown(shown);
    }
    ~PrivateValuesShown() { platform::setPrivateValuesShown(previous_); }

private:
    bool previous_;
};

std::string littleEndian64(std::uint64_t value) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

LogRecord sampleRecord(std::string message) {
    // 2024-05-01T12:00:00.123Z
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714564800123LL));
    return LogRecord{time, LogLevel::error, "orlanic", "cleanup", std::move(message)};
}

TEST(Logger, PrivateValuesAreHiddenAndPublicTextShown) {
    auto sink = std::make_shared<CapturingLogSink>();
    ScopedLogSink installed(sink);
    const Logger logger{"orlanic", "cleanup"};
    const std::string path = "/home/ann/Documents/secret plans.txt";
    {
        PrivateValuesShown hidden(false);
        logger.error("Could not move {}: {} ({} items)", platform::privateValue(path), "Permission denied", 3);
        logger.notice("[{:>10}]", platform::privateValue(std::filesystem::path("/home/ann")));
    }
    {
        PrivateValuesShown shown(true);
        logger.error("Could not move {}: {}", platform::privateValue(path), "Permission denied");
        logger.notice("{}", platform::privateValue(std::filesystem::path("/home/ann")));
    }
    const auto messages = sink->messages();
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
    const Logger scan{"orlanic", "scan"};
    const Logger helper{"helper", "helper"};
    scan.debug("d");
    scan.info("i");
    scan.notice("n");
    helper.error("e {}", 1);
    helper.fault("f");
    scan.log(LogLevel::info, "l");

    struct Expected {
        LogLevel level;
        const char* subsystem;
        const char* category;
        const char* message;
    };
    const Expected expected[] = {
        {LogLevel::debug, "orlanic", "scan", "d"},  {LogLevel::info, "orlanic", "scan", "i"},
        {LogLevel::notice, "orlanic", "scan", "n"}, {LogLevel::error, "helper", "helper", "e 1"},
        {LogLevel::fault, "helper", "helper", "f"}, {LogLevel::info, "orlanic", "scan", "l"},
    };
    const auto records = sink->records();
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].level, expected[i].level);
        EXPECT_EQ(records[i].subsystem, expected[i].subsystem);
        EXPECT_EQ(records[i].category, expected[i].category);
        EXPECT_EQ(records[i].message, expected[i].message);
    }
}

TEST(Logger, ScopedSinkRestoresThePreviousSink) {
    auto outer = std::make_shared<CapturingLogSink>();
    ScopedLogSink outerInstalled(outer);
    {
        auto inner = std::make_shared<CapturingLogSink>();
        ScopedLogSink innerInstalled(inner);
        Logger{"orlanic", "scan"}.notice("inner");
        EXPECT_EQ(inner->messages(), std::vector<std::string>{"inner"});
    }
    Logger{"orlanic", "scan"}.notice("outer");
    EXPECT_EQ(outer->messages(), std::vector<std::string>{"outer"});
}

TEST(Logger, ConcurrentMessagesArriveWhole) {
    auto sink = std::make_shared<CapturingLogSink>();
    ScopedLogSink installed(sink);
    constexpr int threads = 8;
    constexpr int perThread = 250;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                const Logger logger{"orlanic", "thread-" + std::to_string(t)};
                for (int i = 0; i < perThread; ++i) logger.info("{}:{}", t, i);
            });
        }
    }
    const auto records = sink->records();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    for (const auto& record : records) {
        const int t = std::stoi(record.category.substr(7));
        EXPECT_EQ(record.message, std::to_string(t) + ":" + std::to_string(next[t]));  // in order per thread
        ++next[t];
    }
}

TEST(Logger, DefaultSinkIsStandardErrorWithoutAJournal) {
    struct stat info = {};
    if (::stat(std::string(platform::JournalSink::defaultSocketPath).c_str(), &info) == 0) {
        GTEST_SKIP() << "this machine has a journal";
    }
    ScopedLogSink reset(nullptr);
    EXPECT_NE(dynamic_cast<platform::StandardErrorSink*>(platform::currentLogSink().get()), nullptr);
}

TEST(JournalDatagram, SingleLineFieldsUseTheTextForm) {
    const std::string expected =
        "PRIORITY=3\n"
        "SYSLOG_IDENTIFIER=orlanic\n"
        "PARDLE_SUBSYSTEM=orlanic\n"
        "PARDLE_CATEGORY=cleanup\n"
        "MESSAGE=Could not move <private>: Permission denied\n";
    EXPECT_EQ(platform::journalDatagram(sampleRecord("Could not move <private>: Permission denied")), expected);
}

TEST(JournalDatagram, MultiLineValuesUseTheBinaryLengthForm) {
    const std::string message = "first line\nsecond line=with equals\n";
    std::string expected =
        "PRIORITY=3\n"
        "SYSLOG_IDENTIFIER=orlanic\n"
        "PARDLE_SUBSYSTEM=orlanic\n"
        "PARDLE_CATEGORY=cleanup\n"
        "MESSAGE\n";
    expected += littleEndian64(message.size());
    expected += message;
    expected += "\n";
    EXPECT_EQ(platform::journalDatagram(sampleRecord(message)), expected);

    // A NUL byte cannot travel in the text form either.
    const std::string withNul("a\0b", 3);
    const auto datagram = platform::journalDatagram(sampleRecord(withNul));
    EXPECT_NE(datagram.find("MESSAGE\n" + littleEndian64(3) + withNul + "\n"), std::string::npos);
}

TEST(JournalDatagram, PrioritiesFollowTheLevels) {
    const std::pair<LogLevel, const char*> cases[] = {
        {LogLevel::debug, "PRIORITY=7\n"}, {LogLevel::info, "PRIORITY=6\n"},  {LogLevel::notice, "PRIORITY=5\n"},
        {LogLevel::error, "PRIORITY=3\n"}, {LogLevel::fault, "PRIORITY=2\n"},
    };
    for (const auto& [level, field] : cases) {
        auto record = sampleRecord("m");
        record.level = level;
        EXPECT_EQ(platform::journalDatagram(record).rfind(field, 0), 0u) << platform::toString(level);
    }
}

TEST(StandardErrorLine, HoldsTimeSubsystemCategoryLevelAndMessageOnOneLine) {
    EXPECT_EQ(platform::standardErrorLine(sampleRecord("Moved 3 items")),
              "2024-05-01T12:00:00.123Z orlanic [cleanup] error: Moved 3 items\n");
    EXPECT_EQ(platform::standardErrorLine(sampleRecord("two\nlines")),
              "2024-05-01T12:00:00.123Z orlanic [cleanup] error: two\\nlines\n");
}

class JournalSocket : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pardle-journal-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/socket";
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
        ::unlink(path_.c_str());
        ::rmdir(folder_.c_str());
    }

    // The next datagram's payload, or the content of the memory file it carries.
    std::string receive() {
        std::string payload(1 << 16, '\0');
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        iovec part{payload.data(), payload.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t received = ::recvmsg(socket_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0) return "<nothing received>";
        payload.resize(static_cast<std::size_t>(received));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header == nullptr) return payload;
        EXPECT_EQ(header->cmsg_type, SCM_RIGHTS);
        EXPECT_TRUE(payload.empty());
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
        std::string content;
        char buffer[65536];
        ssize_t count;
        while ((count = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(content.size()))) > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(fd);
        return content;
    }

    std::string folder_;
    std::string path_;
    int socket_ = -1;
};

TEST_F(JournalSocket, SendsOneDatagramPerRecord) {
    auto fallback = std::make_shared<CapturingLogSink>();
    platform::JournalSink sink(path_, fallback);
    const auto record = sampleRecord("line one\nline two");
    sink.write(record);
    EXPECT_EQ(receive(), platform::journalDatagram(record));
    EXPECT_TRUE(fallback->records().empty());
}

TEST_F(JournalSocket, LargeRecordsTravelInAMemoryFile) {
    auto fallback = std::make_shared<CapturingLogSink>();
    platform::JournalSink sink(path_, fallback);
    const auto record = sampleRecord(std::string(4 << 20, 'x'));  // far beyond a datagram's limit
    sink.write(record);
    EXPECT_EQ(receive(), platform::journalDatagram(record));
    EXPECT_TRUE(fallback->records().empty());
}

TEST_F(JournalSocket, UnreachableJournalFallsBack) {
    auto fallback = std::make_shared<CapturingLogSink>();
    platform::JournalSink sink(folder_ + "/absent", fallback);
    const auto record = sampleRecord("kept anyway");
    sink.write(record);
    EXPECT_EQ(fallback->records(), std::vector<LogRecord>{record});
}

}  // namespace
