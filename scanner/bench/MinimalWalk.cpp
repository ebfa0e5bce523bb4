// The least a parallel disk-usage walk can do: getdents64 and one statx per entry, with N
// threads sharing a stack of open folders; hard links counted once; mounted file systems not
// entered (du -x). The floor against which the scanner is compared.
//   scanner_minimal_walk [--threads N] PATH      prints "entries allocated seconds"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Mirrors the record that getdents64 writes, so field order and types must not change. reclen
// includes the name and padding, which makes it the only correct step to the next record.
struct Dirent64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

// Guards stack, outstanding, waiting and done.
std::mutex lock;
std::condition_variable wake;
std::vector<int> stack;
// Folders pushed but not yet fully read. An empty stack alone does not end the walk, because
// another worker may still be about to push subfolders.
long outstanding = 0;
int waiting = 0;
bool done = false;

std::mutex linksLock;
// The inode number alone identifies a file here, since the walk stays on one file system.
std::unordered_set<std::uint64_t> links;

std::atomic<std::uint64_t> totalEntries{0}, totalAllocated{0};

void worker() {
    std::vector<char> buffer(32 * 1024);
    std::uint64_t entries = 0, allocated = 0;
    for (;;) {
        int fd;
        {
            std::unique_lock l(lock);
            ++waiting;
            wake.wait(l, [] { return done || !stack.empty(); });
            --waiting;
            // The wait ended with nothing to take, so done is set. Folders still on the stack
            // would be taken first.
            if (stack.empty()) break;
            fd = stack.back();
            stack.pop_back();
        }
        std::vector<int> found;
        for (;;) {
            long n = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            // 0 is the end of the folder and a negative value an error; either way the entries
            // read so far stay counted.
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                auto* d = reinterpret_cast<Dirent64*>(buffer.data() + at);
                at += d->reclen;
                if (d->name[0] == '.' && (d->name[1] == 0 || (d->name[1] == '.' && d->name[2] == 0))) continue;
                struct statx sx;
                if (statx(fd, d->name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                          STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS, &sx) != 0)
                    continue;
                ++entries;
                bool counted = true;
                // Folders are left out because their link count can exceed 1 without a second
                // name.
                if (!S_ISDIR(sx.stx_mode) && sx.stx_nlink > 1) {
                    std::lock_guard g(linksLock);
                    counted = links.insert(sx.stx_ino).second;
                }
                // stx_blocks is in units of 512 bytes whatever the block size of the file system:
                // 8 blocks are 4096 bytes.
                if (counted) allocated += sx.stx_blocks * 512;
                // A mount point is counted as an entry but not opened.
                if (S_ISDIR(sx.stx_mode) && !(sx.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
                    int child = ::openat(fd, d->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (child >= 0) found.push_back(child);
                }
            }
        }
        ::close(fd);
        std::lock_guard l(lock);
        for (int c : found) stack.push_back(c);
        // Adds the children and takes off the folder just read in one step under the lock. Three
        // subfolders change the count by +2, none by -1, and 0 means no folder is left anywhere.
        outstanding += static_cast<long>(found.size()) - 1;
        if (outstanding == 0) {
            done = true;
            wake.notify_all();
        } else {
            for (std::size_t i = 0; i < found.size() && i < static_cast<std::size_t>(waiting); ++i) wake.notify_one();
        }
    }
    // Added once per worker, so the threads do not contend for the totals during the walk.
    totalEntries += entries;
    totalAllocated += allocated;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 8;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            path = argv[i];
    }
    if (!path || threads < 1) {
        std::fprintf(stderr, "usage: scanner_minimal_walk [--threads N] PATH\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    int root = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(path);
        return 1;
    }
    stack.push_back(root);
    // Must match the one folder pushed above: from 0, the count would miss the 0 that ends the
    // workers.
    outstanding = 1;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu %llu %.4f\n", (unsigned long long)totalEntries.load(), (unsigned long long)totalAllocated.load(),
                seconds);
    return 0;
}
