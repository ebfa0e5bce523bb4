#pragma once
// The helper's books of its connections: whose account each one counts against, which of them may
// give way to a new one, and whose frame a worker serves next. No sockets and no threads here (the
// server calls it under its own lock), so that the rules can be tested with made-up connections.
//
// - An account is the user who answers for a connection: the peer's user, or, for a peer inside a
//   user namespace, the user who owns that namespace (so the many identifiers one user maps through
//   /etc/subuid share that user's account, where the server can tell the namespace's owner).
// - Limits: at most `perAccount` connections of an account and `total` in all. A connection that
//   waits (nothing sent yet, part of a frame, or idle after its reply) may give way; one with a
//   whole frame waiting, being served or being closed never does. Past a limit, the waiting
//   connection that has waited longest (since it was accepted or last answered) gives way: of the
//   new connection's account, or, past the total, of the account that holds the most connections.
// - Serving: connections with a whole frame line up in the order their frames became whole. The
//   next one served is the first in line of the next account after the one served last (accounts
//   taken in turn, round robin), skipping accounts with `busyPerAccount` connections in service.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/Clock.h"

namespace helper {

class ConnectionAccounts {
public:
    using ID = std::uint64_t;
    using Account = std::uint32_t;

    struct Limits {
        std::size_t perAccount = 16;
        std::size_t total = 512;
        std::size_t busyPerAccount = 2;
    };

    explicit ConnectionAccounts(Limits limits);

    struct Admission {
        bool admitted = false;
        /// The connections that gave way (already off the books; the caller closes them).
        std::vector<ID> dropped;
    };
    /// Books a new connection of the account, waiting since `now`, once room is made for it; not
    /// admitted (and nothing dropped) when no connection can give way.
    Admission admit(ID id, Account account, support::SteadyTime now);
    /// Off the books (nothing when it is not on them).
    void remove(ID id);
    /// The connection that has waited longest: of the account, or, without one, of the account that
    /// holds the most connections among those with one waiting. Stays on the books.
    std::optional<ID> longestWaiting(std::optional<Account> account = std::nullopt) const;

    /// A whole frame of the connection waits for a worker (nothing when it is served, in line or
    /// being closed already).
    void frameWaiting(ID id);
    /// The connection is being closed: it neither gives way nor is served again.
    void closing(ID id);
    /// The next connection to serve, now counted as in service; none when nothing may be served.
    std::optional<ID> takeNext();
    /// Served: back in line when `moreFrames`, else waiting since `now`.
    void served(ID id, bool moreFrames, support::SteadyTime now);

    std::size_t count() const noexcept { return records_.size(); }
    std::size_t count(Account account) const;
    std::optional<Account> accountOf(ID id) const;

private:
    enum class State { waiting, lined, busy, closing };
    struct Record {
        Account account = 0;
        State state = State::waiting;
        support::SteadyTime since{};  ///< waiting: since when
        std::uint64_t turn = 0;       ///< lined: its place in the line
    };
    struct Books {
        std::size_t connections = 0;
        std::size_t busy = 0;
        std::set<std::pair<support::SteadyTime, ID>> waiting;  ///< longest waiting first
        std::set<std::pair<std::uint64_t, ID>> line;           ///< first come first
    };

    void leave(ID id, Record& record);
    std::optional<ID> takeFrom(Account account, Books& books);

    Limits limits_;
    std::unordered_map<ID, Record> records_;
    std::map<Account, Books> accounts_;
    std::uint64_t nextTurn_ = 0;
    std::optional<Account> servedLast_;
};

}  // namespace helper
