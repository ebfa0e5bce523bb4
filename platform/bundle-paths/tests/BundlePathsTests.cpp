/*
 * Checks the path rules on made-up paths that need not exist, then checks the lookups that ask the
 * system against this running test program.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/bundle-paths/BundlePaths.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(BundlePaths, BundleAndResourcesOfAnExecutable) {
    // The last cases are near misses: one folder level too few, "contents" in lower case, the
    // "MacOS" folder itself taken as the program, and a bare file name.
    struct Case {
        const char* executable;
        const char* bundle;  // "" for none
        std::optional<fs::path> resources;
    } cases[] = {
        {"/opt/Pardle.app/Contents/MacOS/Pardle", "/opt/Pardle.app", "/opt/Pardle.app/Contents/Resources"},
        {"/Contents/MacOS/tool", "/", "/Contents/Resources"},
        {"/usr/bin/pardle", "", std::nullopt},
        {"/opt/Contents/Pardle", "", std::nullopt},
        {"/opt/Pardle.app/contents/MacOS/Pardle", "", std::nullopt},
        {"/opt/Pardle.app/Contents/MacOS", "", std::nullopt},
        {"Pardle", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // A path without a bundle gives an empty path here but no value for the resources, so the
        // two results are compared differently.
        EXPECT_EQ(bundlePathOfExecutable(c.executable), fs::path(c.bundle)) << c.executable;
        EXPECT_EQ(bundleResourcesOfExecutable(c.executable), c.resources) << c.executable;
    }
}

TEST(BundlePaths, RunningExecutableAndTheFileHoldingCode) {
    auto executable = runningExecutable();
    ASSERT_TRUE(executable.has_value());
    // Ties the test to the file name of its own program, which must change along with it.
    EXPECT_EQ(executable->filename(), "platform_bundle_paths_tests");
    // Compares the files themselves, not the spelling of their paths.
    EXPECT_TRUE(fs::equivalent(*executable, "/proc/self/exe"));

    // This test's own code lies in the program; the C library's in its shared library.
    EXPECT_EQ(fileHoldingCode(reinterpret_cast<const void*>(&bundlePathOfExecutable)), fs::canonical(*executable));
    auto library = fileHoldingCode(reinterpret_cast<const void*>(&::dladdr));
    ASSERT_TRUE(library.has_value());
    EXPECT_NE(*library, fs::canonical(*executable));
    // An address no loaded file maps.
    EXPECT_EQ(fileHoldingCode(reinterpret_cast<const void*>(std::uintptr_t{16})), std::nullopt);
}

}  // namespace
}  // namespace platform
