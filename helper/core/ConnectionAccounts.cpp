/*
 * Does the bookkeeping for connections grouped by account: who may come in, who gives way, and
 * whose request is served next. A connection waits until frameWaiting() lines it up, becomes busy
 * through takeNext(), and returns to the line or to waiting through served(). Each record's state
 * says which of its account's books it stands in, so leave() has to run before the state changes.
 * The class does no I/O; callers act on the IDs it returns.
 */
#include "helper/core/ConnectionAccounts.h"

#include <algorithm>

namespace helper {

ConnectionAccounts::ConnectionAccounts(Limits limits) : limits_(limits) {
    // A limit of zero would admit or serve nobody, so each is raised to at least 1.
    limits_.perAccount = std::max<std::size_t>(limits_.perAccount, 1);
    limits_.total = std::max<std::size_t>(limits_.total, 1);
    limits_.busyPerAccount = std::max<std::size_t>(limits_.busyPerAccount, 1);
}

ConnectionAccounts::Admission ConnectionAccounts::admit(ID id, Account account, support::SteadyTime now) {
    Admission admission;
    // An ID that is already booked is refused, and its existing record stays as it was.
    if (records_.contains(id)) return admission;
    // Never more than the total is booked, so once one of the account's own gives way the total
    // has room as well.
    std::optional<ID> givesWay;
    if (count(account) >= limits_.perAccount) {
        givesWay = longestWaiting(account);
        // Only a waiting connection can give way. If all of the account's are lined up, busy or
        // closing, the newcomer is refused.
        if (!givesWay) return admission;
    } else if (records_.size() >= limits_.total) {
        givesWay = longestWaiting();
        if (!givesWay) return admission;
    }
    if (givesWay) {
        // This must come before the reference to the books is taken: with a limit of 1, removing
        // the account's only connection erases its books.
        remove(*givesWay);
        admission.dropped.push_back(*givesWay);
    }
    Books& books = accounts_[account];
    ++books.connections;
    books.waiting.emplace(now, id);
    records_.emplace(id, Record{account, State::waiting, now, 0});
    admission.admitted = true;
    return admission;
}

// Takes a connection out of the book its state names. The keys are built from since and turn, so
// those must still hold their old values here. A closing connection is in no book but still counts
// in connections until remove().
void ConnectionAccounts::leave(ID id, Record& record) {
    Books& books = accounts_[record.account];
    switch (record.state) {
        case State::waiting:
            books.waiting.erase({record.since, id});
            break;
        case State::lined:
            books.line.erase({record.turn, id});
            break;
        case State::busy:
            if (books.busy > 0) --books.busy;
            break;
        case State::closing:
            break;
    }
}

void ConnectionAccounts::remove(ID id) {
    const auto found = records_.find(id);
    if (found == records_.end()) return;
    leave(id, found->second);
    const auto books = accounts_.find(found->second.account);
    // Accounts without connections are erased, so the rounds in takeNext() and longestWaiting()
    // meet only accounts in use.
    if (--books->second.connections == 0) accounts_.erase(books);
    records_.erase(found);
}

std::optional<ConnectionAccounts::ID> ConnectionAccounts::longestWaiting(std::optional<Account> account) const {
    if (account) {
        const auto books = accounts_.find(*account);
        if (books == accounts_.end() || books->second.waiting.empty()) return std::nullopt;
        return books->second.waiting.begin()->second;
    }
    const Books* most = nullptr;
    for (const auto& [_, books] : accounts_) {
        if (books.waiting.empty()) continue;
        // The account with the most connections gives one up. With 5 against 3, the first loses
        // its oldest waiter even if the other's has waited longer; only a tie is decided by the
        // longer wait.
        if (!most || books.connections > most->connections ||
            (books.connections == most->connections && *books.waiting.begin() < *most->waiting.begin()))
            most = &books;
    }
    if (!most) return std::nullopt;
    return most->waiting.begin()->second;
}

void ConnectionAccounts::frameWaiting(ID id) {
    const auto found = records_.find(id);
    if (found == records_.end() || found->second.state != State::waiting) return;
    Record& record = found->second;
    leave(id, record);
    record.state = State::lined;
    // Turn numbers only grow, so the lowest in the line is the connection that has stood there
    // longest.
    record.turn = nextTurn_++;
    accounts_[record.account].line.emplace(record.turn, id);
}

void ConnectionAccounts::closing(ID id) {
    const auto found = records_.find(id);
    if (found == records_.end()) return;
    leave(id, found->second);
    found->second.state = State::closing;
}

std::optional<ConnectionAccounts::ID> ConnectionAccounts::takeFrom(Account account, Books& books) {
    // An account at its busy limit is passed over, and its line stays as it is.
    if (books.line.empty() || books.busy >= limits_.busyPerAccount) return std::nullopt;
    const ID id = books.line.begin()->second;
    books.line.erase(books.line.begin());
    ++books.busy;
    records_.at(id).state = State::busy;
    servedLast_ = account;
    return id;
}

std::optional<ConnectionAccounts::ID> ConnectionAccounts::takeNext() {
    // The accounts after the one served last, then from the first one round to it.
    const auto start = servedLast_ ? accounts_.upper_bound(*servedLast_) : accounts_.begin();
    for (auto it = start; it != accounts_.end(); ++it)
        if (auto id = takeFrom(it->first, it->second)) return id;
    for (auto it = accounts_.begin(); it != start; ++it)
        if (auto id = takeFrom(it->first, it->second)) return id;
    return std::nullopt;
}

void ConnectionAccounts::served(ID id, bool moreFrames, support::SteadyTime now) {
    const auto found = records_.find(id);
    // A connection marked closing while busy has already given back its busy place, so a late call
    // must not count it down again.
    if (found == records_.end() || found->second.state != State::busy) return;
    Record& record = found->second;
    leave(id, record);
    Books& books = accounts_[record.account];
    if (moreFrames) {
        record.state = State::lined;
        // A new turn puts it behind the account's other lined connections, even if it has many
        // frames ready.
        record.turn = nextTurn_++;
        books.line.emplace(record.turn, id);
    } else {
        record.state = State::waiting;
        // The wait starts afresh, so a connection just served is the last of its account to give
        // way.
        record.since = now;
        books.waiting.emplace(now, id);
    }
}

std::size_t ConnectionAccounts::count(Account account) const {
    const auto books = accounts_.find(account);
    return books == accounts_.end() ? 0 : books->second.connections;
}

std::optional<ConnectionAccounts::Account> ConnectionAccounts::accountOf(ID id) const {
    const auto found = records_.find(id);
    if (found == records_.end()) return std::nullopt;
    return found->second.account;
}

}  // namespace helper
