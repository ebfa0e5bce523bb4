// The real program as a person runs it: `Pardle` is started (under Xvfb, as on a desktop) on a
// generated tree at two sizes, on the larger one with a deep folder chain added, and on "/", and
// measured from the launch until the map of the scan is shown, with its peak resident memory (VmHWM)
// and its resident memory at rest after the map; then the same window is asked for a second scan of
// a small folder (Ctrl+O, Return: the folder chooser opens in the home folder) and measured at rest
// again. Three launches make a round on each disk:
//   first     no settings, no history, no saved scan: the launch scans the system disk; the
//             onboarding sheet it shows is answered with its defaults (Continue) once it is measured
//   relaunch  the launch shows the saved scan; then the home folder is scanned in the same window
//   home      a launch that shows the saved scan of the home folder (5,000 entries), which it then
//             scans again: what the program costs whatever the disk holds
// From these the bench gives the fixed part (the home launch, and where the line through the two
// sizes meets no entries; beside it what a bare Qt window of the same size costs, the least any Qt
// program shows) and the marginal part (the bytes each further entry adds between the two
// sizes) of the first launch and the relaunch, at the peak and at rest. qdirstat and filelight (when
// installed) are measured on the larger tree and on "/" in the same rounds: the time until they stop
// working (their CPU time stops growing), peak and resting memory.
//
// The generated tree stands in for the whole disk: each launch of `Pardle` runs in a mount namespace
// of its own whose root is a folder holding the tree, a small home folder and the mount points of
// the system folders the program needs (bound read-only from the real ones, so the scan, which
// stays on its device, does not enter them). The smaller size is the same tree with its later top
// folders covered by empty file systems (mount points the scan does not enter), so that both sizes
// have one shape. The deep chain is a folder "deep" of `--chain` folders one inside the other with a
// file of 20 MB at the bottom, made for its launches and removed after them. The "/" measurements
// hide the bench's own folder under an empty file system, so they measure this machine's system
// disk. Each key goes to the program's topmost window, which the bench gives the focus first (the
// display has no window manager to do it). What a launch leaves running (the agent the onboarding
// turns on) is ended with it: the bench is the reaper of its orphans. Needs root (as these machines
// and CI run).
//   launch_bench [--entries N] [--smaller N] [--chain DEPTH] [--rounds R] [--tree-only | --root-only]
//                [--no-peers] [--work DIR] [--heaptrack DIR] [--by-mapping]
// Defaults: 2,000,000 and 500,000 entries, a chain 10,000 deep, 3 rounds. The work folder (default
// /var/tmp/pardle-launch-bench) keeps the generated tree between runs. With --heaptrack, the first
// launch and the relaunch on the larger tree (and with the chain) run under heaptrack, which writes its profiles into DIR
// (its own memory is then counted too: read the figures from the plain runs). Medians of the rounds
// are printed with the load average of each run: the machine may be shared. With --by-mapping, the
// resident memory at rest after each map is printed by what holds it (each library, the heap, the
// anonymous mappings).
// Bars: the fixed part at most 50 MB; the marginal part at most 55 bytes an entry; the larger tree at
// most 80 bytes an entry at the peak and at rest, first launches included; the same figures within
// 10 % with the deep chain; the home folder scanned after the whole disk rests within 20 % of a
// launch that shows only the home folder.

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string a, b, c;
    file >> a >> b >> c;
    return a + " " + b + " " + c;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "launch_bench: %s\n", what.c_str());
    std::exit(1);
}

