// A program copied into an installed application's bundle (Contents/MacOS) by the install test: it
// finds the bundle's resources as the installed programs do (from where it runs, with no variable
// pointing at the build) and prints where they are, the bundle's identifier and how many rules the
// catalog there holds.
#include <cstdio>

#include "platform/bundle/BundleInfo.h"
#include "rules-catalog/RulesCatalog.h"
#include "rules/RuleCatalog.h"

int main() {
    const auto bundle = rules_catalog::findBundle(rules_catalog::candidateFolders());
    if (!bundle) {
        std::fprintf(stderr, "The rules catalog isn't in the bundle\n");
        return 1;
    }
    auto catalog = rules::RuleCatalog::loadBundled();
    if (!catalog) {
        std::fprintf(stderr, "The catalog didn't load: %s\n", catalog.error().description().c_str());
        return 1;
    }
    std::printf("resources %s\n", bundle->c_str());
    std::printf("identifier %s\n", platform::BundleInfo::main().identifier().value_or("-").c_str());
    std::printf("rules %zu\n", catalog.value().rules().size());
    return 0;
}
