#pragma once
// Homes for the pages of the user's own files: trees made in code (with known sizes and dates)
// whose property lists lie on the disk, analysed with the shipped catalog or a small one; property
// lists written by libplist; and finding rows of a page.

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/hubs/HubBuilder.h"
#include "app/testing/TestKit.h"
#include "platform/plist/PropertyList.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace app::own_files {

using node_model::NodeID;
using platform::PlistDictionary;
using platform::PlistValue;
using rules::testing::Entry;

inline constexpr double day = 86'400;

/// The value as a binary property list, encoded by libplist.
inline std::string binaryPlist(const PlistValue& value) {
    const std::string xml = platform::xmlPropertyList(value);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    EXPECT_NE(root, nullptr);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string out(bytes, length);
    std::free(bytes);
    plist_free(root);
    return out;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::uint32_t unixSeconds(support::Date date) {
    return static_cast<std::uint32_t>(date.unixTime());
}

/// A home folder in a temporary folder; its tree is made in code, its files only where a page
/// reads them (property lists).
struct Home {
    support::testing::TempFolder folder{"pardle-own-files"};
    std::string home = folder.path() + "/bob";
    std::shared_ptr<const ScanDocument> document;

    rules::PathContext context() const { return rules::PathContext("/", home); }
    std::string path(const std::string& relative) const { return home + "/" + relative; }

    /// The tree of the entries analysed at `now` with the catalog.
    void analyse(const std::vector<Entry>& entries, support::Date now,
                 const rules::RuleCatalog& catalog = testing::realCatalog()) {
        node_model::DiskScan scan{rules::testing::buildTree(home, entries), {}};
        scan.info.rootPath = home;
        rules::RuleMatcher matcher(catalog, context(), rules::Denylist::builtIn(), now);
        document = std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, now));
    }
    HubBuilder builder(SizeMode mode = SizeMode::allocated) const { return HubBuilder{document, context(), mode}; }
    NodeID node(const std::string& relative) const {
        auto found = document->scan.tree.nodeAtPath(path(relative));
        EXPECT_TRUE(found) << relative;
        return found.value_or(NodeID::root);
    }
};

inline const HubRow* findRow(const std::vector<HubRow>& rows, const std::string& id) {
    for (const HubRow* row : HubRow::flattenAll(rows))
        if (row->id == id) return row;
    return nullptr;
}

inline const HubRow* findTitled(const std::vector<HubRow>& rows, const std::string& title) {
    for (const HubRow* row : HubRow::flattenAll(rows))
        if (row->title == title) return row;
    return nullptr;
}

inline std::vector<std::string> ids(const std::vector<HubRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
}

inline std::vector<std::string> titles(const std::vector<HubRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.title);
    return out;
}

/// Every text of the page a user can read.
inline std::vector<std::string> pageTexts(const HubPage& page) {
    std::vector<std::string> texts{page.summary};
    for (const auto& notice : page.notices) texts.push_back(notice.text);
    for (const auto* text : {&page.needsAccess, &page.emptyTitle, &page.emptyText})
        if (*text) texts.push_back(**text);
    for (const HubRow* row : HubRow::flattenAll(page.rows)) {
        texts.push_back(row->title);
        if (row->detail) texts.push_back(*row->detail);
        if (row->note) texts.push_back(*row->note);
    }
    return texts;
}

}  // namespace app::own_files
