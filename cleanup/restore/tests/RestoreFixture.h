#pragma once
// A temporary home folder with its desktop Trash and a journal folder, and a small run that moves
// items into that Trash with the journal lines a cleanup run writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/JournalLine.h"

namespace RestoreTest {

namespace fs = std::filesystem;

class TemporaryHome : public ::testing::Test {
protected:
    /// Set while a test runs a child as another user: the child's fixture uses this home.
    static constexpr const char* childHomeVariable = "PARDLE_RESTORE_TEST_HOME";

    void SetUp() override;
    void TearDown() override;

    fs::path home;
    std::string trash;  ///< the home Trash folder
    cleanup::CleanupJournal journal;

    static void writeFile(const fs::path& path, std::size_t bytes = 1);

    /// Moves the items into the home Trash as a run does: "started", then per item "moving", the
    /// move and "trashed"; "finished" unless `finish` is false. Answers the run and its items.
    std::pair<std::string, std::vector<cleanup::TrashedItem>> trashItems(const std::vector<fs::path>& paths,
                                                                         bool finish = true);
    /// The decoded lines of a run's journal.
    std::vector<cleanup::JournalLine> lines(const std::string& runID) const;
};

/// An administrator that answers as told and remembers what it was asked.
class FakeAdministrator : public cleanup::AdministratorTrash {
public:
    cleanup::PutBackOutcome putBackAnswer = cleanup::PutBackOutcome::restored;
    cleanup::AdministratorErasure erasure;
    std::function<void()> onErase;
    std::vector<std::string> putBackPaths;
    int eraseCalls = 0;

    support::Result<cleanup::AdministratorMove, cleanup::AdministratorFailure> move(const cleanup::TrashTarget&,
                                                                                    const std::string&) override {
        return support::unexpected(cleanup::AdministratorFailure{});
    }
    cleanup::PutBackOutcome putBack(const cleanup::TrashedItem& item) override {
        putBackPaths.push_back(item.trashPath);
        return putBackAnswer;
    }
    cleanup::AdministratorErasure eraseItemsInTrash() override {
        ++eraseCalls;
        if (onErase) onErase();
        return erasure;
    }
};

}  // namespace RestoreTest
