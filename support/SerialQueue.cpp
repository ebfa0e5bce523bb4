#include "support/SerialQueue.h"

namespace support {

SerialQueue::SerialQueue(std::string name, Shutdown shutdown)
    : name_(std::move(name)), threadName_(shortThreadName(name_)), shutdown_(shutdown) {
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

SerialQueue::~SerialQueue() {
    PARDLE_PRECONDITION_MSG(!isCurrent(), "a serial queue was destroyed from its own thread");
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    if (shutdown_ == Shutdown::cancel) thread_.request_stop();
    workAvailable_.notify_all();
    thread_.join();
    thread_.request_stop();
    std::deque<Closure> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
    }
    // `dropped` is destroyed here, outside the lock, so destructors of captured values may post.
}

void SerialQueue::post(Closure work) {
    {
        std::lock_guard lock(mutex_);
        if (closing_ && shutdown_ == Shutdown::cancel) {
            // Dropped unrun; destroyed below, outside the lock.
        } else {
            pending_.push_back(std::move(work));
        }
    }
    workAvailable_.notify_one();
}

void SerialQueue::run(std::stop_token) {
    detail::nameCurrentThread(name_);
    std::unique_lock lock(mutex_);
    while (true) {
        workAvailable_.wait(lock, [&] { return !pending_.empty() || closing_; });
        if (pending_.empty()) break;  // closing, and everything ran
        if (closing_ && shutdown_ == Shutdown::cancel) break;
        Closure work = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        work();
        work = nullptr;  // captured values are released before the next closure runs
        lock.lock();
    }
}

}  // namespace support
