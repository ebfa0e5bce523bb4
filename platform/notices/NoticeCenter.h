#pragma once
// Notices between the programs of one user session: a name and nothing else, posted by one
// program and delivered to every program observing that name (fire and forget: a program that is
// not running misses it). On this system they travel as a D-Bus signal on the session bus
// (interface "org.pardle.Notices", signal "Posted", the name as its one argument); tests without a
// bus use the in-process center.

#include <functional>
#include <memory>
#include <string>

namespace platform {

class NoticeCenter {
public:
    using Handler = std::function<void()>;

    /// Stops delivering when destroyed.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~NoticeCenter() = default;
    /// Sends the notice; false when it could not be sent.
    virtual bool post(const std::string& name) = 0;
    /// Calls the handler for every notice of that name, on a thread of the center's, until the
    /// observation is destroyed; none when observing is not possible.
    virtual std::unique_ptr<Observation> observe(const std::string& name, Handler handler) = 0;
};

/// Delivers within this process, on the posting thread.
std::shared_ptr<NoticeCenter> makeInProcessNoticeCenter();

/// The session bus's center; none when there is no session bus.
std::shared_ptr<NoticeCenter> makeSessionBusNoticeCenter();

}  // namespace platform
