#pragma once
// Proves once per process that the file system reports full clones as the scanner expects:
// a small file is cloned and both are read back with the scanner's attribute request.

#include <string>

namespace scanner::CloneSelfTest {

struct Outcome {
    bool passed = false;
    std::string detail;  ///< why it failed; empty when it passed
    static Outcome pass() { return {true, {}}; }
    static Outcome fail(std::string detail) { return {false, std::move(detail)}; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

/// Runs the test in a new folder inside `folder`; leaves nothing behind.
Outcome run(const std::string& folder);
/// The reading step on a folder that holds the two files.
Outcome check(const std::string& testFolder);
/// The process-wide outcome in the temporary folder, computed once on first use.
const Outcome& outcome();

}  // namespace scanner::CloneSelfTest
