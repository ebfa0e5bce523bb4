#pragma once
// Watching folders for entries that come and go (inotify): a set of folders, each watched for
// entries created, deleted or moved in or out, and for itself being deleted or moved. The caller
// waits for the descriptor to become readable (a socket notifier, poll) and then drains it with
// `readEvents`, which says whether anything happened. The watch set is replaced as a whole.

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class FolderWatch {
public:
    /// A watch with no folders; `isValid` is false when the system refused one.
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isValid() const noexcept { return descriptor_ >= 0; }
    /// Readable when events are waiting (non-blocking, close-on-exec).
    int descriptor() const noexcept { return descriptor_; }

    struct Outcome {
        std::size_t watched = 0;    ///< folders now watched
        bool reachedLimit = false;  ///< the system's watch limit stopped it short
    };
    /// Watches exactly these folders (in order, until the system's limit); folders that cannot be
    /// watched (gone, not a folder) are left out.
    Outcome watch(const std::vector<std::string>& folders);

    /// Reads every waiting event; true when any was an entry created, deleted or moved, a watched
    /// folder deleted or moved, or the queue overflowed.
    bool readEvents();

private:
    int descriptor_ = -1;
    std::vector<int> watches_;
};

}  // namespace platform
