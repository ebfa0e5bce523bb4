#pragma once
// Small fixtures for the run tests: a temporary folder removed afterwards, file helpers.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/testing/TempFolder.h"

namespace cleanup::testing {

/// The shared temporary folder; `folder / "name"` is the path of an entry in it.
class TempDir : public support::testing::TempFolder {
public:
    TempDir() : TempFolder("cleanup-run-test") {}
    std::string operator/(const std::string& name) const { return file(name); }
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace cleanup::testing
