#pragma once
// Catalogs for the tests of the texts people read, each installed (support/Translation.h) while it
// lives and English again once it goes.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/Translation.h"

namespace support::testing {

/// A catalog of (context, English text) → translation.
class InstalledCatalog {
public:
    explicit InstalledCatalog(std::map<std::pair<std::string, std::string>, std::string> texts) {
        support::installTranslations(
            [texts = std::move(texts)](const char* context, const char* english) -> std::optional<std::string> {
                const auto found = texts.find({context, english});
                if (found == texts.end()) return std::nullopt;
                return found->second;
            });
    }
    ~InstalledCatalog() { support::installTranslations({}); }
    InstalledCatalog(const InstalledCatalog&) = delete;
    InstalledCatalog& operator=(const InstalledCatalog&) = delete;
};

/// A catalog that "translates" every text by writing its context before it ("[Cleanup] Done"), so
/// a test sees which texts come through the catalog, and from which context.
class TaggingCatalog {
public:
    TaggingCatalog() {
        support::installTranslations([](const char* context, const char* english) -> std::optional<std::string> {
            return "[" + std::string(context) + "] " + english;
        });
    }
    ~TaggingCatalog() { support::installTranslations({}); }
    TaggingCatalog(const TaggingCatalog&) = delete;
    TaggingCatalog& operator=(const TaggingCatalog&) = delete;
};

}  // namespace support::testing
