#pragma once
// The command line of the application Pardle, read with QCommandLineParser before any window or
// service exists:
//
//   Pardle [--help] [--version] [FOLDER | ADDRESS]...
//
// A FOLDER (a path, relative to the working folder, or a "file://" address, as the desktop entry's
// "%U" passes them) is scanned; an ADDRESS of the application ("<app id>://what-changed" and the
// others the panel agent opens) is opened. "-FixtureRoot PATH", for automated runs, is accepted and
// not shown in the help. Anything else is a wrong command line: one line on standard error naming
// what was wrong and pointing at --help, exit status 2.

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct LaunchArguments {
    enum class Action { run, help, version, wrong };
    Action action = Action::run;
    /// For `wrong`: what was wrong, one line without the program's name.
    std::string problem;
    /// The application's addresses to open, in the order given.
    QStringList addresses;
    /// The folders to scan, absolute, their names' bytes as given.
    std::vector<std::string> folders;

    /// `arguments` holds the program's path first, as argv does; each argument's exact bytes.
    /// `workingFolder` resolves relative paths.
    static LaunchArguments read(const std::vector<std::string>& arguments, const std::string& appIdentifier,
                                const std::string& workingFolder);

    /// The text of --help.
    static std::string helpText(const std::string& appIdentifier);
};

/// The "file://" address of a path, its bytes percent-encoded, so that a name that is not UTF-8
/// travels whole (to the copy of the program that already runs).
QString fileAddress(const std::string& path);
/// The path of a "file://" address on this computer, its bytes as encoded; none for other addresses.
std::optional<std::string> localPathOf(const QString& address);

}  // namespace app