int run(const std::vector<std::string>& argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// ---- A few X calls, loaded at run time (the X headers are not installed): keys into the window.
//
// The display has no window manager, so nothing gives a window the keyboard: when a sheet over the
// main window closes, the focus goes back to the root window, and the window under the pointer then
// gets the keys without being the active window, which its shortcuts need. So each press first
// gives the focus to the program's topmost window, as a window manager would, with the pointer over it.

struct Keys {
    using Display = void;
    using Window = unsigned long;
    /// Xlib's XWindowAttributes, of which only `map_state` and the size are read.
    struct WindowAttributes {
        int x, y, width, height, borderWidth, depth;
        void* visual;
        Window root;
        int windowClass, bitGravity, winGravity, backingStore;
        unsigned long backingPlanes, backingPixel;
        int saveUnder;
        unsigned long colormap;
        int mapInstalled, mapState;
        long allEventMasks, yourEventMask, doNotPropagateMask;
        int overrideRedirect;
        void* screen;
    };
    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
    int (*fakeKey)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    int (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*getWindowAttributes)(Display*, Window, WindowAttributes*) = nullptr;
    int (*fetchName)(Display*, Window, char**) = nullptr;
    int (*setInputFocus)(Display*, Window, int, unsigned long) = nullptr;
    int (*freeMemory)(void*) = nullptr;

    template <class F>
    bool symbol(void* library, const char* name, F& into) {
        into = reinterpret_cast<F>(::dlsym(library, name));
        return into != nullptr;
    }

    bool load() {
        x11 = ::dlopen("libX11.so.6", RTLD_NOW);
        xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return false;
        return symbol(x11, "XOpenDisplay", openDisplay) && symbol(x11, "XKeysymToKeycode", keysymToKeycode) &&
               symbol(x11, "XFlush", flush) && symbol(x11, "XSync", sync) &&
               symbol(x11, "XCloseDisplay", closeDisplay) && symbol(x11, "XDefaultRootWindow", defaultRootWindow) &&
               symbol(x11, "XQueryTree", queryTree) && symbol(x11, "XGetWindowAttributes", getWindowAttributes) &&
               symbol(x11, "XFetchName", fetchName) && symbol(x11, "XSetInputFocus", setInputFocus) &&
               symbol(x11, "XFree", freeMemory) && symbol(xtst, "XTestFakeKeyEvent", fakeKey) &&
               symbol(xtst, "XTestFakeMotionEvent", fakeMotion);
    }

    /// The topmost shown window with a name (the program's windows: the main window, a sheet over
    /// it, the folder chooser), with its name and its place; the tiny helper windows Qt makes
    /// are passed over.
    struct Shown {
        Window window = 0;
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Shown> topmost(Display* d) const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!queryTree(d, defaultRootWindow(d), &root, &parent, &children, &count)) return std::nullopt;
        std::optional<Shown> found;
        for (unsigned i = count; i-- > 0 && !found;) {  // the last child is on top
            WindowAttributes attributes{};
            if (!getWindowAttributes(d, children[i], &attributes)) continue;
            if (attributes.mapState != 2 /* IsViewable */ || attributes.width < 50 || attributes.height < 50) continue;
            char* name = nullptr;
            if (!fetchName(d, children[i], &name) || !name) continue;
            found = Shown{children[i], name, attributes.x, attributes.y, attributes.width, attributes.height};
            freeMemory(name);
        }
        if (children) freeMemory(children);
        return found;
    }

    /// The name of the topmost window, or "" without one.
    std::string topmostName(const std::string& display) const {
        Display* d = openDisplay(display.c_str());
        if (!d) return {};
        const auto shown = topmost(d);
        closeDisplay(d);
        return shown ? shown->name : std::string();
    }

    /// Gives the focus to the topmost window, the pointer over it, then presses the keys (X keysyms)
    /// together and lets them go.
    void press(const std::string& display, std::vector<unsigned long> keysyms) const {
        Display* d = openDisplay(display.c_str());
        if (!d) return;
        if (const auto shown = topmost(d)) {
            fakeMotion(d, -1, shown->x + shown->width / 2, shown->y + shown->height / 2, 0);
            setInputFocus(d, shown->window, 2 /* RevertToParent */, 0 /* CurrentTime */);
            sync(d, 0);
            // The program hears of its focus before the keys come.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } else {
            fakeMotion(d, -1, 600, 400, 0);
        }
        for (auto k : keysyms) fakeKey(d, keysymToKeycode(d, k), 1, 0);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) fakeKey(d, keysymToKeycode(d, *it), 0, 0);
        flush(d);
        closeDisplay(d);
    }
};

constexpr unsigned long keyControl = 0xffe3, keyReturn = 0xff0d, keyO = 0x6f, keyQ = 0x71;

// ---- One launched program, sampled from the side.

struct ProcessFacts {
    std::uint64_t peak = 0;      ///< VmHWM, bytes
    std::uint64_t resident = 0;  ///< VmRSS, bytes
    std::uint64_t cpuTicks = 0;  ///< user + system of every thread
    bool alive = false;
};

ProcessFacts readFacts(pid_t pid) {
    ProcessFacts facts;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        auto value = [&] { return std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10) * 1024; };
        if (line.rfind("VmHWM:", 0) == 0) facts.peak = value();
        if (line.rfind("VmRSS:", 0) == 0) facts.resident = value();
        if (line.rfind("State:", 0) == 0) facts.alive = line.find('Z') == std::string::npos;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) facts.cpuTicks += std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    return facts;
}

/// The processes below this one (its children and theirs), each with its parent.
std::map<pid_t, pid_t> descendants() {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        parents[static_cast<pid_t>(std::atol(id.c_str()))] = static_cast<pid_t>(std::atol(text.c_str() + close + 4));
    }
    std::map<pid_t, pid_t> below;
    const pid_t self = ::getpid();
    for (const auto& [process, parent] : parents)
        for (pid_t up = parent; up > 1; up = parents.contains(up) ? parents[up] : 0)
            if (up == self) {
                below[process] = parent;
                break;
            }
    return below;
}

/// The display server, which outlives every launch.
pid_t displayServer = -1;

