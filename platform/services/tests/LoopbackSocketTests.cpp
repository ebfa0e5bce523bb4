/*
 * Checks which socket addresses count as loopback, and that openSocket sets close-on-exec and
 * reports a failure as a SystemError with the call's name and errno. The address test fills each
 * sockaddr by hand and opens no socket, while the socket test asks the kernel about the descriptor
 * it got.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "platform/services/LoopbackSocket.h"
#include "support/testing/AsNobody.h"

namespace platform {
namespace {

TEST(LoopbackSocket, LoopbackAddresses) {
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true}, {"127.255.3.4", true}, {"10.0.0.1", false}, {"128.0.0.1", false},
        {"0.0.0.0", false},  {"::1", true},         {"::", false},       {"::ffff:127.0.0.1", false},
        {"fe80::1", false},  {"::2", false},
    };
    for (const auto& c : cases) {
        sockaddr_storage storage{};
        // A colon occurs in IPv6 text but not in dotted IPv4, so it picks the family.
        if (std::strchr(c.address, ':')) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            v6->sin6_family = AF_INET6;
            ASSERT_EQ(::inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1) << c.address;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            v4->sin_family = AF_INET;
            ASSERT_EQ(::inet_pton(AF_INET, c.address, &v4->sin_addr), 1) << c.address;
        }
        EXPECT_EQ(isLoopbackSocketAddress(reinterpret_cast<const sockaddr*>(&storage)), c.loopback) << c.address;
    }
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_FALSE(isLoopbackSocketAddress(reinterpret_cast<const sockaddr*>(&local)));
}

TEST(LoopbackSocket, NewSocketsAreCloseOnExec) {
    for (int family : {AF_INET, AF_INET6}) {
        auto socket = openSocket(family, SOCK_STREAM, 0);
        ASSERT_TRUE(socket.has_value()) << family;
        EXPECT_EQ(::fcntl(socket->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        int type = 0;
        socklen_t size = sizeof type;
        ASSERT_EQ(::getsockopt(socket->get(), SOL_SOCKET, SO_TYPE, &type, &size), 0);
        EXPECT_EQ(type, SOCK_STREAM);
    }
    auto unknown = openSocket(-1, SOCK_STREAM, 0);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), (SystemError{"socket", "", EAFNOSUPPORT}));
    // A raw socket needs a right an ordinary user lacks.
    EXPECT_EQ(support::testing::exitCodeAsNobody([] {
                  // The exit code carries the verdict: 0 means the open failed, and with exactly
                  // EPERM.
                  auto raw = openSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
                  return !raw && raw.error().code == EPERM ? 0 : 1;
              }),
              0);
}

}  // namespace
}  // namespace platform
