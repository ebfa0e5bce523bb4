#pragma once
// Shared pieces of the space-accounting tests: a scratch folder, the canned answers of the disk
// tool, and a fake disk tool (a shell script) that answers each command as a test tells it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/testing/TempFolder.h"

namespace space_accounting_tests {

inline std::string fixturePath(const std::string& name) {
    return std::string(SPACE_FIXTURES) + "/" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline std::string fixture(const std::string& name) {
    return readFile(fixturePath(name));
}

using support::testing::TempFolder;

/// How the fake tool answers one command ("info", "list" or "listSnapshots").
struct Answer {
    enum class Kind { print, exitWith, killWith } kind = Kind::print;
    std::string output;  ///< print: these bytes, exit 0
    int number = 0;      ///< exitWith: the status; killWith: the signal

    static Answer printing(std::string bytes) { return {Kind::print, std::move(bytes), 0}; }
    static Answer exiting(int status) { return {Kind::exitWith, {}, status}; }
    static Answer killed(int signal) { return {Kind::killWith, {}, signal}; }
};

/// A fake disk tool in a scratch folder. Every run appends its arguments to a log, one run a line,
/// the arguments separated by "|".
class FakeDiskutil {
public:
    explicit FakeDiskutil(std::map<std::string, Answer> answers) {
        std::string script = "#!/bin/sh\n";
        script += "log='" + folder_.file("runs.log") + "'\n";
        script += "line=\"\"; for a in \"$@\"; do line=\"$line|$a\"; done; printf '%s\\n' \"$line\" >> \"$log\"\n";
        script += "case \"$1\" in apfs) command=\"$2\" ;; *) command=\"$1\" ;; esac\n";
        script += "case \"$command\" in\n";
        for (const auto& [command, answer] : answers) {
            script += command + ")\n";
            switch (answer.kind) {
                case Answer::Kind::print:
                    script += "  cat '" + folder_.write(command + ".out", answer.output) + "'\n  exit 0 ;;\n";
                    break;
                case Answer::Kind::exitWith:
                    script += "  exit " + std::to_string(answer.number) + " ;;\n";
                    break;
                case Answer::Kind::killWith:
                    script += "  kill -" + std::to_string(answer.number) + " $$ ;;\n";
                    break;
            }
        }
        script += "*) exit 64 ;;\nesac\n";
        path_ = folder_.write("diskutil", script, 0755);
    }

    const std::string& path() const { return path_; }

    /// The runs so far, each as its arguments joined with "|" (with a leading "|").
    std::vector<std::string> runs() const {
        std::vector<std::string> lines;
        std::istringstream in(readFile(folder_.file("runs.log")));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TempFolder folder_;
    std::string path_;
};

}  // namespace space_accounting_tests
