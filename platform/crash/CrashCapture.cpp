/*
 * Writes a text report when the process dies of a fatal signal or std::terminate, unwinds another
 * thread on request, and finds, parses and removes reports later. The handlers write lines that
 * start with a keyword to a descriptor opened beforehand, then the memory map and "end";
 * parseCrashReport reads the same keywords, so both sides must change together. A file lock tells
 * the report of a running process from an ended one. Installing the handlers loads the unwinder
 * first, because loading a library inside a signal handler could deadlock.
 */
#include "platform/crash/CrashCapture.h"

#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <libunwind.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "platform/PrivateFiles.h"

namespace platform {
namespace {

// The unwinder is loaded privately: linked as usual it would also stand in for the C++ runtime's
// own unwinder (it exports the same entry points), which exceptions must keep using.
struct Unwinder {
    int (*getContext)(unw_context_t*) = nullptr;
    int (*initLocal2)(unw_cursor_t*, unw_context_t*, int) = nullptr;
    int (*step)(unw_cursor_t*) = nullptr;
    int (*getReg)(unw_cursor_t*, unw_regnum_t, unw_word_t*) = nullptr;
    int (*getProcName)(unw_cursor_t*, char*, size_t, unw_word_t*) = nullptr;
    // A library lacking even one of the functions counts as absent, so callers test this once and
    // never call a null pointer.
    bool ready() const { return getContext && initLocal2 && step && getReg && getProcName; }
};

// Two steps are needed. libunwind's header defines names such as unw_step as macros for the real,
// architecture-specific symbols; the outer macro lets them expand before the inner one makes text.
// With the inner one alone, dlsym would look for "unw_step".
#define PARDLE_NAME_OF(symbol) PARDLE_TEXT_OF(symbol)
#define PARDLE_TEXT_OF(symbol) #symbol

const Unwinder& unwinder() {
    // Tried once per process, and a failure is remembered too. The library is never closed, since
    // the pointers into it stay in use.
    static const Unwinder loaded = [] {
        Unwinder u;
        // RTLD_NOW binds the library's functions while loading, so that no symbol has to be looked
        // up later inside a signal handler.
        void* library = ::dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
        if (!library) library = ::dlopen("libunwind.so", RTLD_NOW | RTLD_LOCAL);
        if (!library) return u;
        u.getContext = reinterpret_cast<decltype(u.getContext)>(::dlsym(library, PARDLE_NAME_OF(unw_tdep_getcontext)));
        u.initLocal2 = reinterpret_cast<decltype(u.initLocal2)>(::dlsym(library, PARDLE_NAME_OF(unw_init_local2)));
        u.step = reinterpret_cast<decltype(u.step)>(::dlsym(library, PARDLE_NAME_OF(unw_step)));
        u.getReg = reinterpret_cast<decltype(u.getReg)>(::dlsym(library, PARDLE_NAME_OF(unw_get_reg)));
        u.getProcName = reinterpret_cast<decltype(u.getProcName)>(::dlsym(library, PARDLE_NAME_OF(unw_get_proc_name)));
        return u;
    }();
    return loaded;
}

// ---- Writing without allocation ----

/// A fixed buffer that collects text and writes it out in pieces.
class Writer {
public:
    // The descriptor is borrowed: the destructor writes out what is left but does not close it.
    explicit Writer(int fd) : fd_(fd) {}
    ~Writer() { flush(); }
    Writer& text(const char* s) {
        while (*s) put(*s++);
        return *this;
    }
    Writer& text(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(s[i]);
        return *this;
    }
    /// One line's text: line breaks become spaces.
    Writer& line(const char* s) {
        for (; *s; ++s) put(*s == '\n' || *s == '\r' ? ' ' : *s);
        return *this;
    }
    Writer& number(long long value) {
        char digits[24];
        int n = 0;
        // Negating the lowest long long would overflow, so the magnitude is taken in unsigned
        // arithmetic. For -42 it is 42, the digits are collected as "2", "4" and written backwards
        // after the sign.
        unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0) put('-');
        while (n) put(digits[--n]);
        return *this;
    }
    Writer& hex(std::uintptr_t value) {
        char digits[20];
        int n = 0;
        // The loop runs at least once, so zero is written as "0x0". 31 gives "f" and then "1",
        // written backwards as "0x1f"; 64 bits need 16 digits at most.
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value);
        put('0').put('x');
        while (n) put(digits[--n]);
        return *this;
    }
    Writer& put(char c) {
        // The buffer is emptied just before it would overflow, so text of any length passes
        // through the fixed space.
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
        return *this;
    }
    void flush() {
        std::size_t done = 0;
        // A write may take only a part, so the rest is tried again, as it is after an
        // interruption. Any other failure drops what remains, since a crash handler has nowhere to
        // report it.
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

private:
    int fd_;
    char buffer_[1024];
    std::size_t used_ = 0;
};

// SIGABRT belongs here for onTerminate as well: its abort enters the signal handler, which adds
// the frames and the map.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Bounds the walk, so that endless recursion still gives a finite report, and sizes the arrays a
// sample is kept in.
constexpr int maximumFrames = 128;
constexpr std::size_t symbolLength = 256;

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "SIG?";
    }
}

