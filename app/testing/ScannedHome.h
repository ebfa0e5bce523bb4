#pragma once
// A home folder written into a temporary folder, scanned for real and made a document with the real
// catalog: the fixture the map page's and the main window's tests drive their views over. The scan
// may run as another user (in a forked child), so that a folder only root may read stays unread.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/core/NodePaint.h"
#include "app/testing/ModelFixture.h"
#include "node-model/SnapshotFile.h"
#include "scanner/DiskScanner.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

struct ScannedHome {
    /// A file below the home: its path relative to the home and its size.
    using File = std::pair<std::string, std::size_t>;
    struct Options {
        std::vector<File> files;
        /// Scans as nobody: every entry is made readable first, then `privateFolders` (relative to
        /// the home) are closed to everyone but root.
        bool asNobody = false;
        std::vector<std::string> privateFolders;
        /// The matcher's now, in seconds since 1970.
        double matcherTime = fixtureTime;
    };

    support::testing::TempFolder folder{"pardle-home"};
    std::string root;
    std::shared_ptr<const ScanDocument> document;

    explicit ScannedHome(const Options& options) {
        root = folder.path() + "/bob";
        for (const auto& [relative, bytes] : options.files) write(root + "/" + relative, bytes);
        auto scanned = scanHome(options);
        rules::RuleMatcher matcher(realCatalog(), rules::PathContext("/", root), rules::Denylist::builtIn(),
                                   support::Date::fromUnix(options.matcherTime));
        document = std::make_shared<const ScanDocument>(
            ScanDocument::make(std::move(scanned), matcher, 1, support::Date::fromUnix(fixtureTime), makeNodePaint));
    }

    /// The node of a path relative to the home; the root for an empty path.
    NodeID node(const std::string& relative) const {
        if (relative.empty()) return NodeID::root;
        auto found = document->scan.tree.nodeAtPath(root + "/" + relative);
        EXPECT_TRUE(found) << relative;
        return found.value_or(NodeID::root);
    }
    /// The same scan as a document of another revision.
    std::shared_ptr<const ScanDocument> revised(std::int64_t revision) const {
        auto copy = std::make_shared<ScanDocument>(*document);
        copy->revision = revision;
        return copy;
    }

private:
    node_model::DiskScan scanHome(const Options& options) const {
        if (!options.asNobody) {
            auto scan = scanner::DiskScanner::scan(root, scanner::ScanOptions{});
            if (!scan) throw std::runtime_error("the fixture home did not scan");
            return std::move(*scan);
        }
        for (auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        ::chmod(folder.path().c_str(), 0777);
        for (const auto& relative : options.privateFolders) ::chmod((root + "/" + relative).c_str(), 0700);
        const std::string snapshot = folder.path() + "/scan.snapshot";
        const int code = support::testing::exitCodeAsNobody([&] {
            auto outcome = scanner::DiskScanner::scan(root, scanner::ScanOptions{});
            if (!outcome) return 2;
            return node_model::SnapshotFile::write(*outcome, snapshot) ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "the scan as nobody failed";
        auto scan = node_model::SnapshotFile::read(snapshot);
        if (!scan) throw std::runtime_error("the snapshot did not read back");
        return std::move(*scan);
    }

    static void write(const std::string& path, std::size_t bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << std::string(bytes, 'x');
    }
};

}  // namespace app::testing
