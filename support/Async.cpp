/*
 * Holds the non-template parts of the async kit: the executors, thread naming and the worker loop
 * of SerialQueue. Both queueing executors guard their pending closures with a mutex but run each
 * closure with it released, so a closure may post again. SerialQueue's constructor starts the
 * thread, post feeds it, and the destructor sets closing_, which the loop reads to decide between
 * draining and stopping.
 */
#include "support/Async.h"

#if defined(__linux__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace support {

// ---- executors ----

InlineExecutor& InlineExecutor::shared() {
    // Initialised on first use, which the language makes thread-safe.
    static InlineExecutor executor;
    return executor;
}

void ManualExecutor::post(Closure work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

bool ManualExecutor::runOne() {
    Closure work;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        work = std::move(pending_.front());
        pending_.pop_front();
    }
    // Runs after the lock is released; a closure that posts to this executor would otherwise
    // deadlock.
    work();
    return true;
}

size_t ManualExecutor::runAll() {
    size_t count = 0;
    while (runOne()) ++count;
    // Reached once the queue is found empty, so a closure that always posts another keeps the loop
    // going forever.
    return count;
}

size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

// ---- thread names ----

std::string shortThreadName(std::string_view name) {
    // Linux allows 16 bytes including the terminating null and refuses longer names.
    constexpr size_t limit = 15;
    if (name.size() <= limit) return std::string(name);
    // The longest run of whole trailing parts that fits.
    size_t best = std::string_view::npos;
    // Dots are tried from the left, so the first tail that fits is the longest. A trailing dot
    // would leave an empty name and is skipped.
    for (size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (name.size() - (dot + 1) <= limit && dot + 1 < name.size()) {
            best = dot + 1;
            break;
        }
    }
    if (best != std::string_view::npos) return std::string(name.substr(best));
    // The name is longer than the limit here, so name[cut], the first byte left out, exists.
    size_t cut = limit;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

namespace detail {
void nameCurrentThread(std::string_view name) {
    std::string shortName = shortThreadName(name);
#if defined(__APPLE__)
    // On macOS a thread can name only itself, so the call takes no thread argument.
    pthread_setname_np(shortName.c_str());
#elif defined(__linux__)
    pthread_setname_np(pthread_self(), shortName.c_str());
#else
    (void)shortName;
#endif
}
}  // namespace detail

// ---- SerialQueue ----

SerialQueue::SerialQueue(std::string name, Shutdown shutdown)
    : name_(std::move(name)), threadName_(shortThreadName(name_)), shutdown_(shutdown) {
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

SerialQueue::~SerialQueue() {
    PARDLE_PRECONDITION_MSG(!isCurrent(), "a serial queue was destroyed from its own thread");
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its wait condition and
        // going to sleep.
        closing_ = true;
    }
    // Comes before the join so that a long closure already running can see the token and end
    // early.
    if (shutdown_ == Shutdown::cancel) thread_.request_stop();
    workAvailable_.notify_all();
    thread_.join();
    // For a draining queue the token stops only now, after everything ran; after a cancel this
    // changes nothing.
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
        // Checked before each closure, so a cancel leaves the remaining ones for the destructor to
        // drop.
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
