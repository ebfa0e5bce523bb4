/*
 * Finds out, by cloning a real file, whether full clones are reported with the shared-blocks flag
 * and a common clone ID. run makes a temporary folder with the original and its clone, check reads
 * both back through DirectoryReader, and outcome keeps the result of a single run for the whole
 * process. Each kind of failure carries its own reason.
 */
#include "scanner/CloneSelfTest.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "platform/files/BulkAttributes.h"
#include "platform/files/FileCalls.h"
#include "platform/files/PathCalls.h"
#include "platform/fsops/FileOps.h"
#include "scanner/DirectoryReader.h"

namespace scanner::CloneSelfTest {

Outcome check(const std::string& testFolder) {
    auto folder = platform::openFolder(testFolder);
    if (!folder) return Outcome::fail("couldn't open the test folder");
    DirectoryReader reader(false);
    std::vector<std::uint64_t> cloneIDs;
    // Would stay true for an empty folder, which is why the count of 2 is checked first.
    bool allShare = true;
    auto read = reader.readFolder(folder->get(), [&](const DirectoryReader::Entry& e) {
        cloneIDs.push_back(e.cloneID);
        if (!(e.extendedFlags & platform::attr::extFlagSharesAllBlocks)) allShare = false;
    });
    folder->reset();
    if (!read || cloneIDs.size() != 2) return Outcome::fail("couldn't read the test files");
    if (!allShare) return Outcome::fail("EF_SHARES_ALL_BLOCKS isn't set on full clones");
    // Two IDs of 0 would be equal as well, so 0 is ruled out before the comparison.
    if (cloneIDs[0] == 0 || cloneIDs[0] != cloneIDs[1]) return Outcome::fail("full clones don't share a clone ID");
    return Outcome::pass();
}

Outcome run(const std::string& folder) {
    auto made = platform::makeTemporaryFolder(folder, "clone-self-test.");
    if (!made) return Outcome::fail("couldn't create a temporary folder");
    const std::string& testFolder = *made;
    // Removes the files before the folder, which has to be empty by then. Each return after this
    // point has to call it first.
    auto cleanUp = [&] {
        for (const char* name : {"clone", "original"}) {
            (void)platform::removeEntryAt(platform::workingFolder, (testFolder + "/" + name).c_str());
        }
        (void)platform::removeEntryAt(platform::workingFolder, testFolder.c_str(), true);
    };
    bool written = false;
    if (auto opened = platform::openFolder(testFolder)) {
        const std::string bytes(65'536, '\xA5');
        written = platform::writeNewFileAt(opened->get(), "original", bytes, 0644).has_value();
    }
    if (!written) {
        cleanUp();
        return Outcome::fail("couldn't write the test file");
    }
    if (auto cloned = platform::cloneFile(testFolder + "/original", testFolder + "/clone"); !cloned) {
        cleanUp();
        return Outcome::fail("clonefile failed: " + platform::errnoText(cloned.error().code));
    }
    Outcome result = check(testFolder);
    cleanUp();
    return result;
}

const Outcome& outcome() {
    // Initialised by the first call, and once only even with several threads. Later calls get the
    // same result without touching the disk.
    static const Outcome shared = [] {
        std::error_code ec;
        auto tmp = std::filesystem::temp_directory_path(ec);
        return run(ec ? std::string("/tmp") : tmp.string());
    }();
    return shared;
}

}  // namespace scanner::CloneSelfTest
