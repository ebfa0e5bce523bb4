/*
 * Delivers named notices to handlers, either within the process or over the session bus. The
 * in-process center keeps its handlers in a map and calls them from post. The bus center posts
 * over one shared connection, while each observation opens a connection of its own and runs a
 * thread that waits on it. Destroying an observation removes its map entry, or wakes and joins its
 * thread.
 */
#include "platform/notices/NoticeCenter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Logger.h"
#include "platform/UniqueFd.h"

namespace platform {

namespace {

constexpr const char* objectPath = "/org/pardle/Notices";
constexpr const char* interfaceName = "org.pardle.Notices";
constexpr const char* memberName = "Posted";

const Logger& log() {
    static const Logger logger{processSubsystem(), "notices"};
    return logger;
}

// ---- in process ----

class InProcessCenter final : public NoticeCenter, public std::enable_shared_from_this<InProcessCenter> {
public:
    struct Entry {
        std::string name;
        Handler handler;
    };

    class InProcessObservation final : public Observation {
    public:
        InProcessObservation(std::weak_ptr<InProcessCenter> center, std::uint64_t id)
            : center_(std::move(center)), id_(id) {}
        ~InProcessObservation() override {
            // The weak pointer lets an observation outlive its center: there is then no entry left
            // to remove.
            if (auto c = center_.lock()) {
                std::lock_guard lock(c->mutex_);
                c->entries_.erase(id_);
            }
        }

    private:
        std::weak_ptr<InProcessCenter> center_;
        std::uint64_t id_;
    };

    bool post(const std::string& name) override {
        // Handlers are copied under the lock and called after it is released, so a handler may
        // itself post, observe or drop an observation; the mutex is not recursive and would
        // otherwise deadlock. They run in the order they were added, as the ids rise.
        std::vector<Handler> due;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, entry] : entries_)
                if (entry.name == name) due.push_back(entry.handler);
        }
        for (auto& handler : due) handler();
        return true;
    }

    std::unique_ptr<Observation> observe(const std::string& name, Handler handler) override {
        std::lock_guard lock(mutex_);
        auto id = nextID_++;
        entries_[id] = Entry{name, std::move(handler)};
        // Needs the center to be owned by a shared_ptr, as makeInProcessNoticeCenter arranges;
        // otherwise the weak pointer would be empty and the entry never erased.
        return std::make_unique<InProcessObservation>(weak_from_this(), id);
    }

private:
    std::mutex mutex_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextID_ = 0;
};

// ---- session bus ----

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusDeleter>;

BusPtr openSessionBus() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return nullptr;
    return BusPtr(bus);
}

class BusObservation final : public NoticeCenter::Observation {
public:
    BusObservation(BusPtr bus, std::string name, NoticeCenter::Handler handler)
        : bus_(std::move(bus)), name_(std::move(name)), handler_(std::move(handler)) {}

    // The thread starts last, once the stop descriptor and the match exist, because run uses both.
    // After a failure there is no thread, and the destructor skips the join.
    bool start() {
        stop_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!stop_.valid()) return false;
        if (sd_bus_match_signal(bus_.get(), &slot_, nullptr, objectPath, interfaceName, memberName,
                                &BusObservation::onSignal, this) < 0)
            return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    // The eventfd stays readable once written, so the stop is seen even if the thread isn't
    // polling yet. The join precedes the release of the slot and the bus, which the thread uses.
    // It also means an observation must be destroyed from a thread other than its handler's.
    ~BusObservation() override {
        if (thread_.joinable()) {
            std::uint64_t one = 1;
            (void)!::write(stop_.get(), &one, sizeof one);
            thread_.join();
        }
        if (slot_) sd_bus_slot_unref(slot_);
    }

private:
    static int onSignal(sd_bus_message* message, void* context, sd_bus_error*) {
        auto* self = static_cast<BusObservation*>(context);
        const char* name = nullptr;
        if (sd_bus_message_read(message, "s", &name) < 0 || !name) return 0;
        // The match lets through the notices of all names, so the name is compared here. The text
        // belongs to the message and is not kept.
        if (self->name_ == name) self->handler_();
        return 0;
    }

    void run() {
        while (true) {
            int r = sd_bus_process(bus_.get(), nullptr);
            if (r < 0) {
                log().error("The session bus failed while waiting for notices: error {}", -r);
                return;
            }
            // A positive result means work was done and more may be queued. Polling now could
            // sleep on messages already read from the socket.
            if (r > 0) continue;
            pollfd fds[2] = {{sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0},
                             {stop_.get(), POLLIN, 0}};
            // An interrupted poll leaves revents at zero, so the loop simply goes round again.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) return;
        }
    }

    BusPtr bus_;
    std::string name_;
    NoticeCenter::Handler handler_;
    sd_bus_slot* slot_ = nullptr;
    UniqueFd stop_;
    std::thread thread_;
};

class SessionBusCenter final : public NoticeCenter {
public:
    explicit SessionBusCenter(BusPtr bus) : bus_(std::move(bus)) {}

    bool post(const std::string& name) override {
        // Posts may come from several threads, and a bus connection must not be used by two at
        // once.
        std::lock_guard lock(mutex_);
        int r = sd_bus_emit_signal(bus_.get(), objectPath, interfaceName, memberName, "s", name.c_str());
        // Emitting may only queue the signal, and no thread processes this connection, so it is
        // flushed here.
        if (r >= 0) r = sd_bus_flush(bus_.get());
        if (r < 0) log().error("Couldn't post the notice {}: error {}", name, -r);
        return r >= 0;
    }

    std::unique_ptr<Observation> observe(const std::string& name, Handler handler) override {
        // A separate connection keeps the waiting thread off the one that post uses.
        auto bus = openSessionBus();
        if (!bus) return nullptr;
        auto observation = std::make_unique<BusObservation>(std::move(bus), name, std::move(handler));
        if (!observation->start()) return nullptr;
        return observation;
    }

private:
    std::mutex mutex_;
    BusPtr bus_;
};

}  // namespace

std::shared_ptr<NoticeCenter> makeInProcessNoticeCenter() {
    return std::make_shared<InProcessCenter>();
}

std::shared_ptr<NoticeCenter> makeSessionBusNoticeCenter() {
    auto bus = openSessionBus();
    if (!bus) return nullptr;
    return std::make_shared<SessionBusCenter>(std::move(bus));
}

}  // namespace platform
