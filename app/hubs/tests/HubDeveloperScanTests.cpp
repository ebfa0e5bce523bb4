// The five developer hub pages over a real scan, with the real scanner and the bundled rules
// catalog, of a temporary home shaped like this machine's developer data, and Ollama's models read
// from its store by the Ollama inventory.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/hubs/HubBuilder.h"
#include "app/hubs/tests/DeveloperHome.h"
#include "app/testing/TestKit.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"
#include "support/Clock.h"
#include "support/testing/TempFolder.h"

namespace app::developer_scan_tests {
namespace {

struct ScannedHome {
    support::testing::TempFolder folder{"pardle-developer-home"};
    std::string home = folder.path() + "/dev";
    support::ManualClock clock{support::Date::fromUnix(1'790'000'000)};
    HubPages pages;

    ScannedHome() {
        testing::layOutDeveloperHome(home, clock.now());
        auto scanned = scanner::DiskScanner::scan(home, scanner::ScanOptions{});
        EXPECT_TRUE(scanned);
        if (!scanned) return;
        const rules::PathContext context("/", home);
        rules::RuleMatcher matcher(testing::realCatalog(), context, rules::Denylist::builtIn(), clock.now());
        document = std::make_shared<const ScanDocument>(
            ScanDocument::make(std::move(scanned).value(), matcher, 3, clock.now()));
        HubLive live;
        live.ollama = dev_data::OllamaInventory::readModels(home + "/.ollama/models");
        live.ollamaRunning = true;
        live.ollamaServed = dev_data::OllamaStore::user;
        AppleDataInputs apple;
        apple.now = clock.now();
        pages = HubBuilder::buildPages(document, live, apple, context, SizeMode::allocated);
    }
    const HubPage& page(SidebarItem section) const { return pages.at(section); }
    std::string itemPath(std::int64_t index) const {
        return document->analysis.items().at(static_cast<std::size_t>(index)).path;
    }
    std::shared_ptr<const ScanDocument> document;
};

const HubRow* group(const HubPage& page, const std::string& id) {
    for (const auto& row : page.rows)
        if (row.id == id) return &row;
    return nullptr;
}

std::vector<std::string> titles(const HubRow* group) {
    std::vector<std::string> out;
    if (group && group->children)
        for (const auto& row : *group->children) out.push_back(row.title);
    return out;
}

std::vector<std::string> rulesOf(const HubRow* group) {
    std::vector<std::string> out;
    if (group && group->children)
        for (const auto& row : *group->children) out.push_back(row.ruleID.value_or(""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DeveloperPagesOnAScannedHome, ListTheDevelopersData) {
    ScannedHome scanned;
    for (const auto& [section, page] : scanned.pages) EXPECT_EQ(page.revision, 3) << static_cast<int>(section);

    // Android: the device with its settings, the image it uses, the SDK platform and Gradle's data.
    const auto& android = scanned.page(SidebarItem::android);
    EXPECT_EQ(titles(group(android, "group:avds")), std::vector<std::string>{"Pixel 7 API 34"});
    const HubRow& device = group(android, "group:avds")->children->at(0);
    EXPECT_EQ(device.detail, "Android 14 (API 34) \u00B7 Google APIs \u00B7 x86_64");
    ASSERT_TRUE(device.removal);
    // The device's folder and the settings file beside it go together: a ".ini" left behind lists
    // a device that no longer exists.
    const auto& removed = std::get<HubRemoval::Items>(device.removal->value).indexes;
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(scanned.itemPath(removed[0]), scanned.home + "/.android/avd/Pixel_7_API_34.avd");
    EXPECT_EQ(scanned.itemPath(removed[1]), scanned.home + "/.android/avd/Pixel_7_API_34.ini");
    const HubRow& image = group(android, "group:system-images")->children->at(0);
    EXPECT_EQ(image.title, "Android 14 (API 34)");
    EXPECT_EQ(image.detail, "Google APIs \u00B7 x86_64 \u00B7 Used by Pixel 7 API 34");
    ASSERT_TRUE(image.removal);
    EXPECT_TRUE(std::holds_alternative<HubRemoval::Items>(image.removal->value)) << "the image is the item itself";
    EXPECT_EQ(rulesOf(group(android, "group:android-other")),
              (std::vector<std::string>{"developer.android.platforms", "developer.gradle.caches",
                                        "developer.gradle.wrapper-distributions"}));

    // Package caches: pip, npm and cargo with the package managers, Gradle with the toolchains.
    const auto& caches = scanned.page(SidebarItem::caches);
    EXPECT_EQ(rulesOf(group(caches, "group:package-caches")),
              (std::vector<std::string>{"developer.cargo.registry", "developer.npm.cache", "developer.pip.cache"}));
    EXPECT_EQ(rulesOf(group(caches, "group:toolchains")),
              (std::vector<std::string>{"developer.gradle.caches", "developer.gradle.wrapper-distributions"}));
    for (const HubRow* row : HubRow::flattenAll(caches.rows)) {
        if (row->ruleID == "developer.pip.cache") {
            EXPECT_EQ(row->detail, "~/.cache/pip \u00B7 Moves to the Trash");
        }
    }

    // Projects: the web project untouched for 200 days first, the others recently active.
    const auto& projects = scanned.page(SidebarItem::projects);
    EXPECT_EQ(titles(group(projects, "group:stale")), std::vector<std::string>{"web"});
    EXPECT_EQ(titles(group(projects, "group:active")),
              (std::vector<std::string>{"rusty", "notebook", "engine", "service"}));
    // The web project's packages and, beside its package.json, its built "dist".
    const HubRow& web = group(projects, "group:stale")->children->at(0);
    EXPECT_EQ(web.detail, "~/code/web \u00B7 dist and node_modules");
    EXPECT_EQ(titles(&web), (std::vector<std::string>{"node_modules", "dist"}));
    EXPECT_EQ(rulesOf(&web), (std::vector<std::string>{"developer.node.build", "developer.node.node-modules"}));
    EXPECT_EQ(group(projects, "group:active")->children->at(1).detail, "~/code/notebook \u00B7 .venv");
    // A CMake build folder, by the CMakeCache.txt inside it.
    const HubRow& engine = group(projects, "group:active")->children->at(2);
    EXPECT_EQ(engine.detail, "~/code/engine \u00B7 build");
    EXPECT_EQ(rulesOf(&engine), std::vector<std::string>{"developer.cmake.build"});
    // A Maven project's target folder, beside its pom.xml, by the Maven rule.
    const HubRow& service = group(projects, "group:active")->children->at(3);
    EXPECT_EQ(service.detail, "~/code/service \u00B7 target");
    EXPECT_EQ(rulesOf(&service), std::vector<std::string>{"developer.maven.target"});

    // AI models: Ollama's model, LM Studio's and the hub cache's model and dataset.
    const auto& models = scanned.page(SidebarItem::aiModels);
    EXPECT_TRUE(models.notices.empty());
    const HubRow* ollama = group(models, "group:ollama");
    ASSERT_TRUE(ollama);
    EXPECT_EQ(titles(ollama), std::vector<std::string>{testing::developerHomeOllamaModel});
    EXPECT_EQ(ollama->children->at(0).detail, "1.1B \u00B7 Q4_0");
    EXPECT_TRUE(ollama->children->at(0).removal);
    EXPECT_EQ(ollama->note, "Includes the layers models share.") << "the models folder was scanned";
    EXPECT_EQ(titles(group(models, "group:lm-studio")),
              std::vector<std::string>{"lmstudio-community/Qwen2.5-0.5B-GGUF"});
    const HubRow* hub = group(models, "group:hugging-face");
    EXPECT_EQ(titles(hub), (std::vector<std::string>{"TinyLlama/TinyLlama-1.1B", "squad/plain"}));
    EXPECT_EQ(hub->children->at(0).detail, "Model \u00B7 1 revision");
    EXPECT_EQ(hub->children->at(1).detail, "Dataset \u00B7 1 revision");
    EXPECT_FALSE(group(models, "group:models-other"));

    // Docker: not asked, and no engine folder in the home: nothing to list.
    EXPECT_TRUE(scanned.page(SidebarItem::docker).rows.empty());
    EXPECT_TRUE(scanned.page(SidebarItem::docker).notices.empty());
}

}  // namespace
}  // namespace app::developer_scan_tests