/// Ends what a launch left running: the bench is the reaper of its orphans, so a program a launch
/// started detached (the agent, which the onboarding's Continue turns on) is below the bench too and
/// would keep the launch's output pipe open. Everything below the bench but the display server is
/// asked to end, then killed.
void endLeftovers() {
    auto left = [] {
        std::vector<pid_t> pids;
        for (const auto& [process, parent] : descendants()) {
            if (process == displayServer || parent == displayServer) continue;
            if (readFacts(process).alive) pids.push_back(process);
        }
        return pids;
    };
    for (int signal : {SIGTERM, SIGKILL}) {
        auto pids = left();
        if (pids.empty()) break;
        for (const pid_t process : pids) ::kill(process, signal);
        for (int i = 0; i < 100 && !left().empty(); ++i) {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The zombies among the bench's own children (Xvfb is waited for at the end).
    for (const auto& [process, parent] : descendants())
        if (parent == ::getpid() && process != displayServer) ::waitpid(process, nullptr, WNOHANG);
}

struct Launched {
    pid_t pid = -1;
    pid_t watched = -1;  ///< the process whose rest is waited for: `pid`, or the program a wrapper started
    Clock::time_point started;
    int errorPipe = -1;
    std::thread reader;
    std::mutex mutex;
    std::vector<std::pair<double, std::string>> lines;  ///< stderr lines with their time since launch

    ~Launched() {
        if (reader.joinable()) reader.join();
    }

    void readLines() {
        reader = std::thread([this] {
            std::string pending;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(errorPipe, buffer, sizeof buffer)) > 0) {
                pending.append(buffer, static_cast<std::size_t>(n));
                std::size_t end;
                while ((end = pending.find('\n')) != std::string::npos) {
                    std::lock_guard lock(mutex);
                    lines.emplace_back(secondsSince(started), pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
            }
            ::close(errorPipe);
        });
    }

    /// The time of the `count`th line holding `text`, waiting up to `limit` seconds for it.
    std::optional<double> waitFor(const std::string& text, int count, double limit) {
        const auto start = Clock::now();
        while (secondsSince(start) < limit) {
            {
                std::lock_guard lock(mutex);
                int seen = 0;
                for (const auto& [time, line] : lines) {
                    if (line.find(text) != std::string::npos && ++seen == count) return time;
                }
            }
            if (!readFacts(pid).alive) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    std::optional<std::string> lineWith(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& [time, line] : lines)
            if (line.find(text) != std::string::npos) return line;
        return std::nullopt;
    }

    /// Waits until the program has used almost no processor time (at most a tick in each half
    /// second: timers of its pages may still fire) for `quiet` seconds, at least `least` seconds
    /// from now and at most `limit`; answers the facts then and the time it went quiet.
    std::pair<ProcessFacts, double> waitAtRest(double least = 2.0, double quiet = 1.5, double limit = 60) {
        const auto start = Clock::now();
        const pid_t measured = watched > 0 ? watched : pid;
        ProcessFacts facts = readFacts(measured);
        std::uint64_t ticks = facts.cpuTicks;
        double quietSince = secondsSince(started);
        while (secondsSince(start) < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            facts = readFacts(measured);
            if (!facts.alive) break;
            if (facts.cpuTicks > ticks + 1) quietSince = secondsSince(started);
            ticks = facts.cpuTicks;
            if (secondsSince(start) >= least && secondsSince(started) - quietSince >= quiet) break;
        }
        return {facts, quietSince};
    }

    void end(const Keys* keys, const std::string& display) {
        if (keys) keys->press(display, {keyControl, keyQ});
        for (int i = 0; i < 100 && readFacts(pid).alive; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (readFacts(pid).alive) ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && readFacts(pid).alive; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (readFacts(pid).alive) ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        endLeftovers();
    }
};

/// Where and how a program is started: with `root`, in a mount namespace of its own whose root is
/// that folder (the system folders bound into it); with `hide`, in one where that folder is covered
/// by an empty file system.
struct Setup {
    std::optional<fs::path> root;
    std::vector<fs::path> binds;   ///< absolute paths bound at the same place under the root
    std::vector<fs::path> covers;  ///< folders under the root covered by empty file systems
    std::optional<fs::path> hide;
    std::vector<std::pair<std::string, std::string>> environment;
};

void startIn(Launched& launched, const Setup& setup, const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) fail("pipe");
    launched.started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        if (setup.root || setup.hide) {
            if (::unshare(CLONE_NEWNS) != 0) ::_exit(120);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(121);
        }
        if (setup.hide && ::mount("tmpfs", setup.hide->c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(122);
        if (setup.root) {
            for (const auto& path : setup.binds) {
                const fs::path target = *setup.root / path.relative_path();
                if (::mount(path.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) ::_exit(123);
            }
            for (const auto& path : setup.covers) {
                const fs::path target = *setup.root / path;
                if (::mount("tmpfs", target.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) ::_exit(125);
            }
            if (::chroot(setup.root->c_str()) != 0 || ::chdir("/") != 0) ::_exit(124);
        }
        ::clearenv();
        for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    launched.pid = pid;
    launched.errorPipe = pipeFds[0];
    launched.readLines();
}

/// A process below `parent` (its child or a child's child) whose name is `name`, or none.
std::optional<pid_t> descendantNamed(pid_t parent, const std::string& name) {
    std::map<pid_t, pid_t> parents;
    std::vector<pid_t> named;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const pid_t self = static_cast<pid_t>(std::atol(id.c_str()));
        parents[self] = static_cast<pid_t>(std::atol(text.c_str() + close + 4));
        if (text.substr(open + 1, close - open - 1) == name) named.push_back(self);
    }
    for (const pid_t candidate : named)
        for (pid_t up = parents[candidate]; up > 1; up = parents[up])
            if (up == parent) return candidate;
    return std::nullopt;
}

// ---- Figures.

struct Figures {
    double map = 0;          ///< seconds from the launch to the map
    std::uint64_t peak = 0;  ///< VmHWM at rest after the map
    std::uint64_t rest = 0;  ///< VmRSS at rest after the map
    double entries = 0;      ///< entries shown
    double second = 0;       ///< seconds of the second scan, Ctrl+O to its map
    std::uint64_t secondPeak = 0;
    std::uint64_t secondRest = 0;
    std::string load;
};

/// The resident memory of a process at rest by what it maps: each file by its name (its code and
/// its data apart), the heap, and the anonymous mappings (thread stacks, large allocations, the
/// columns of a table) together; the largest first, as "MB name" lines, those of 0.1 MB or more.
std::string residentByMapping(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, std::uint64_t> bytes;
    std::string line, current;
    bool file = false;
    std::uint64_t files = 0, anonymous = 0;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            // "start-end perms offset dev inode   name"
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields, current);
            current.erase(0, current.find_first_not_of(' '));
            file = !current.empty() && current[0] == '/';
            if (current.empty()) current = "[anonymous]";
            if (file) current += perms.find('x') != std::string::npos ? " (code)" : " (data)";
        } else if (line.rfind("Rss:", 0) == 0) {
            const std::uint64_t size = std::strtoull(line.c_str() + 4, nullptr, 10) * 1024;
            bytes[current] += size;
            (file ? files : anonymous) += size;
        }
    }
    std::vector<std::pair<std::uint64_t, std::string>> sorted;
    for (const auto& [name, size] : bytes) sorted.emplace_back(size, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::string out;
    char row[768];
    std::uint64_t shown = 0;
    std::size_t count = 0;
    for (const auto& [size, name] : sorted) {
        if (size < 100'000) break;
        std::snprintf(row, sizeof row, "      %8.1f MB  %s\n", size / 1e6, name.c_str());
        out += row;
        shown += size;
        ++count;
    }
    std::snprintf(row, sizeof row,
                  "      %8.1f MB  the other %zu mappings; %.1f MB in all: %.1f MB of files, %.1f MB anonymous\n",
                  (files + anonymous - shown) / 1e6, sorted.size() - count, (files + anonymous) / 1e6, files / 1e6,
                  anonymous / 1e6);
    out += row;
    return out;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<double> entriesIn(const std::string& line, const std::string& before) {
    const auto at = line.find(before);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(line.c_str() + at + before.size(), nullptr);
}

struct Bench {
    fs::path build;       ///< the build folder
    fs::path work;        ///< the bench's own folder
    fs::path root;        ///< work/root: the tree's stand-in system disk
    std::string display;  ///< the Xvfb display, ":N"
    Keys keys;
    bool keysLoaded = false;
    std::optional<fs::path> heaptrack;
    bool byMapping = false;        ///< print the resident memory by mapping at rest
    std::vector<fs::path> covers;  ///< the top folders of the tree covered for the smaller size
    std::map<std::string, std::vector<Figures>> results;

    fs::path pardle() const { return build / "Pardle.app/Contents/MacOS/Pardle"; }

    /// The setup of a launch of Pardle: in the tree's root (home /home/bench) or on the system
    /// disk (home work/roothome).
    Setup pardleSetup(bool tree) const {
        Setup setup;
        const std::string home = tree ? "/home/bench" : (work / "roothome").string();
        if (tree) {
            setup.root = root;
            setup.binds = {"/usr", "/etc", "/dev", "/proc", "/sys", "/tmp/.X11-unix", build};
            setup.covers = covers;
        } else {
            setup.hide = root;
        }
        setup.environment = {{"HOME", home},
                             {"PATH", "/usr/bin:/bin"},
                             {"DISPLAY", display},
                             {"QT_QPA_PLATFORM", "xcb"},
                             {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                             {"LANG", "C.UTF-8"}};
        return setup;
    }

    fs::path homeOf(bool tree) const { return tree ? root / "home/bench" : work / "roothome"; }

    void forgetEverything(bool tree) const {
        for (const char* folder : {".config", ".cache", ".local"}) fs::remove_all(homeOf(tree) / folder);
    }

    std::vector<std::string> pardleCommand(const std::string& profile) const {
        if (profile.empty()) return {pardle().string()};
        return {"heaptrack", "-o", profile, pardle().string()};
    }

    /// A launch without settings shows the onboarding sheet ("Welcome") over the map, which holds
    /// the window's keys until it is answered: it is answered as a person who takes its defaults
    /// does (Continue, the panel item on), once the launch has been measured at rest.
    void answerOnboarding() const {
        for (int tries = 0; tries < 3 && keys.topmostName(display) == "Welcome"; ++tries) {
            keys.press(display, {keyReturn});
            for (int i = 0; i < 50 && keys.topmostName(display) == "Welcome"; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (keys.topmostName(display) == "Welcome")
            std::fprintf(stderr, "launch_bench: the onboarding sheet stayed open\n");
    }

    /// One launch: to its map (`marker`), at rest; then, with `second`, the home folder's scan.
    Figures launchPardle(bool tree, const std::string& marker, bool second, const std::string& profile = {}) {
        Figures figures;
        figures.load = loadAverage();
        Launched launched;
        startIn(launched, pardleSetup(tree), pardleCommand(profile));
        if (!profile.empty()) {
            // Under heaptrack the program's lines do not reach this side: it is taken to have
            // shown its map once it has rested (the program itself, not the wrapper that waits for it).
            for (int i = 0; i < 400 && launched.watched < 0; ++i) {
                if (auto program = descendantNamed(launched.pid, "Pardle")) launched.watched = *program;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            launched.waitAtRest(10, 5, 1800);
            launched.end(keysLoaded ? &keys : nullptr, display);
            return figures;
        }
        const auto map = launched.waitFor(marker, 1, 1800);
        if (!map) {
            std::lock_guard lock(launched.mutex);
            for (const auto& [time, line] : launched.lines) std::fprintf(stderr, "  %.2f %s\n", time, line.c_str());
            launched.end(nullptr, display);
            fail("Pardle showed no map (\"" + marker + "\")");
        }
        figures.map = *map;
        auto [facts, quiet] = launched.waitAtRest();
        if (byMapping)
            std::printf("    at rest after the map, by mapping:\n%s", residentByMapping(launched.pid).c_str());
        figures.peak = facts.peak;
        figures.rest = facts.resident;
        if (auto line = launched.lineWith("Scanned ")) figures.entries = entriesIn(*line, "Scanned ").value_or(0);
        if (auto line = launched.lineWith("Reloaded the last scan ("))
            figures.entries = entriesIn(*line, "Reloaded the last scan (").value_or(0);
        if (keysLoaded) answerOnboarding();
        if (second && keysLoaded) {
            const int finished = marker == "Scan finished." ? 2 : 1;
            keys.press(display, {keyControl, keyO});
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            if (keys.topmostName(display) != "Choose a Folder to Scan")
                std::fprintf(stderr, "launch_bench: Ctrl+O showed no folder chooser\n");
            keys.press(display, {keyReturn});
            const double asked = secondsSince(launched.started);
            if (auto done = launched.waitFor("Scan finished.", finished, 600)) {
                figures.second = *done - asked;
                auto [after, quietAfter] = launched.waitAtRest();
                figures.secondPeak = after.peak;
                figures.secondRest = after.resident;
            } else {
                std::fprintf(stderr, "launch_bench: the second scan did not finish\n");
            }
        }
        launched.end(keysLoaded ? &keys : nullptr, display);
        return figures;
    }

    /// The bare Qt window in the tree's setup, as Pardle is started: to its window, at rest.
    Figures launchWindow() {
        Figures figures;
        figures.load = loadAverage();
        Launched launched;
        startIn(launched, pardleSetup(true), {(build / "app/bench/launch_bench_window").string()});
        const auto shown = launched.waitFor("shown", 1, 60);
        if (!shown) fail("the bare window showed nothing");
        figures.map = *shown;
        auto [facts, quiet] = launched.waitAtRest();
        if (byMapping) std::printf("    at rest, by mapping:\n%s", residentByMapping(launched.pid).c_str());
        figures.peak = facts.peak;
        figures.rest = facts.resident;
        launched.end(nullptr, display);
        return figures;
    }

    /// A peer on the same folder: until its processor time stops growing, then at rest.
    Figures launchPeer(const std::string& program, bool tree) {
        Figures figures;
        figures.load = loadAverage();
        Setup setup;
        if (!tree) setup.hide = root;
        const fs::path home = work / ("home-" + program);
        fs::remove_all(home);
        fs::create_directories(home);
        setup.environment = {{"HOME", home.string()},
                             {"PATH", "/usr/bin:/bin"},
                             {"DISPLAY", display},
                             {"QT_QPA_PLATFORM", "xcb"},
                             {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                             {"LANG", "C.UTF-8"}};
        Launched launched;
        startIn(launched, setup, {program, tree ? root.string() : "/"});
        // A peer may wait a few seconds before it reads (qdirstat asks the package managers first).
        auto [facts, quiet] = launched.waitAtRest(10.0, 3.0, 1800);
        figures.map = quiet;
        figures.peak = facts.peak;
        figures.rest = facts.resident;
        launched.end(nullptr, display);
        return figures;
    }

    /// The sizes of the files a scan leaves (the last scan and the growth baselines), wherever
    /// under the home folder the program keeps them.
    void printSavedFiles(bool tree) const {
        for (const char* folder : {".local/share", ".cache"}) {
            const fs::path top = homeOf(tree) / folder;
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(top, error); !error && it != fs::end(it);
                 it.increment(error)) {
                const auto name = it->path().filename().string();
                if (name == "last.scan" || name.rfind("growth-", 0) == 0)
                    std::printf("    %-24s %12ju bytes\n", name.c_str(),
                                static_cast<std::uintmax_t>(fs::file_size(it->path(), error)));
            }
        }
    }

    void record(const std::string& row, const Figures& f) {
        results[row].push_back(f);
        std::printf("  %-34s map %7.2f s  peak %7.1f MB  rest %7.1f MB", row.c_str(), f.map, f.peak / 1e6,
                    f.rest / 1e6);
        if (f.secondRest) std::printf("  | second scan %5.2f s, rest %7.1f MB", f.second, f.secondRest / 1e6);
        std::printf("  (load %s)\n", f.load.c_str());
    }
};

void makeTree(const fs::path& build, const fs::path& root, long entries) {
    const fs::path stamp = root / ".bench-entries";
    {
        std::ifstream in(stamp);
        long made = 0;
        if (in >> made && made == entries && fs::exists(root / "data")) return;
    }
    std::printf("making a tree of %ld entries in %s\n", entries, root.c_str());
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string generator = (build / "scanner/bench/scanner_tree_generator").string();
    if (run({generator, (root / "data").string(), "--entries", std::to_string(entries)}) != 0)
        fail("the tree generator failed");
    // A small home folder with a few thousand entries.
    fs::create_directories(root / "home/bench");
    if (run({generator, (root / "home/bench/files").string(), "--entries", "5000", "--folders", "100"}) != 0)
        fail("the tree generator failed");
    for (const char* folder : {"usr", "etc", "dev", "proc", "sys", "tmp/.X11-unix"})
        fs::create_directories(root / folder);
    for (const char* link : {"bin", "sbin", "lib", "lib64"}) {
        std::error_code ignored;
        fs::create_symlink(std::string("usr/") + link, root / link, ignored);
    }
    fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(stamp) << entries;
}

/// The tree's top folders ("data/t0", "data/t1", ...), relative to the root, in the order made.
std::vector<fs::path> topFolders(const fs::path& root) {
    std::vector<std::pair<long, fs::path>> found;
    for (const auto& entry : fs::directory_iterator(root / "data")) {
        const auto name = entry.path().filename().string();
        if (entry.is_directory() && name.size() > 1 && name[0] == 't')
            found.emplace_back(std::atol(name.c_str() + 1), fs::path("data") / name);
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> folders;
    for (auto& [number, path] : found) folders.push_back(std::move(path));
    return folders;
}

/// A chain of `depth` folders "d" under data/deep, one inside the other, with a file of 20 MB at
/// the bottom. Made through descriptors: its paths are longer than a path may be.
void makeChain(const fs::path& root, int depth) {
    const fs::path top = root / "data/deep";
    fs::create_directories(top);
    int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) fail("open " + top.string());
    for (int level = 0; level < depth; ++level) {
        if (::mkdirat(at, "d", 0755) != 0) fail("mkdir in the chain");
        const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) fail("open in the chain");
        ::close(at);
        at = next;
    }
    const int file = ::openat(at, "big", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) fail("create the chain's file");
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 20; ++i)
        if (::write(file, block.data(), block.size()) != static_cast<ssize_t>(block.size())) fail("write");
    ::close(file);
    ::close(at);
}

void removeChain(const fs::path& root) {
    if (fs::exists(root / "data/deep")) run({"rm", "-rf", (root / "data/deep").string()});
}

/// The medians of a row's figures.
struct Medians {
    double map = 0, peak = 0, rest = 0, second = 0, secondRest = 0, entries = 0;
};

Medians mediansOf(const std::vector<Figures>& list) {
    std::vector<double> map, peak, rest, second, secondRest, entries;
    for (const auto& f : list) {
        map.push_back(f.map);
        peak.push_back(static_cast<double>(f.peak));
        rest.push_back(static_cast<double>(f.rest));
        entries.push_back(f.entries);
        if (f.secondRest) {
            second.push_back(f.second);
            secondRest.push_back(static_cast<double>(f.secondRest));
        }
    }
    return {median(map), median(peak), median(rest), median(second), median(secondRest), median(entries)};
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    long entries = 2'000'000, smaller = 500'000;
    int chainDepth = 10'000;
    int rounds = 3;
    bool doTree = true, doRoot = true, peers = true;
    Bench bench;
    bench.work = "/var/tmp/pardle-launch-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--entries" && i + 1 < argc)
            entries = std::atol(argv[++i]);
        else if (arg == "--smaller" && i + 1 < argc)
            smaller = std::atol(argv[++i]);
        else if (arg == "--chain" && i + 1 < argc)
            chainDepth = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--tree-only")
            doRoot = false;
        else if (arg == "--root-only")
            doTree = false;
        else if (arg == "--no-peers")
            peers = false;
        else if (arg == "--work" && i + 1 < argc)
            bench.work = argv[++i];
        else if (arg == "--heaptrack" && i + 1 < argc)
            bench.heaptrack = fs::absolute(argv[++i]);
        else if (arg == "--by-mapping")
            bench.byMapping = true;
        else
            fail(
                "usage: launch_bench [--entries N] [--smaller N] [--chain DEPTH] [--rounds R] "
                "[--tree-only | --root-only] [--no-peers] [--work DIR] [--heaptrack DIR] [--by-mapping]");
    }
    if (::geteuid() != 0) fail("needs root, for its mount namespaces");
    // What a launch starts detached comes back to the bench when its parent ends, so that the
    // bench can end it (endLeftovers).
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) fail("can't be the reaper of the launches' processes");
    bench.build = fs::canonical(fs::path("/proc/self/exe")).parent_path().parent_path().parent_path();
    if (!fs::exists(bench.pardle())) fail("no " + bench.pardle().string());
    bench.work = fs::absolute(bench.work);
    bench.root = bench.work / "root";
    fs::create_directories(bench.work);
    makeTree(bench.build, bench.root, entries);
    removeChain(bench.root);  // left by a run that was stopped
    fs::create_directories(bench.root / bench.build.relative_path());
    // The smaller size: the first top folders of the same tree, the others covered.
    const auto tops = topFolders(bench.root);
    const std::size_t keptTops =
        entries > 0 && smaller > 0
            ? std::clamp<std::size_t>(
                  static_cast<std::size_t>(static_cast<double>(tops.size()) * double(smaller) / double(entries) + 0.5),
                  1, tops.size())
            : tops.size();
    const std::vector<fs::path> smallerCovers(tops.begin() + static_cast<std::ptrdiff_t>(keptTops), tops.end());
    // Warm the tree's pages: the figures are of a warm cache.
    run({"du", "-sx", bench.root.string()});

    // A display for the windows, numbered far from the ones other programs pick by default.
    int displayNumber = 170 + static_cast<int>(::getpid() % 60);
    while (fs::exists("/tmp/.X" + std::to_string(displayNumber) + "-lock")) ++displayNumber;
    bench.display = ":" + std::to_string(displayNumber);
    const pid_t xvfb = ::fork();
    if (xvfb == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", bench.display.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    displayServer = xvfb;
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(displayNumber);
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(socket)) fail("Xvfb did not start");
    bench.keysLoaded = bench.keys.load();
    if (!bench.keysLoaded) std::fprintf(stderr, "launch_bench: no XTest: the second scans are left out\n");

    auto havePeer = [&](const std::string& name) {
        return peers && run({"sh", "-c", "command -v " + name + " >/dev/null"}) == 0;
    };
    const bool qdirstat = havePeer("qdirstat"), filelight = havePeer("filelight");
    std::printf("load average at the start %s; %d rounds; display %s; %zu of %zu top folders for the smaller size\n",
                loadAverage().c_str(), rounds, bench.display.c_str(), keptTops, tops.size());

    if (bench.heaptrack) {
        fs::create_directories(bench.root / "tmp/heaptrack");
        bench.forgetEverything(true);
        bench.launchPardle(true, "Scan finished.", false, "/tmp/heaptrack/first");
        bench.launchPardle(true, "Reloaded the last scan", false, "/tmp/heaptrack/relaunch");
        if (chainDepth > 0) {
            makeChain(bench.root, chainDepth);
            bench.forgetEverything(true);
            bench.launchPardle(true, "Scan finished.", false, "/tmp/heaptrack/chain-first");
            bench.launchPardle(true, "Reloaded the last scan", false, "/tmp/heaptrack/chain-relaunch");
            removeChain(bench.root);
        }
        fs::create_directories(*bench.heaptrack);
        for (const auto& entry : fs::directory_iterator(bench.root / "tmp/heaptrack"))
            fs::copy(entry.path(), *bench.heaptrack / entry.path().filename(), fs::copy_options::overwrite_existing);
        std::printf("heaptrack profiles in %s\n", bench.heaptrack->c_str());
    }

    // The disks of a round: the smaller tree, the larger one, the larger one with the chain, "/".
    struct Disk {
        std::string name;
        bool tree = true;
        bool smaller = false;
        bool chain = false;
    };
    std::vector<Disk> disks;
    if (doTree) {
        if (keptTops < tops.size()) disks.push_back({"smaller", true, true, false});
        disks.push_back({"larger", true, false, false});
        if (chainDepth > 0) disks.push_back({"chain", true, false, true});
    }
    if (doRoot) disks.push_back({"/", false, false, false});
    for (int round = 0; round < rounds; ++round) {
        if (doTree) bench.record("window (bare Qt)", bench.launchWindow());
        for (const auto& disk : disks) {
            std::printf("round %d, %s\n", round + 1, disk.name.c_str());
            bench.covers = disk.smaller ? smallerCovers : std::vector<fs::path>{};
            if (disk.chain) makeChain(bench.root, chainDepth);
            bench.forgetEverything(disk.tree);
            bench.record(disk.name + " first", bench.launchPardle(disk.tree, "Scan finished.", false));
            bench.printSavedFiles(disk.tree);
            bench.record(disk.name + " relaunch (+home)",
                         bench.launchPardle(disk.tree, "Reloaded the last scan", true));
            bench.printSavedFiles(disk.tree);
            bench.record(disk.name + " home (+home)", bench.launchPardle(disk.tree, "Reloaded the last scan", true));
            if (disk.chain) removeChain(bench.root);
            bench.covers.clear();
            if (disk.smaller || disk.chain) continue;
            if (qdirstat) bench.record("qdirstat " + disk.name, bench.launchPeer("qdirstat", disk.tree));
            if (filelight) bench.record("filelight " + disk.name, bench.launchPeer("filelight", disk.tree));
        }
    }
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);

    std::map<std::string, Medians> m;
    for (const auto& [row, list] : bench.results) m[row] = mediansOf(list);
    std::map<std::string, double> entriesOf;  // by disk, the entries Pardle shows
    for (const auto& disk : disks) entriesOf[disk.name] = m[disk.name + " first"].entries;
    std::printf("\nmedians (B/entry over the entries Pardle shows on the same disk; home: its 5,000 entries)\n");
    std::printf("%-30s %10s %8s %10s %8s %10s %8s %10s %8s\n", "", "entries", "map s", "peak MB", "B/entry", "rest MB",
                "B/entry", "2nd rest", "2nd s");
    for (const auto& [row, f] : m) {
        // A peer's row is named by the program, then the disk.
        const auto space = row.find(' ');
        const bool peer = row.rfind("qdirstat ", 0) == 0 || row.rfind("filelight ", 0) == 0;
        const std::string disk = peer ? row.substr(space + 1) : row.substr(0, space);
        const bool home = row.find(" home") != std::string::npos;
        const double n = home || !entriesOf.contains(disk) ? 0 : entriesOf[disk];
        auto perEntry = [&](double bytes) { return n > 0 ? bytes / n : 0.0; };
        std::printf("%-30s %10.0f %8.2f %10.1f %8.1f %10.1f %8.1f %10.1f %8.2f\n", row.c_str(), n, f.map, f.peak / 1e6,
                    perEntry(f.peak), f.rest / 1e6, perEntry(f.rest), f.secondRest / 1e6, f.second);
    }

    if (doTree) {
        std::vector<double> homePeak, homeRest;
        for (const char* disk : {"smaller", "larger", "chain"}) {
            const auto found = bench.results.find(std::string(disk) + " home (+home)");
            if (found == bench.results.end()) continue;
            for (const auto& f : found->second) {
                homePeak.push_back(static_cast<double>(f.peak));
                homeRest.push_back(static_cast<double>(f.rest));
            }
        }
        const auto& bare = m["window (bare Qt)"];
        std::printf(
            "\nfixed part: the home launch, peak %.1f MB, at rest %.1f MB (bar 50 MB); a bare Qt window of the same "
            "size: peak %.1f MB, at rest %.1f MB\n",
            median(homePeak) / 1e6, median(homeRest) / 1e6, bare.peak / 1e6, bare.rest / 1e6);
        const double small = entriesOf["smaller"], large = entriesOf["larger"];
        std::printf("%-22s %11s %11s %11s %11s %11s\n", "", "marginal", "fixed", "larger", "chain", "chain");
        std::printf("%-22s %11s %11s %11s %11s %11s\n", "", "B/entry", "MB", "B/entry", "B/entry", "/ larger");
        for (const char* launch : {"first", "relaunch (+home)"}) {
            for (const bool peak : {true, false}) {
                const auto value = [&](const std::string& disk) {
                    const auto& f = m[disk + " " + launch];
                    return peak ? f.peak : f.rest;
                };
                const double marginal =
                    large > small && small > 0 ? (value("larger") - value("smaller")) / (large - small) : 0;
                const double fixed = small > 0 ? value("smaller") - marginal * small : 0;
                const double chained = entriesOf["chain"] > 0 ? value("chain") / entriesOf["chain"] : 0;
                std::printf(
                    "%-22s %11.1f %11.1f %11.1f %11.1f %11.3f\n",
                    (std::string(launch).substr(0, launch[0] == 'f' ? 5 : 8) + (peak ? " peak" : " at rest")).c_str(),
                    marginal, fixed / 1e6, large > 0 ? value("larger") / large : 0, chained,
                    value("larger") > 0 ? value("chain") / value("larger") : 0);
            }
        }
        std::printf("bars: marginal <= 55 B/entry, fixed <= 50 MB, larger <= 80 B/entry, chain within 10 %%\n");
        for (const auto& [disk, n] : entriesOf) std::printf("entries on %s: %.0f\n", disk.c_str(), n);
    }
    std::printf("load average at the end %s\n", loadAverage().c_str());
    return 0;
}
