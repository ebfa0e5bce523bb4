// Builds a test tree for the scanner benchmarks: about one million entries in about 20,000
// folders, files of mixed sizes (most small, a few large), hard links within and across
// folders, sparse files, names that are not UTF-8 or hold a newline, and a few deep chains.
//   scanner_tree_generator DIR [--entries N] [--folders F] [--threads T]
// DIR must not exist yet. Deterministic for given arguments.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A xorshift generator: the same seed gives the same sequence on every run. The state must not
// start at 0, since shifts and exclusive-ors of 0 stay 0.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1; n must not be 0.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

// Shared by all threads and only read. It must be at least as long as the largest file written
// from it: fileSize gives at most 64 KiB + 960 KiB - 1 = 1048575 bytes, one less than its size.
std::vector<char> payload(1 << 20, 'x');

void fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "%s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

// Draws the size class in thousandths, then a size within it: 50% are empty, 35% have 1 to 512
// bytes, 12% have 513 to 8192, 2.8% have 8192 to 65535, and 0.2% have 65536 to 1048575.
std::uint64_t fileSize(Random& r) {
    std::uint64_t p = r.below(1000);
    if (p < 500) return 0;
    if (p < 850) return 1 + r.below(512);
    if (p < 970) return 513 + r.below(8 * 1024 - 512);
    if (p < 998) return 8 * 1024 + r.below(56 * 1024);
    return 64 * 1024 + r.below(960 * 1024);
}

// Creates the file relative to the open folder; where serves only the error messages. The size
// must not exceed that of payload.
void writeFile(int dir, const std::string& name, std::uint64_t size, const std::string& where) {
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("create", where + "/" + name);
    // A short write counts as a failure, so a file never silently ends up smaller than drawn.
    if (size > 0 && ::write(fd, payload.data(), size) != static_cast<ssize_t>(size)) fail("write", where + "/" + name);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scanner_tree_generator DIR [--entries N] [--folders F] [--threads T]\n");
        return 2;
    }
    std::string root = argv[1];
    long entries = 1'000'000, folders = 20'000, threads = 4;
    // Options are read in pairs; an unknown name is skipped with its value, and a last argument
    // without a partner is ignored.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        long v = std::atol(argv[i + 1]);
        if (a == "--entries")
            entries = v;
        else if (a == "--folders")
            folders = v;
        else if (a == "--threads")
            threads = v;
    }
    if (::mkdir(root.c_str(), 0755) != 0) fail("mkdir", root);
    const long top = std::max(1L, folders / 200);
    const long perTop = std::max(1L, folders / top);
    const long leaves = top * perTop;
    // With the defaults there are 100 top folders of 200 leaves, so 20000 leaves, and (1000000 -
    // 20000 - 100) / 20000 = 48 files in each. The division rounds down, and the lower bounds of 1
    // keep the divisors above 0.
    const long filesPerLeaf = std::max(1L, (entries - leaves - top) / leaves);

    // Deep chains: four chains of 400 levels, one file per level.
    for (int c = 0; c < 4; ++c) {
        std::string path = root + "/chain" + std::to_string(c);
        for (int depth = 0; depth < 400; ++depth) {
            if (::mkdir(path.c_str(), 0755) != 0) fail("mkdir", path);
            int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
            writeFile(dir, "f", 100, path);
            ::close(dir);
            // Each level adds two characters, so the deepest path is 798 longer than the first.
            path += "/d";
        }
    }
    // Odd names.
    {
        std::string odd = root + "/odd";
        if (::mkdir(odd.c_str(), 0755) != 0) fail("mkdir", odd);
        int dir = ::open(odd.c_str(), O_RDONLY | O_DIRECTORY);
        // 0xe9 is é in Latin-1, but followed by "t" it is not valid UTF-8. The same letter in
        // valid UTF-8 is in the third name.
        writeFile(dir, "latin1-\xe9t\xe9", 10, odd);
        writeFile(dir, "line\nbreak", 10, odd);
        writeFile(dir, "caf\xc3\xa9", 10, odd);
        // The bytes 0xff and 0xfe never occur in UTF-8, so the paths of the files inside are not
        // valid either.
        if (::mkdirat(dir, "bad-\xff\xfe-folder", 0755) != 0) fail("mkdir", odd);
        int bad = ::openat(dir, "bad-\xff\xfe-folder", O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < 10; ++i) writeFile(bad, "inner" + std::to_string(i), 4096, odd);
        ::close(bad);
        ::symlinkat("..", dir, "up-link");
        ::symlinkat("/nonexistent", dir, "dangling");
        ::close(dir);
    }

    // Each thread takes the next top folder number, so one folder is built by one thread from
    // start to end.
    std::atomic<long> nextTop{0};
    std::vector<std::thread> pool;
    for (long t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (long i = nextTop++; i < top; i = nextTop++) {
                // Seeded from the folder number and not the thread, so the contents do not depend
                // on the thread count or on scheduling.
                Random r{0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(i + 1) * 0x2545F4914F6CDD1Dull};
                std::string topPath = root + "/t" + std::to_string(i);
                if (::mkdir(topPath.c_str(), 0755) != 0) fail("mkdir", topPath);
                int topDir = ::open(topPath.c_str(), O_RDONLY | O_DIRECTORY);
                // Stays within this top folder, so a link target was already written by this same
                // thread.
                std::string previousLeaf;
                for (long j = 0; j < perTop; ++j) {
                    std::string leafName = "d" + std::to_string(j);
                    if (::mkdirat(topDir, leafName.c_str(), 0755) != 0) fail("mkdir", topPath + "/" + leafName);
                    std::string leafPath = topPath + "/" + leafName;
                    int leaf = ::openat(topDir, leafName.c_str(), O_RDONLY | O_DIRECTORY);
                    for (long k = 0; k < filesPerLeaf; ++k) {
                        std::string name = "file-" + std::to_string(k) + ".dat";
                        // Out of 10000: below 10 a link in this folder, below 20 one to the
                        // previous folder, 20 and 21 a sparse file, 22 to 39 a symlink, the rest
                        // plain files. A case that cannot apply falls through: a roll of 5 for the
                        // first file of the first leaf gives a sparse file.
                        std::uint64_t roll = r.below(10'000);
                        if (roll < 10 && k > 0) {
                            // A hard link to a file of this folder.
                            std::string target = "file-" + std::to_string(r.below(k)) + ".dat";
                            if (::linkat(leaf, target.c_str(), leaf, name.c_str(), 0) != 0) fail("link", leafPath);
                        } else if (roll < 20 && !previousLeaf.empty()) {
                            // A hard link to a file of the previous folder.
                            std::string target = previousLeaf + "/file-0.dat";
                            std::string here = leafPath + "/" + name;
                            if (::link(target.c_str(), here.c_str()) != 0) fail("link", here);
                        } else if (roll < 22) {
                            // A sparse file: 8 MiB long, one block written at its end.
                            int fd = ::openat(leaf, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                            if (fd < 0) fail("create", leafPath);
                            ::pwrite(fd, payload.data(), 4096, 8 * 1024 * 1024 - 4096);
                            ::close(fd);
                        } else if (roll < 40) {
                            ::symlinkat("file-0.dat", leaf, name.c_str());
                        } else {
                            writeFile(leaf, name, fileSize(r), leafPath);
                        }
                    }
                    ::close(leaf);
                    previousLeaf = leafPath;
                }
                ::close(topDir);
            }
        });
    }
    for (auto& t : pool) t.join();
    std::printf("%ld top folders of %ld folders with %ld entries each, 4 chains of 400 levels\n", top, perTop,
                filesPerLeaf);
    return 0;
}
