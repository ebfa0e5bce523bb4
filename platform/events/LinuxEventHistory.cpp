#include "platform/events/LinuxEventHistory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/volumes/VolumeFacts.h"

namespace platform {

std::uint64_t coarseWallClock() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

namespace {

// The start of the next tick of the coarse clock. The promise a marker keeps: every change made
// after the call has a change time at or after it. The kernel stamps a change with the coarse clock,
// or, on kernels with multigrain timestamps (6.13 and later), with a finer reading of the real clock
// when someone has looked at the file's change time since the last tick; either is at or after the
// coarse clock's reading at the moment of the change, so at or after this marker.
//
// What a change made just before the call may do: on older kernels its change time is the current
// tick's start, before the marker, and it is not reported. With multigrain timestamps its change
// time may be a fine-grained reading that lies after the marker (the coarse clock lags the real
// clock by one tick or more on a busy machine), and it is reported too: a harmless extra folder to
// rescan, never a missed one. Waits one tick at most (a few milliseconds), yielding.
std::uint64_t nextCoarseTick() {
    const std::uint64_t start = coarseWallClock();
    struct timespec pause {
        0, 200'000
    };
    for (int i = 0; i < 250; ++i) {  // at most about 50 ms, should the clock stand still
        const std::uint64_t now = coarseWallClock();
        if (now != start) return now;
        ::nanosleep(&pause, nullptr);
    }
    return coarseWallClock() + 1;
}

std::uint64_t nanoseconds(const struct statx_timestamp& time) {
    if (time.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000ull + time.tv_nsec;
}

// What the delivering closures share with the stream: whether it has stopped.
struct Delivery {
    std::mutex mutex;
    bool stopped = false;
    EventBatchHandler handler;
};

class Walk {
public:
    Walk(std::string root, std::uint64_t since, std::uint64_t now, support::Executor& executor,
         std::shared_ptr<Delivery> delivery)
        : root_(std::move(root)), since_(since), now_(now), executor_(executor), delivery_(std::move(delivery)) {}

    void run(const std::stop_token& stop) {
        if (now_ < since_) {
            add({root_, EventFlag::eventIdsWrapped, now_});
            finish();
            return;
        }
        UniqueFd rootFd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!rootFd.valid()) {
            const int error = errno;
            const bool gone = error == ENOENT || error == ENOTDIR;
            add({root_, gone ? EventFlag::rootChanged : EventFlag::mustScanSubDirs, now_});
            finish();
            return;
        }
        struct statx facts {};
        if (::statx(rootFd.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_CTIME, &facts) != 0) {
            add({root_, EventFlag::mustScanSubDirs, now_});
            finish();
            return;
        }
        major_ = facts.stx_dev_major;
        minor_ = facts.stx_dev_minor;
        if (nanoseconds(facts.stx_ctime) >= since_) add({root_, EventFlag::none, nanoseconds(facts.stx_ctime)});
        walk(std::move(rootFd), root_, stop);
        if (stop.stop_requested()) return;
        finish();
    }

private:
    struct FolderCloser {
        void operator()(DIR* folder) const { ::closedir(folder); }
    };
    using OpenFolder = std::unique_ptr<DIR, FolderCloser>;
    // One level of the walk: the open folder, the length of its path (the first bytes of path_),
    // and the names of its entries that may be folders, read in one go. A directory stream per
    // level would keep its buffer (32 KiB) for as long as the walk is below it, and a path per
    // level would hold the square of a chain's depth: a chain of ten thousand levels would hold
    // hundreds of megabytes.
    struct Frame {
        UniqueFd fd;
        std::size_t pathLength = 0;
        std::vector<std::string> names;
        std::size_t next = 0;
    };

    // The names of the folder's entries that may be folders (not "." and ".."); none when the
    // folder cannot be listed (`listed` false) or a read fails part-way (`complete` false).
    static std::vector<std::string> folderNames(int fd, bool& listed, bool& complete) {
        std::vector<std::string> names;
        listed = complete = false;
        UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!copy.valid()) return names;
        OpenFolder folder(::fdopendir(copy.get()));
        if (!folder) return names;
        copy.release();
        listed = true;
        while (true) {
            errno = 0;
            dirent* entry = ::readdir(folder.get());
            if (entry == nullptr) {
                complete = errno == 0;
                return names;
            }
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
            names.emplace_back(name);
        }
    }

    // Lists the folder whose path path_ holds into a new frame; false (with the folder reported)
    // when it cannot be listed.
    bool enter(std::vector<Frame>& stack, UniqueFd fd) {
        bool listed = false, complete = false;
        auto names = folderNames(fd.get(), listed, complete);
        if (!listed) {
            add({path_, EventFlag::mustScanSubDirs, now_});
            return false;
        }
        if (!complete) add({path_, EventFlag::mustScanSubDirs, now_});
        stack.push_back({std::move(fd), path_.size(), std::move(names), 0});
        return true;
    }

