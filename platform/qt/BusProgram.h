#pragma once
// Another program of the session known by the name it owns on the session bus and by a `Quit`
// method it serves there: whether it runs (the name has an owner), asking it to quit, waiting until
// it has gone (the bus's name-owner change, with a deadline on the clock), and starting a copy of
// it detached from this program. Never a signal by process name.

#include <QDBusConnection>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "support/Clock.h"

namespace platform {

class BusProgram {
public:
    struct Options {
        /// The name the program owns ("org.example.Pardle.agent").
        QString name;
        /// Where it serves `Quit`.
        QString path = QStringLiteral("/");
        QString interface;
        /// The session bus to use: the process's own when unset; otherwise the bus at that address.
        std::optional<QString> busAddress = std::nullopt;
    };
    explicit BusProgram(Options options);
    ~BusProgram();
    BusProgram(const BusProgram&) = delete;
    BusProgram& operator=(const BusProgram&) = delete;

    /// The unique names of the running copies: the name's owner, none when it has no owner or no
    /// bus answers.
    std::vector<QString> owners() const;
    bool isRunning() const { return !owners().empty(); }
    /// Asks the running copy to quit (without waiting for its answer): the copy with that unique
    /// name, else the name's owner; false when it could not be asked.
    bool quit(const QString& copy = {}) const;
    /// Waits until the name has no owner, at most `timeout` on the clock, running the calling
    /// thread's events meanwhile; true when it has gone.
    bool waitUntilGone(support::Duration timeout, const support::Clock& clock) const;
    /// Starts the program at the path with the arguments, detached from this one.
    static bool launchDetached(const std::string& executable, const std::vector<std::string>& arguments);

private:
    Options options_;
    QString connectionName_;
    QDBusConnection bus_;
};

}  // namespace platform