// -1 means that no report is open. Both install functions set this one descriptor, so the later
// call decides where both handlers write.
std::atomic<int> reportFd{-1};
/// The thread that writes the report of a crash, 0 before any.
std::atomic<pid_t> writer{0};
// Tells onTerminate whether its abort will be followed by a signal handler that completes the
// report.
std::atomic<bool> signalHandlersInstalled{false};

/// Walks the frames from the context and writes a "frame" line for each.
void writeFrames(Writer& out, unw_context_t* context, int flags) {
    const Unwinder& u = unwinder();
    if (!u.ready()) return;
    unw_cursor_t cursor;
    // The flags say where the context came from. One the kernel passed to a signal handler holds
    // the exact instruction that was interrupted, not a return address, and the unwinder has to
    // look it up differently.
    if (u.initLocal2(&cursor, context, flags) != 0) return;
    for (int i = 0; i < maximumFrames; ++i) {
        unw_word_t ip = 0;
        if (u.getReg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
        out.text("frame ").hex(ip);
        char symbol[symbolLength];
        unw_word_t offset = 0;
        // Without a name the line keeps just the address, which can still be placed in a file
        // through the map.
        if (u.getProcName(&cursor, symbol, sizeof symbol, &offset) == 0) {
            symbol[sizeof symbol - 1] = '\0';
            out.put(' ').line(symbol).put('+').hex(offset);
        }
        out.put('\n');
        // Zero means the outermost frame and a negative value an error; the frames written so far
        // stay in either case.
        if (u.step(&cursor) <= 0) break;
    }
}

// Libraries are loaded at other addresses in each run, so the frames can only be matched to files
// with the map of this process. "end" is written even if the map cannot be opened, as it marks the
// report as complete.
void writeMaps(Writer& out) {
    out.text("maps\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char chunk[1024];
        for (;;) {
            const ssize_t n = ::read(maps, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.text(chunk, static_cast<std::size_t>(n));
        }
        ::close(maps);
    }
    out.text("end\n");
}

// Runs on whichever thread crashed, perhaps with a broken heap, so it uses stack buffers and plain
// system calls. The order of the parts matters: the frames and the map come last, so a second
// fault during the walk leaves the fatal signal's own lines at most unflushed, not misplaced.
void onFatalSignal(int signal, siginfo_t* info, void* context) {
    const int fd = reportFd.load();
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t idle = 0;
    // The first crash writes. A crash of another thread meanwhile waits for it to end the process;
    // a fault of the writing thread itself (while writing) only ends.
    const bool first = writer.compare_exchange_strong(idle, self);
    // A failed exchange has put the writing thread's number into `idle`. If it is this thread's
    // own, the fault came from writing the report, and waiting would be waiting for itself.
    if (!first && idle != self) {
        const timespec pause{0, 10'000'000};
        // 1000 pauses of 10 ms bound the wait to about 10 seconds, in case the writing thread
        // never finishes.
        for (int i = 0; i < 1000; ++i) ::nanosleep(&pause, nullptr);
    }
    if (fd >= 0 && first) {
        Writer out(fd);
        out.text("signal ").number(signal).put(' ').text(signalName(signal)).put('\n');
        out.text("code ").number(info ? info->si_code : 0).put('\n');
        out.text("address ").hex(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr)).put('\n');
        out.text("thread ").number(self).put('\n');
        writeFrames(out, static_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME);
        writeMaps(out);
        out.flush();
    }
    struct sigaction fallback {};
    // With the default action back in place the process ends by the original signal, so its parent
    // sees the true cause and a core dump remains possible.
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Pending until this handler returns (the signal is blocked while it runs), then the default.
    ::raise(signal);
}

// Adds what a signal handler cannot know, the exception's type and message, and then aborts. With
// the signal handlers installed, the abort appends the remaining lines to the same report.
void onTerminate() {
    const int fd = reportFd.load();
    if (fd >= 0) {
        Writer out(fd);
        // There is no current exception when std::terminate was reached another way, for example
        // by destroying a thread that was still joinable.
        if (auto current = std::current_exception()) {
            // Gives the type even of exceptions not derived from std::exception; its name is the
            // mangled one.
            const std::type_info* type = abi::__cxa_current_exception_type();
            out.text("exception ").line(type ? type->name() : "unknown").put('\n');
            // Rethrowing is how the message is reached through an exception_ptr. The empty
            // catch-all keeps other types from leaving this handler, which would terminate again.
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                out.text("what ").line(error.what()).put('\n');
            } catch (...) {
            }
        } else {
            out.text("exception terminate\n");
        }
        if (!signalHandlersInstalled.load()) {
            // No signal handler follows with the frames and the map: write them here.
            out.text("signal ").number(SIGABRT).text(" SIGABRT\n");
            unw_context_t context;
            // The context is captured by an ordinary call here, so the flags are 0 and not those
            // of a signal frame.
            if (unwinder().ready() && unwinder().getContext(&context) == 0) writeFrames(out, &context, 0);
            writeMaps(out);
        }
        out.flush();
    }
    std::abort();
}

