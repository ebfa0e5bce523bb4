/*
 * Tells when a path was last visited, from a map of paths to dates built out of the desktop's
 * bookmark record. Each question takes the lock, compares the file's stamp with that of the last
 * reading, and reads and parses the file again only if they differ. The stamp and the map change
 * together under the mutex. A record that is missing, too large or unreadable leaves an empty map,
 * so callers get no date rather than an error.
 */
#include "platform/recent/RecentlyUsed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QLatin1String>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstdlib>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

// The local path a file URI names ("file:///a%20b" or "file://localhost/a%20b"), as bytes.
std::optional<std::string> localPath(const QByteArray& uri) {
    static const QByteArray scheme("file://");
    if (!uri.startsWith(scheme)) return std::nullopt;
    QByteArray rest = uri.mid(scheme.size());
    const auto slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArray host = rest.left(slash);
    if (!host.isEmpty() && host != "localhost") return std::nullopt;
    const QByteArray decoded = QByteArray::fromPercentEncoding(rest.mid(slash));
    // "%00" decodes to a NUL byte, which no path can contain.
    if (decoded.contains('\0')) return std::nullopt;
    return std::string(decoded.constData(), static_cast<std::size_t>(decoded.size()));
}

// The whole record, when it is a regular file within the limit.
std::optional<std::string> readRecord(int descriptor, off_t size) {
    if (size < 0 || static_cast<std::size_t>(size) > RecentlyUsed::sizeLimit) return std::nullopt;
    std::string text;
    // One byte more than the limit, so that a record of exactly the limit passes while one that
    // grew after its size was taken is noticed.
    text.resize(RecentlyUsed::sizeLimit + 1);
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t count = ::read(descriptor, text.data() + filled, text.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > RecentlyUsed::sizeLimit) return std::nullopt;  // it grew past the limit while read
    text.resize(filled);
    return text;
}

}  // namespace

RecentlyUsed::RecentlyUsed(std::string recordPath) : recordPath_(std::move(recordPath)) {}

std::string RecentlyUsed::defaultRecordPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is ignored, as the XDG specification asks.
    if (data != nullptr && data[0] == '/') return std::string(data) + "/recently-used.xbel";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/recently-used.xbel";
}

std::unordered_map<std::string, support::Date> RecentlyUsed::parse(const std::string& text) {
    std::unordered_map<std::string, support::Date> visited;
    // fromRawData does not copy the bytes, so the text must outlive the reader.
    QXmlStreamReader reader(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    // A syntax error also makes atEnd() true, which ends the loop with the bookmarks found so far.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("bookmark")) continue;
        const auto attributes = reader.attributes();
        const auto path = localPath(attributes.value(QLatin1String("href")).toUtf8());
        const auto date = support::parseISO8601(attributes.value(QLatin1String("visited")).toUtf8().toStdString());
        if (!path || !date) continue;
        // An entry already there is left as it is and replaced only by a later date, so the order
        // of duplicates does not matter.
        auto [at, inserted] = visited.try_emplace(*path, *date);
        if (!inserted && at->second < *date) at->second = *date;
    }
    return visited;
}

// The caller must hold the mutex.
void RecentlyUsed::refreshLocked() {
    const auto stampOf = [](const struct stat& status) {
        return Stamp{status.st_dev, status.st_ino, status.st_size, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    };
    // A record that has not changed is not opened again: one look at it per question.
    struct stat seen {};
    if (stamp_ && ::stat(recordPath_.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) && stampOf(seen) == *stamp_) return;
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const UniqueFd descriptor(::open(recordPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!descriptor.valid()) {
        stamp_.reset();
        visited_.clear();
        return;
    }
    struct stat status {};
    std::optional<Stamp> now;
    // Taken from the descriptor, so the stamp belongs to the file that is read even if the path
    // was replaced since the look above.
    if (::fstat(descriptor.get(), &status) == 0 && S_ISREG(status.st_mode)) now = stampOf(status);
    if (now && stamp_ && *now == *stamp_) return;
    visited_.clear();
    // Kept even if the reading below fails, so an oversized record is not tried again until it
    // changes.
    stamp_ = now;
    if (now) {
        if (auto text = readRecord(descriptor.get(), status.st_size)) visited_ = parse(*text);
    }
}

std::optional<support::Date> RecentlyUsed::lastOpened(const std::string& path) {
    std::lock_guard lock(mutex_);
    refreshLocked();
    const auto found = visited_.find(path);
    if (found == visited_.end()) return std::nullopt;
    return found->second;
}

}  // namespace platform
