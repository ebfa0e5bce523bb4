#pragma once
// The application's one connection to the privileged helper, over the helper's Unix socket, turning
// one request into one awaited result. A call never throws and never waits forever: whatever goes
// wrong on the way arrives as a HelperFailure:
//
//   - the helper can't be reached (no socket, a refused connect, the connection closed, a server
//     that is not root, or no reply within the call's deadline, 120 s by default):
//       {needsAdministrator, not notAuthorized, "The helper isn't available: <why>"}
//   - the helper doesn't know the selector: {failed, "The helper's interface didn't match"}
//   - the reply is over 262,144 bytes or isn't a valid reply: {failed, "invalid request: ..."}
//   - the helper's own failure, unchanged (notAuthorized included).
//
// Calls may run from any thread at once and share one socket: each frame carries a request id and
// a reader thread hands every reply to its caller. Each call's result is settled exactly once; a
// late or repeated reply is dropped. The socket is made on first use (once, even when several calls
// start together) and kept until the helper closes it or invalidate() is called; the next call then
// connects afresh. Connecting, writing the request and waiting for the reply all count against the
// call's deadline; no lock is held while connecting, and a helper whose queue of connections is
// full is tried again until the deadline.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "helper-protocol/HelperMessages.h"
#include "helper-protocol/HelperWire.h"
#include "platform/services/AdminAuthority.h"
#include "support/Clock.h"
#include "support/Result.h"

namespace helper_client {

using helper_protocol::HelperFailure;
using helper_protocol::Selector;

class HelperConnection : public std::enable_shared_from_this<HelperConnection> {
public:
    struct Options {
        /// Where the helper listens; empty: platform::serviceSocketPath of the service name.
        std::string socketPath;
        /// The clock of the call deadline (the real clock when absent).
        support::Clock* clock = nullptr;
        support::Duration callTimeout = std::chrono::seconds(120);
        /// The user the helper must run as.
        uid_t serverUser = 0;
    };

    /// The connection for an application, or none when the program has no team identifier or no
    /// requirement text can be formed (then the application has no privileged helper at all).
    static std::shared_ptr<HelperConnection> make(std::string_view appIdentifier);
    /// The same with the team identifier and options given (tests, and a program that knows them).
    static std::shared_ptr<HelperConnection> make(std::string_view appIdentifier,
                                                  const std::optional<std::string>& teamIdentifier, Options options);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    const std::string& serviceName() const noexcept { return serviceName_; }
    /// The requirement the helper must meet (logged when a connection is made; on this system the
    /// check is that the helper runs as root).
    const std::string& requirement() const noexcept { return requirement_; }
    const std::string& socketPath() const noexcept { return options_.socketPath; }

    /// Sends one request and waits for its reply bytes, decoded as a HelperReply<T>.
    template <class T>
    support::Result<T, HelperFailure> call(Selector selector, std::string body,
                                           const std::optional<platform::AuthorizationExternalForm>& authorization) {
        auto reply = exchange(selector, std::move(body), authorization);
        if (!reply) return support::unexpected(std::move(reply).error());
        auto decoded = helper_protocol::HelperWire::decode<helper_protocol::HelperReply<T>>(*reply);
        if (!decoded) return support::unexpected(std::move(decoded).error());
        return decoded->result();
    }

    /// Sends one request and waits for its raw reply bytes; the failures above but the decoding ones.
    support::Result<std::string, HelperFailure> exchange(
        Selector selector, std::string body, const std::optional<platform::AuthorizationExternalForm>& authorization);

    /// Closes the current socket, if any (its calls fail as unavailable). Later calls connect afresh.
    void invalidate();

    /// "The helper isn't available: " + reason.
    static HelperFailure unavailable(std::string_view reason);
    static HelperFailure interfaceMismatch();
    /// Whether a failure leaves open what the helper did: no answer within the deadline, or the
    /// connection closed while a request was out (the request may have been carried out).
    static bool outcomeUnknown(const HelperFailure& failure);

    struct Channel;

private:
    HelperConnection(std::string serviceName, std::string requirement, Options options);
    support::Result<std::shared_ptr<Channel>, HelperFailure> currentChannel(support::SteadyTime deadline);
    void channelEnded(const Channel* channel);
    friend void runReader(std::shared_ptr<Channel> channel, std::weak_ptr<HelperConnection> owner);

    std::string serviceName_;
    std::string requirement_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable_any connectedChanged_;
    bool connecting_ = false;  ///< a call is connecting now (without holding mutex_)
    std::shared_ptr<Channel> channel_;
};

}  // namespace helper_client