// ---- Sampling another thread: a real-time signal asks it to unwind itself ----

struct Sample {
    // The asking thread sets 1, the handler claims the sample by moving 1 to 2 and ends with 3,
    // and the asking thread returns it to 0. The other fields are written by the handler only
    // between 2 and 3.
    std::atomic<int> state{0};  // 0 idle, 1 asked, 2 writing, 3 done
    std::uintptr_t addresses[maximumFrames];
    // Fixed space, since the handler cannot allocate: 128 names of 256 bytes take 32 KiB.
    char symbols[maximumFrames][symbolLength];
    std::uintptr_t offsets[maximumFrames];
    int count = 0;
    // A semaphore, because sem_post is one of the few ways to wake a thread that POSIX allows
    // inside a signal handler.
    sem_t answered;
};

// Never freed, so a signal that arrives while the process is ending still finds it.
// threadBacktrace calls this before it sends the signal, which keeps the allocation out of the
// handler.
Sample& sample() {
    static Sample* shared = [] {
        auto* s = new Sample();
        ::sem_init(&s->answered, 0, 0);
        return s;
    }();
    return *shared;
}

void onSampleSignal(int, siginfo_t*, void* context) {
    Sample& s = sample();
    int asked = 1;
    // A signal that comes after the question was withdrawn finds 0 here and leaves the sample
    // alone.
    if (!s.state.compare_exchange_strong(asked, 2)) return;
    s.count = 0;
    const Unwinder& u = unwinder();
    unw_cursor_t cursor;
    // If the walk cannot start, the count stays 0 and the answer is still posted, so the asking
    // thread gets an empty list without waiting for its deadline.
    if (u.ready() && u.initLocal2(&cursor, static_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0) {
        while (s.count < maximumFrames) {
            unw_word_t ip = 0;
            if (u.getReg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
            s.addresses[s.count] = ip;
            unw_word_t offset = 0;
            if (u.getProcName(&cursor, s.symbols[s.count], symbolLength, &offset) == 0) {
                s.symbols[s.count][symbolLength - 1] = '\0';
                s.offsets[s.count] = offset;
            } else {
                // An empty name stands for "not found"; threadBacktrace tests the first character.
                s.symbols[s.count][0] = '\0';
                s.offsets[s.count] = 0;
            }
            ++s.count;
            if (u.step(&cursor) <= 0) break;
        }
    }
    s.state.store(3);
    ::sem_post(&s.answered);
}

}  // namespace

bool unwinderAvailable() {
    return unwinder().ready();
}

pid_t currentThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Walks the calling thread's own stack, innermost caller first. The list is empty when there is no
// unwinder or `maximum` is not positive.
std::vector<BacktraceFrame> currentBacktrace(int maximum) {
    std::vector<BacktraceFrame> frames;
    const Unwinder& u = unwinder();
    if (!u.ready()) return frames;
    unw_context_t context;
    unw_cursor_t cursor;
    // The context has to be captured in this very function, because it describes a frame that must
    // still be live during the walk.
    if (u.getContext(&context) != 0 || u.initLocal2(&cursor, &context, 0) != 0) return frames;
    while (static_cast<int>(frames.size()) < maximum) {
        // The first step leaves this function's own frame.
        if (u.step(&cursor) <= 0) break;
        unw_word_t ip = 0;
        if (u.getReg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
        BacktraceFrame frame{ip, std::nullopt, 0};
        char symbol[symbolLength];
        unw_word_t offset = 0;
        if (u.getProcName(&cursor, symbol, sizeof symbol, &offset) == 0) {
            symbol[sizeof symbol - 1] = '\0';
            frame.symbol = symbol;
            frame.offset = offset;
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::optional<std::vector<BacktraceFrame>> threadBacktrace(pid_t thread, std::chrono::milliseconds wait) {
    // There is only one sample for the whole process, so callers take turns.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    // The handler is installed at the first call and the outcome is kept, a failure as -1.
    // SA_RESTART lets many system calls interrupted in the sampled thread carry on.
    static const int signal = [] {
        struct sigaction action {};
        action.sa_sigaction = onSampleSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        const int number = SIGRTMIN + 4;
        return ::sigaction(number, &action, nullptr) == 0 ? number : -1;
    }();
    if (signal < 0) return std::nullopt;
    Sample& s = sample();
    // Takes away any post left over, which would otherwise end the wait below before the new
    // answer exists.
    while (::sem_trywait(&s.answered) == 0) {
    }
    // Has to come before the signal: the handler ignores a signal that finds no question.
    s.state.store(1);
    // Reaches exactly this thread of this process. It fails if the thread has ended, and the
    // question is taken back.
    if (::syscall(SYS_tgkill, ::getpid(), thread, signal) != 0) {
        s.state.store(0);
        return std::nullopt;
    }
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    // sem_timedwait takes a point in time on the real-time clock, not a duration. 1500 ms become 1
    // second and 500,000,000 ns, added to the present time.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    deadline.tv_nsec += static_cast<long>(ns % 1'000'000'000);
    // The nanoseconds must stay below a whole second or the wait is refused. 700,000,000 +
    // 500,000,000 becomes 200,000,000 and one second more.
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_nsec -= 1'000'000'000;
        ++deadline.tv_sec;
    }
    for (;;) {
        if (::sem_timedwait(&s.answered, &deadline) == 0) break;
        if (errno == EINTR) continue;
        // No answer in time: withdraw the question unless the handler has begun.
        int asked = 1;
        if (s.state.compare_exchange_strong(asked, 0)) return std::nullopt;
        // The handler has already claimed the sample, so this waits without a deadline; returning
        // now would let the next caller use the sample while it is still being written.
        while (::sem_wait(&s.answered) != 0 && errno == EINTR) {
        }
        break;
    }
    // Turned into strings and vectors only here, outside the handler, where allocating is allowed.
    std::vector<BacktraceFrame> frames;
    for (int i = 0; i < s.count; ++i) {
        BacktraceFrame frame{s.addresses[i], std::nullopt, 0};
        if (s.symbols[i][0]) {
            frame.symbol = std::string(s.symbols[i]);
            frame.offset = s.offsets[i];
        }
        frames.push_back(std::move(frame));
    }
    s.state.store(0);
    return frames;
}

bool installFatalSignalHandlers(int fd) {
    (void)unwinder();  // loaded now, never inside the handler
    // Set before the handlers are installed, so a crash right after finds the descriptor.
    reportFd.store(fd);
    // An alternate stack, so that a thread that overflowed its own stack can still report.
    static void* alternate = nullptr;
    static const std::size_t alternateSize = 64 * 1024 + static_cast<std::size_t>(SIGSTKSZ);
    // Mapped once and kept for the life of the process; a second call uses the same memory. If
    // mapping fails, the handlers are installed all the same.
    if (!alternate) {
        alternate = ::mmap(nullptr, alternateSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (alternate == MAP_FAILED) alternate = nullptr;
    }
    if (alternate) {
        stack_t stack{};
        stack.ss_sp = alternate;
        stack.ss_size = alternateSize;
        ::sigaltstack(&stack, nullptr);
    }
    bool all = true;
    for (int signal : fatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO passes the handler the fault's details and context, and SA_ONSTACK makes it
        // run on the alternate stack where one is set.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        // The call stands left of "&&", so the remaining signals are still installed after one
        // fails.
        all = ::sigaction(signal, &action, nullptr) == 0 && all;
    }
    // If even one handler is missing this stays false, and onTerminate writes the frames and the
    // map itself.
    signalHandlersInstalled.store(all);
    return all;
}

void installTerminateHandler(int fd) {
    (void)unwinder();
    reportFd.store(fd);
    std::set_terminate(onTerminate);
}

// The caller has to keep the returned descriptor open while the process runs, since the lock that
// marks the report as in use lasts only as long.
std::optional<UniqueFd> openReportFile(const std::filesystem::path& folder) {
    if (!makePrivateFolders(folder.string())) return std::nullopt;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = folder / (std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".report");
        // O_EXCL never reuses a file: if a process number comes round again and "4242-0.report" is
        // still there, the next try is "4242-1.report". The mode 0600 keeps the report readable to
        // its user alone.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
        return fd;
    }
    return std::nullopt;
}

std::vector<EndedReport> endedReports(const std::filesystem::path& folder) {
    std::vector<EndedReport> ended;
    std::error_code ec;
    // Errors go into `ec`, so a missing folder gives an empty list instead of an exception.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".report") continue;
        // O_NONBLOCK keeps the open from hanging on a named pipe that happens to end in ".report";
        // the check for a regular file then drops it.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid()) continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Only this user's own reports: one another user left in a shared folder is not taken.
        if (info.st_uid != ::geteuid()) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its process still runs
        // The lock goes along with the descriptor, so another process that scans the folder skips
        // this report while it is held here.
        ended.push_back({path, std::move(fd)});
    }
    // Folders are listed in no set order. The paths are compared as text, so "100-0.report" comes
    // before "99-0.report".
    std::sort(ended.begin(), ended.end(), [](const EndedReport& a, const EndedReport& b) { return a.path < b.path; });
    return ended;
}

std::vector<std::filesystem::path> endedReportFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (auto& report : endedReports(folder)) paths.push_back(std::move(report.path));
    return paths;
}

bool removeEndedReport(const EndedReport& report) {
    // Only the file read: a name that now stands for another file is left alone.
    struct stat held {
    }, named{};
    // lstat does not follow links, so a link now standing at the name is compared as itself and
    // not as its target.
    if (::fstat(report.file.get(), &held) != 0 || ::lstat(report.path.c_str(), &named) != 0) return false;
    // Only device and inode together identify a file.
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
    return ::unlink(report.path.c_str()) == 0;
}

namespace {

std::optional<std::uintptr_t> readHex(std::string_view text) {
    if (text.starts_with("0x")) text.remove_prefix(2);
    // Sixteen digits fill 64 bits, so the value cannot overflow. The prefix is optional because
    // frames are written with "0x" and the lines of the memory map without it.
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uintptr_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uintptr_t>(digit);
    }
    return value;
}

std::optional<long long> readDecimal(std::string_view text) {
    bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    // Eighteen digits always fit a long long, so the sum needs no overflow check. Negative numbers
    // occur, as signals sent by a process carry negative codes on Linux.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
    const auto space = line.find(' ');
    // Only the first space splits: "frame 0x1f main+0x4" gives "frame" and "0x1f main+0x4".
    // Without a space the second part is empty.
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

/// "start-end perms offset dev inode path": the executable mappings of files.
std::optional<MappedFile> readMapLine(std::string_view line) {
    std::string_view fields[5];
    for (auto& field : fields) {
        while (line.starts_with(' ')) line.remove_prefix(1);
        auto [word, rest] = splitWord(line);
        field = word;
        line = rest;
    }
    while (line.starts_with(' ')) line.remove_prefix(1);
    // What is left after five fields is the path, spaces included. Entries such as "[heap]" do not
    // start with "/", and the third permission letter must be "x", as in "r-xp".
    if (line.empty() || !line.starts_with('/') || fields[1].size() < 3 || fields[1][2] != 'x') return std::nullopt;
    const auto dash = fields[0].find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto start = readHex(fields[0].substr(0, dash));
    auto end = readHex(fields[0].substr(dash + 1));
    auto offset = readHex(fields[2]);
    if (!start || !end || !offset || *end <= *start) return std::nullopt;
    return MappedFile{*start, *end, *offset, std::string(line)};
}

}  // namespace

// Reads leniently: unknown keywords and unreadable values are passed over. A report cut off before
// "end" is still returned, with `complete` not set.
std::optional<CrashReport> parseCrashReport(std::string_view text) {
    CrashReport report;
    bool inMaps = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        if (line == "end") {
            report.complete = true;
            break;
        }
        // After "maps" each line up to "end" is a mapping, so the keywords are no longer looked
        // at.
        if (inMaps) {
            if (auto image = readMapLine(line)) report.images.push_back(std::move(*image));
            continue;
        }
        auto [key, value] = splitWord(line);
        if (key == "maps") {
            inMaps = true;
        } else if (key == "exception") {
            report.exceptionType = std::string(value);
        } else if (key == "what") {
            report.exceptionWhat = std::string(value);
        } else if (key == "signal") {
            auto [number, name] = splitWord(value);
            // A number outside 1 to 127 leaves the signal unset, which the final check depends on.
            if (auto n = readDecimal(number); n && *n > 0 && *n < 128) {
                report.signal = static_cast<int>(*n);
                report.signalName = std::string(name);
            }
        } else if (key == "code") {
            if (auto n = readDecimal(value); n && *n >= INT32_MIN && *n <= INT32_MAX)
                report.code = static_cast<int>(*n);
        } else if (key == "address") {
            report.address = readHex(value).value_or(0);
        } else if (key == "thread") {
            if (auto n = readDecimal(value); n && *n > 0 && *n <= INT32_MAX) report.thread = static_cast<pid_t>(*n);
        } else if (key == "frame") {
            auto [address, symbol] = splitWord(value);
            auto ip = readHex(address);
            if (!ip) continue;
            BacktraceFrame frame{*ip, std::nullopt, 0};
            // The last "+0x" is the one the writer added, so earlier ones stay in the name.
            // "main+0x4" gives "main" and 4; a missing name leaves only the address.
            if (const auto plus = symbol.rfind("+0x"); plus != std::string_view::npos && plus > 0) {
                frame.symbol = std::string(symbol.substr(0, plus));
                frame.offset = readHex(symbol.substr(plus + 1)).value_or(0);
            }
            report.frames.push_back(std::move(frame));
        }
    }
    // A file with neither a signal nor an exception records no crash, such as one whose process
    // ended normally.
    if (!report.signal && !report.exceptionType) return std::nullopt;
    std::sort(report.images.begin(), report.images.end(),
              [](const MappedFile& a, const MappedFile& b) { return a.start < b.start; });
    return report;
}

// The end of a mapping is excluded, as that address may already belong to the next one. The result
// points into the report and is valid only while its images stay unchanged.
const MappedFile* imageContaining(const CrashReport& report, std::uintptr_t address) {
    for (const auto& image : report.images)
        if (address >= image.start && address < image.end) return &image;
    return nullptr;
}

std::string demangledSymbol(const std::string& symbol) {
    int status = 0;
    char* plain = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    // Names that are not mangled, such as "main", come back as they were.
    if (status != 0 || !plain) return symbol;
    std::string text(plain);
    // The text was allocated with malloc by the demangler, so it must go back through free.
    std::free(plain);
    return text;
}

}  // namespace platform
