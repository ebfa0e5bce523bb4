#include "scanner/CloneSelfTest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/files/BulkAttributes.h"
#include "platform/files/FileCalls.h"
#include "scanner/DirectoryReader.h"

namespace scanner::CloneSelfTest {

Outcome check(const std::string& testFolder) {
    int fd = ::open(testFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Outcome::fail("couldn't open the test folder");
    DirectoryReader reader(false);
    std::vector<std::uint64_t> cloneIDs;
    bool allShare = true;
    auto read = reader.readFolder(fd, [&](const DirectoryReader::Entry& e) {
        cloneIDs.push_back(e.cloneID);
        if (!(e.extendedFlags & platform::attr::extFlagSharesAllBlocks)) allShare = false;
    });
    ::close(fd);
    if (!read || cloneIDs.size() != 2) return Outcome::fail("couldn't read the test files");
    if (!allShare) return Outcome::fail("EF_SHARES_ALL_BLOCKS isn't set on full clones");
    if (cloneIDs[0] == 0 || cloneIDs[0] != cloneIDs[1]) return Outcome::fail("full clones don't share a clone ID");
    return Outcome::pass();
}

Outcome run(const std::string& folder) {
    std::string templ = folder + "/clone-self-test.XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return Outcome::fail("couldn't create a temporary folder");
    std::string testFolder(buffer.data());
    std::string original = testFolder + "/original", clone = testFolder + "/clone";
    auto cleanUp = [&] {
        ::unlink(clone.c_str());
        ::unlink(original.c_str());
        ::rmdir(testFolder.c_str());
    };
    int out = ::open(original.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool written = false;
    if (out >= 0) {
        std::vector<unsigned char> bytes(65'536, 0xA5);
        written = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        written = (::close(out) == 0) && written;
    }
    if (!written) {
        cleanUp();
        return Outcome::fail("couldn't write the test file");
    }
    if (auto cloned = platform::cloneFile(original, clone); !cloned) {
        cleanUp();
        return Outcome::fail(std::string("clonefile failed: ") + std::strerror(cloned.error().code));
    }
    Outcome result = check(testFolder);
    cleanUp();
    return result;
}

const Outcome& outcome() {
    static const Outcome shared = [] {
        std::error_code ec;
        auto tmp = std::filesystem::temp_directory_path(ec);
        return run(ec ? std::string("/tmp") : tmp.string());
    }();
    return shared;
}

}  // namespace scanner::CloneSelfTest
