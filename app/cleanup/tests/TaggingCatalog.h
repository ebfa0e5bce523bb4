#pragma once
// A catalog for the tests of the texts people read: it "translates" every text by writing its
// context before it ("[Cleanup] Done"), so a test sees which texts come through the catalog, and
// from which context.

#include <optional>
#include <string>

#include "support/Translation.h"

namespace app::testing {

/// Installed while it lives; English again once it goes.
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

}  // namespace app::testing
