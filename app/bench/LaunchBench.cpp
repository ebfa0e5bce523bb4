// The real program as a person runs it: `Pardle` is started (under Xvfb, as on a desktop) on a
// generated tree and on "/", and measured from the launch until the map of the scan is shown, with
// its peak resident memory (VmHWM) and its resident memory at rest after the map; then the same
// window is asked for a second scan of a small folder (Ctrl+O, Return: the folder chooser opens in
// the home folder) and measured at rest again. Three launches make a round:
//   first     no settings, no history, no saved scan: the launch scans the system disk
//   relaunch  the launch shows the saved scan; then the home folder is scanned in the same window
//   home      a launch that shows the saved scan of the home folder, which it then scans again
// qdirstat and filelight (when installed) are measured on the same tree in the same rounds: the
// time until they stop working (their CPU time stops growing), peak and resting memory.
//
// The generated tree stands in for the whole disk: each launch of `Pardle` runs in a mount namespace
// of its own whose root is a folder holding the tree, a small home folder and the mount points of
// the system folders the program needs (bound read-only from the real ones, so the scan, which
// stays on its device, does not enter them). The "/" measurements hide the bench's own folder under
// an empty file system, so they measure this machine's system disk. Needs root (as these machines
// and CI run).
//   launch_bench [--entries N] [--rounds R] [--tree-only | --root-only] [--no-peers]
//                [--work DIR] [--heaptrack DIR]
// The work folder (default /var/tmp/pardle-launch-bench) keeps the generated tree between runs.
// With --heaptrack, the first launch and the relaunch on the tree run under heaptrack, which writes
// its profiles into DIR (its own memory is then counted too: read the figures from the plain runs).
// Medians of the rounds are printed with the load average of each run: the machine may be shared.
// Bars: at most 90 bytes an entry at the peak and at rest, first launches included; the home folder
// scanned after the whole disk rests within 20 % of a launch that shows only the home folder.

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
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

struct Keys {
    using Display = void;
    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
    int (*fakeKey)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;