    // Depth first; every folder open on the stack is closed on the way out.
    void walk(UniqueFd rootFd, const std::string& rootPath, const std::stop_token& stop) {
        std::vector<Frame> stack;
        path_ = rootPath;
        if (!enter(stack, std::move(rootFd))) return;
        while (!stack.empty()) {
            if (stop.stop_requested()) break;
            Frame& frame = stack.back();
            if (frame.next == frame.names.size()) {
                stack.pop_back();
                continue;
            }
            const std::string name = std::move(frame.names[frame.next++]);
            const int parentFd = frame.fd.get();
            // path_ becomes the entry's path.
            path_.resize(frame.pathLength);
            if (path_.empty() || path_.back() != '/') path_ += '/';
            path_ += name;
            struct statx facts {};
            if (::statx(parentFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_CTIME,
                        &facts) != 0) {
                if (errno != ENOENT) add({path_, EventFlag::mustScanSubDirs, now_});
                continue;  // removed meanwhile: its folder's change time tells
            }
            if (!S_ISDIR(facts.stx_mode)) continue;
            if (facts.stx_dev_major != major_ || facts.stx_dev_minor != minor_) continue;
            if ((facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT))
                continue;
            if (nanoseconds(facts.stx_ctime) >= since_) add({path_, EventFlag::none, nanoseconds(facts.stx_ctime)});
            UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.valid()) {
                const int error = errno;
                // Passed over as the scan passed over it; gone meanwhile shows in its folder.
                if (error != EACCES && error != EPERM && error != ENOENT) {
                    add({path_, EventFlag::mustScanSubDirs, now_});
                }
                continue;
            }
            if (frame.next == frame.names.size()) {  // its last folder: the names are done with
                std::vector<std::string>().swap(frame.names);
                frame.next = 0;
            }
            enter(stack, std::move(fd));  // invalidates `frame`
        }
    }

    void add(HistoryEvent event) {
        pending_.push_back(std::move(event));
        if (pending_.size() >= LinuxEventHistory::batchSize) flush();
    }

    void flush() {
        if (pending_.empty()) return;
        executor_.post([delivery = delivery_, batch = std::move(pending_)] {
            std::lock_guard lock(delivery->mutex);
            if (!delivery->stopped) delivery->handler(batch);
        });
        pending_.clear();
    }

    void finish() {
        add({"", EventFlag::historyDone, now_});
        flush();
    }

    std::string root_;
    std::uint64_t since_;
    std::uint64_t now_;
    support::Executor& executor_;
    std::shared_ptr<Delivery> delivery_;
    std::uint32_t major_ = 0;
    std::uint32_t minor_ = 0;
    std::string path_;  ///< the path of the folder the walk is at, or of the entry it looks at
    std::vector<HistoryEvent> pending_;
};

class LinuxStream final : public EventStream {
public:
    LinuxStream(std::string root, std::uint64_t since, std::uint64_t now, support::Executor& executor,
                EventBatchHandler handler)
        : root_(std::move(root)),
          since_(since),
          now_(now),
          executor_(executor),
          delivery_(std::make_shared<Delivery>()) {
        delivery_->handler = std::move(handler);
    }
    ~LinuxStream() override { stop(); }

    bool start() override {
        if (thread_.joinable()) return false;
        thread_ = std::jthread([this](std::stop_token stop) {
            Walk walk(root_, since_, now_, executor_, delivery_);
            walk.run(stop);
        });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(delivery_->mutex);
            delivery_->stopped = true;
        }
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
            thread_.request_stop();
            thread_.join();
        }
    }

private:
    std::string root_;
    std::uint64_t since_;
    std::uint64_t now_;
    support::Executor& executor_;
    std::shared_ptr<Delivery> delivery_;
    std::jthread thread_;
};

}  // namespace

LinuxEventHistory::LinuxEventHistory(NowFunction now) : now_(std::move(now)) {}

std::uint64_t LinuxEventHistory::currentEventID() {
    return now_ ? now_() : nextCoarseTick();
}

std::optional<std::string> LinuxEventHistory::deviceIdentifier(std::int32_t device) {
    return fileSystemIdentifier(device);
}

std::unique_ptr<EventStream> LinuxEventHistory::createStream(const std::string& root, std::uint64_t sinceWhen,
                                                             support::Executor& executor, EventBatchHandler handler) {
    if (root.empty() || !handler) return nullptr;
    return std::make_unique<LinuxStream>(root, sinceWhen, now_ ? now_() : coarseWallClock(), executor,
                                         std::move(handler));
}

EventHistory& systemEventHistory() {
    static LinuxEventHistory history;
    return history;
}

}  // namespace platform
