/*
 * Reports whether entries were created, deleted or moved in a set of folders, through one inotify
 * descriptor held for the object's life. watch() replaces the set and readEvents() empties the
 * queue into a single yes or no; without a descriptor both return at once.
 */
#include "platform/watch/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr std::uint32_t watchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// An overflow means events were lost, so it counts as a change. IN_IGNORED, which removing a watch
// queues, does not.
constexpr std::uint32_t reportedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW;

}  // namespace

FolderWatch::FolderWatch() : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

FolderWatch::Outcome FolderWatch::watch(const std::vector<std::string>& folders) {
    Outcome outcome;
    if (descriptor_ < 0) return outcome;
    for (int watch : watches_) ::inotify_rm_watch(descriptor_, watch);
    watches_.clear();
    for (const auto& folder : folders) {
        const int watch = ::inotify_add_watch(descriptor_, folder.c_str(), watchedEvents);
        if (watch >= 0) {
            watches_.push_back(watch);
            continue;
        }
        // The user's watch limit is reached, so further folders would fail too. Other errors, such
        // as a missing folder, skip just that one.
        if (errno == ENOSPC) {
            outcome.reachedLimit = true;
            break;
        }
    }
    outcome.watched = watches_.size();
    return outcome;
}

bool FolderWatch::readEvents() {
    if (descriptor_ < 0) return false;
    bool happened = false;
    alignas(struct inotify_event) char buffer[16384];
    while (true) {
        const auto count = ::read(descriptor_, buffer, sizeof buffer);
        // The descriptor does not block: an empty queue gives EAGAIN and ends the loop.
        if (count <= 0) {
            if (count < 0 && errno == EINTR) continue;
            break;
        }
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            if ((event->mask & reportedEvents) != 0) happened = true;
            // Records vary in length, as a name of len bytes follows each header.
            offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
    return happened;
}

}  // namespace platform