    bool load() {
        x11 = ::dlopen("libX11.so.6", RTLD_NOW);
        xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(::dlsym(x11, "XOpenDisplay"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(::dlsym(x11, "XKeysymToKeycode"));
        flush = reinterpret_cast<decltype(flush)>(::dlsym(x11, "XFlush"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(::dlsym(x11, "XCloseDisplay"));
        fakeKey = reinterpret_cast<decltype(fakeKey)>(::dlsym(xtst, "XTestFakeKeyEvent"));
        fakeMotion = reinterpret_cast<decltype(fakeMotion)>(::dlsym(xtst, "XTestFakeMotionEvent"));
        return openDisplay && keysymToKeycode && flush && closeDisplay && fakeKey && fakeMotion;
    }

    /// Presses the keys (X keysyms) together and lets them go, the pointer over the window.
    void press(const std::string& display, std::vector<unsigned long> keysyms) const {
        Display* d = openDisplay(display.c_str());
        if (!d) return;
        fakeMotion(d, -1, 600, 400, 0);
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

struct Launched {
    pid_t pid = -1;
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
        ProcessFacts facts = readFacts(pid);
        std::uint64_t ticks = facts.cpuTicks;
        double quietSince = secondsSince(started);
        while (secondsSince(start) < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            facts = readFacts(pid);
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
    }
};

/// Where and how a program is started: with `root`, in a mount namespace of its own whose root is
/// that folder (the system folders bound into it); with `hide`, in one where that folder is covered
/// by an empty file system.
struct Setup {
    std::optional<fs::path> root;
    std::vector<fs::path> binds;  ///< absolute paths bound at the same place under the root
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

    /// One launch: to its map (`marker`), at rest; then, with `second`, the home folder's scan.
    Figures launchPardle(bool tree, const std::string& marker, bool second, const std::string& profile = {}) {
        Figures figures;
        figures.load = loadAverage();
        Launched launched;
        startIn(launched, pardleSetup(tree), pardleCommand(profile));
        if (!profile.empty()) {
            // Under heaptrack the program's lines do not reach this side: it is taken to have
            // shown its map once it has rested.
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
        figures.peak = facts.peak;
        figures.rest = facts.resident;
        if (auto line = launched.lineWith("Scanned ")) figures.entries = entriesIn(*line, "Scanned ").value_or(0);
        if (auto line = launched.lineWith("Reloaded the last scan ("))
            figures.entries = entriesIn(*line, "Reloaded the last scan (").value_or(0);
        if (second && keysLoaded) {
            const int finished = marker == "Scan finished." ? 2 : 1;
            const double asked = secondsSince(launched.started);
            keys.press(display, {keyControl, keyO});
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            keys.press(display, {keyReturn});
            if (auto done = launched.waitFor("Scan finished.", finished, 600)) {
                figures.second = *done - asked - 1.5;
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

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    long entries = 2'000'000;
    int rounds = 3;
    bool doTree = true, doRoot = true, peers = true;
    Bench bench;
    bench.work = "/var/tmp/pardle-launch-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--entries" && i + 1 < argc)
            entries = std::atol(argv[++i]);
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
        else
            fail(
                "usage: launch_bench [--entries N] [--rounds R] [--tree-only | --root-only] [--no-peers] "
                "[--work DIR] [--heaptrack DIR]");
    }
    if (::geteuid() != 0) fail("needs root, for its mount namespaces");
    bench.build = fs::canonical(fs::path("/proc/self/exe")).parent_path().parent_path().parent_path();
    if (!fs::exists(bench.pardle())) fail("no " + bench.pardle().string());
    bench.work = fs::absolute(bench.work);
    bench.root = bench.work / "root";
    fs::create_directories(bench.work);
    makeTree(bench.build, bench.root, entries);
    fs::create_directories(bench.root / bench.build.relative_path());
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
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(displayNumber);
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(socket)) fail("Xvfb did not start");
    bench.keysLoaded = bench.keys.load();
    if (!bench.keysLoaded) std::fprintf(stderr, "launch_bench: no XTest: the second scans are left out\n");

    auto havePeer = [&](const std::string& name) {
        return peers && run({"sh", "-c", "command -v " + name + " >/dev/null"}) == 0;
    };
    const bool qdirstat = havePeer("qdirstat"), filelight = havePeer("filelight");
    std::printf("load average at the start %s; %d rounds; display %s\n", loadAverage().c_str(), rounds,
                bench.display.c_str());

    if (bench.heaptrack) {
        fs::create_directories(bench.root / "tmp/heaptrack");
        bench.forgetEverything(true);
        bench.launchPardle(true, "Scan finished.", false, "/tmp/heaptrack/first");
        bench.launchPardle(true, "Reloaded the last scan", false, "/tmp/heaptrack/relaunch");
        fs::create_directories(*bench.heaptrack);
        for (const auto& entry : fs::directory_iterator(bench.root / "tmp/heaptrack"))
            fs::copy(entry.path(), *bench.heaptrack / entry.path().filename(), fs::copy_options::overwrite_existing);
        std::printf("heaptrack profiles in %s\n", bench.heaptrack->c_str());
    }

    for (int round = 0; round < rounds; ++round) {
        for (const bool tree : {true, false}) {
            if ((tree && !doTree) || (!tree && !doRoot)) continue;
            const std::string where = tree ? "tree" : "/";
            std::printf("round %d, %s\n", round + 1, where.c_str());
            bench.forgetEverything(tree);
            bench.record("Pardle first launch " + where, bench.launchPardle(tree, "Scan finished.", false));
            bench.printSavedFiles(tree);
            bench.record("Pardle relaunch " + where + " (+home)",
                         bench.launchPardle(tree, "Reloaded the last scan", true));
            bench.record("Pardle home launch " + where + " (+home)",
                         bench.launchPardle(tree, "Reloaded the last scan", true));
            if (qdirstat) bench.record("qdirstat " + where, bench.launchPeer("qdirstat", tree));
            if (filelight) bench.record("filelight " + where, bench.launchPeer("filelight", tree));
        }
    }
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);

    std::printf("\nmedians (B/entry over the entries Pardle shows on the same disk)\n");
    std::printf("%-34s %9s %10s %8s %10s %8s %10s %8s\n", "", "map s", "peak MB", "B/entry", "rest MB", "B/entry",
                "2nd rest", "2nd s");
    std::map<std::string, double> entriesOf;
    for (const auto& [row, list] : bench.results) {
        for (const auto& f : list)
            if (f.entries > 0) entriesOf[row.find("tree") != std::string::npos ? "tree" : "/"] = f.entries;
    }
    for (const auto& [row, list] : bench.results) {
        std::vector<double> map, peak, rest, second, secondRest;
        for (const auto& f : list) {
            map.push_back(f.map);
            peak.push_back(static_cast<double>(f.peak));
            rest.push_back(static_cast<double>(f.rest));
            if (f.secondRest) {
                second.push_back(f.second);
                secondRest.push_back(static_cast<double>(f.secondRest));
            }
        }
        const bool home = row.find("home launch") != std::string::npos;
        const double n = home ? 0 : entriesOf[row.find("tree") != std::string::npos ? "tree" : "/"];
        auto perEntry = [&](double bytes) { return n > 0 ? bytes / n : 0.0; };
        std::printf("%-34s %9.2f %10.1f %8.1f %10.1f %8.1f %10.1f %8.2f\n", row.c_str(), median(map),
                    median(peak) / 1e6, perEntry(median(peak)), median(rest) / 1e6, perEntry(median(rest)),
                    median(secondRest) / 1e6, median(second));
    }
    for (const auto& [where, n] : entriesOf) std::printf("entries on %s: %.0f\n", where.c_str(), n);
    std::printf("load average at the end %s\n", loadAverage().c_str());
    return 0;
}
