/*
 * Builds the rows of an item's path in two parts: folders above the scan, found by cutting path
 * strings, and nodes inside it, found by following parents in the tree. Both walks run upwards and
 * are reversed, then joined with one continuous depth count. The volume lookup decides where the
 * upper part starts and may rename the mount point's row.
 */
#include "app/item-sheet/ItemPathSteps.h"

#include <QStorageInfo>
#include <algorithm>

#include "support/Unicode.h"

namespace app {

namespace {

/// The path without its last component: "/a/b" → "/a", "/a" → "/", "a" → "", "/" → "/".
std::string parentOf(const std::string& path) {
    // Trailing slashes are skipped first, so "/a/b/" gives "/a" just as "/a/b" does.
    const auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? std::string() : std::string("/");
    const auto slash = path.rfind('/', end);
    if (slash == std::string::npos) return {};
    // Skips a run of slashes before the last component, so "/a//b" also gives "/a". Nothing left
    // before it means the parent is "/".
    const auto parentEnd = path.find_last_not_of('/', slash);
    return parentEnd == std::string::npos ? std::string("/") : path.substr(0, parentEnd + 1);
}

// Ignores trailing slashes: "/a/b/" gives "b". A path of slashes alone gives "/", and one without
// a slash is returned whole.
std::string lastComponent(const std::string& path) {
    const auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? path : "/";
    const auto slash = path.rfind('/', end);
    return path.substr(slash == std::string::npos ? 0 : slash + 1,
                       end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

// Counts runs of characters between slashes, so "/a//b/" has 2 and "/" has 0.
std::size_t componentCount(const std::string& path) {
    std::size_t count = 0;
    bool inside = false;
    for (char c : path) {
        if (c == '/') {
            inside = false;
        } else if (!inside) {
            inside = true;
            ++count;
        }
    }
    return count;
}

}  // namespace

VolumeLookup VolumeLookup::system() {
    VolumeLookup lookup;
    lookup.mountPointOf = [](const std::string& path) -> std::optional<std::string> {
        QStorageInfo storage(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
        if (!storage.isValid()) return std::nullopt;
        const auto root = storage.rootPath().toLocal8Bit();
        if (root.isEmpty()) return std::nullopt;
        return std::string(root.constData(), static_cast<std::size_t>(root.size()));
    };
    lookup.labelOf = [](const std::string& mountPoint) {
        QStorageInfo storage(QString::fromLocal8Bit(mountPoint.data(), static_cast<qsizetype>(mountPoint.size())));
        // QStorageInfo accepts any path on a volume, so the root is compared to give a label only
        // to the mount point itself.
        return storage.isValid() && storage.rootPath().toLocal8Bit().toStdString() == mountPoint
                   ? storage.displayName().toStdString()
                   : std::string();
    };
    return lookup;
}

std::vector<PathStep> itemPathSteps(NodeID node, const ScanDocument& document, node_model::SizeMode mode,
                                    const VolumeLookup& volumes) {
    const auto& tree = document.scan.tree;
    std::vector<NodeID> chain;
    for (std::optional<NodeID> at = node; at; at = tree.parent(*at)) chain.push_back(*at);
    std::reverse(chain.begin(), chain.end());

    const std::string rootPath = tree.path(NodeID::root);
    std::string volume = "/";
    // "/" stays the top when the lookup is unset, finds nothing or returns an empty path.
    if (volumes.mountPointOf)
        if (auto found = volumes.mountPointOf(rootPath); found && !found->empty()) volume = *found;
    auto nameOf = [&](const std::string& path) {
        if (path == volume && volumes.labelOf) {
            auto label = volumes.labelOf(path);
            if (!label.empty()) return label;
        }
        return support::repairedUTF8(lastComponent(path));
    };

    std::vector<std::string> above;
    // A scan that starts at the mount point has no rows above it.
    if (rootPath != volume) {
        std::string path = parentOf(rootPath);
        // Bounded: never more steps than the path has components (plus "/"), never an empty path.
        for (std::size_t left = componentCount(rootPath) + 1; left > 0 && !path.empty(); --left) {
            // Added before the stop test, so the mount point gets its own row. For a scan of
            // "/mnt/d/x/y" on "/mnt/d", this collects "/mnt/d/x" and "/mnt/d", and the scan root
            // then has depth 2.
            above.push_back(path);
            if (path == volume || path == "/") break;
            auto parent = parentOf(path);
            if (parent == path) break;
            path = std::move(parent);
        }
        std::reverse(above.begin(), above.end());
    }

    std::vector<PathStep> steps;
    steps.reserve(above.size() + chain.size());
    for (std::size_t i = 0; i < above.size(); ++i)
        steps.push_back({above[i], nameOf(above[i]), static_cast<std::int64_t>(i), true, std::nullopt, std::nullopt});
    for (std::size_t i = 0; i < chain.size(); ++i) {
        auto path = tree.path(chain[i]);
        // The name is taken before the path is moved into the step.
        auto name = nameOf(path);
        steps.push_back({std::move(path), std::move(name), static_cast<std::int64_t>(above.size() + i),
                         tree.kind(chain[i]) == node_model::NodeKind::directory, chain[i], tree.size(chain[i], mode)});
    }
    return steps;
}

}  // namespace app
