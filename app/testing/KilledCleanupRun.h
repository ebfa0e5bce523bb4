#pragma once
// A cleanup run killed (SIGKILL) right after its first move into the desktop's Trash. The test
// program starts itself again as a child that runs only one test, the model's cleanup of the home's
// pip and npm caches with a Trash that ends the process after its first real move; what is left
// is a journal without a finish date and one of the two caches in the Trash.
//
// A program that uses it declares the child's test (skipped unless `killedRunVariable` is set):
//   TEST(SomeChild, RunUntilKilled) { runCleanupUntilKilled(); }
// and starts it with `runKilledChild(home, "SomeChild.RunUntilKilled")`.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/cleanup/CleanupFeature.h"
#include "app/testing/CleanupFlowRig.h"
#include "cleanup/run/CleanupRunner.h"

namespace app::testing {

/// HOME and XDG_DATA_HOME point at a home folder while it lives: the desktop's Trash is its own.
struct HomeVariables {
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    explicit HomeVariables(const std::string& home) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    }
    ~HomeVariables() {
        ::setenv("HOME", savedHome.c_str(), 1);
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    }
};

/// The home folder of the child, given by the parent.
inline constexpr const char* killedRunVariable = "PARDLE_KILLED_RUN_HOME";
/// How many real moves the child makes before it is killed (1 when unset), given by the parent.
inline constexpr const char* killAfterMovesVariable = "PARDLE_KILL_AFTER_MOVES";

/// A Trash that ends the process (SIGKILL) right after its first real move, or after as many as
/// `killAfterMovesVariable` says: the moves before it are then recorded as done.
class KillingTrash final : public cleanup::Trash {
public:
    support::Result<std::string, cleanup::TrashError> moveAt(int parent, const std::string& parentPath,
                                                             const std::string& name) const override {
        auto moved = cleanup::SystemTrash().moveAt(parent, parentPath, name);
        const char* limit = std::getenv(killAfterMovesVariable);
        if (moved && ++moves_ >= (limit ? std::atoi(limit) : 1)) ::raise(SIGKILL);
        return moved;
    }

private:
    mutable int moves_ = 0;
};

/// The child's test: the model (its support folder beside the home, as FlowRig's) cleans the
/// home's pip and npm caches and is killed midway. Skipped when not run as the child.
inline void runCleanupUntilKilled() {
    namespace fs = std::filesystem;
    const char* home = std::getenv(killedRunVariable);
    if (!home) GTEST_SKIP() << "runs only as the child of a test of a killed run";
    FlowRig rig;
    // This process ends by SIGKILL: nothing of its own is left behind for a destructor to remove.
    fs::remove_all(rig.folder.path());
    fs::remove_all(testHome());
    rig.home = home;
    HomeVariables variables(rig.home);
    const std::string folder = fs::path(home).parent_path().string();
    auto model = std::make_unique<AppModel>(
        SnapshotStore{folder + "/Support/Scans"}, *platform::UserDefaults::suite("org.example.Pardle", folder),
        std::nullopt, [&] {
            auto env = rig.environment();
            env.places.supportFolder = env.places.cacheFolder = folder + "/Support";
            auto trash = std::make_shared<KillingTrash>();
            env.cleanup.runCleanupSteps = [trash](const auto& steps, const cleanup::CleanupEnvironment& environment,
                                                  const auto& progress, std::stop_token stop) {
                auto killing = environment;
                killing.trash = trash;
                return cleanup::CleanupRunner::run(steps, killing, progress, stop);
            };
            return env;
        }());
    rig.install(*model);
    model->cleanup().beginCleanupReview({rig.item(*model, ".cache/pip"), rig.item(*model, ".npm/_cacache")});
    rig.runAll();
    ASSERT_EQ(model->cleanup().review()->phase.kind, CleanupReview::Phase::Kind::ready);
    model->cleanup().confirmCleanup();
    rig.runUntil([] { return false; });
    FAIL() << "the run was not killed";
}

/// Runs the test `childTest` of this program in a child process for the home (a FlowRig's, with
/// the Trash's folders made); answers the child's wait status.
inline int runKilledChild(const std::string& home, const std::string& childTest) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(killedRunVariable, home.c_str(), 1);
        const std::string filter = "--gtest_filter=" + childTest;
        const char* argv[] = {"/proc/self/exe", filter.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return status;
}

}  // namespace app::testing
