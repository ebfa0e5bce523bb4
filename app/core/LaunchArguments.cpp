/*
 * Turns the program's arguments into one decision: run with folders and addresses, show the help
 * or the version, or report a wrong command line. The arguments are gone through twice: Qt's
 * parser checks the options on repaired text, then a second pass picks folders and addresses from
 * the original bytes, so that a folder whose name is not UTF-8 is still found. Folders are made
 * absolute first and looked up on disk last.
 */
#include "app/core/LaunchArguments.h"

#include <QCommandLineParser>
#include <QUrl>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

/// The argument as Qt reads it: its bytes as UTF-8, bad bytes repaired.
QString textOf(const std::string& argument) {
    return QString::fromStdString(support::repairedUTF8(argument));
}

bool hasScheme(const std::string& argument) {
    const auto colon = argument.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = argument[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9') ||
                             (i > 0 && (c == '+' || c == '-' || c == '.'));
        if (!allowed) return false;
    }
    return true;
}

std::string lowercaseASCII(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

/// The option as it was written, for the message: the argument whose name (before "=") it is.
std::string writtenAs(const QString& name, const std::vector<std::string>& arguments) {
    const std::string wanted = name.toStdString();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string bare = arguments[i];
        if (bare.empty() || bare[0] != '-') continue;
        bare.erase(0, bare.find_first_not_of('-'));
        bare = bare.substr(0, bare.find('='));
        if (bare == wanted) return support::repairedUTF8(arguments[i]);
    }
    // No argument matches when the name held bad bytes, since the parser saw them repaired; the
    // option is then rebuilt, with one dash for a one-letter name and two for a longer one.
    return (wanted.size() == 1 ? "-" : "--") + wanted;
}

}  // namespace

QString fileAddress(const std::string& path) {
    return QStringLiteral("file://") +
           QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding(QByteArrayLiteral("/")));
}

std::optional<std::string> localPathOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) return std::nullopt;
    // Taken still encoded and decoded to bytes here, because a decoded QString could not hold
    // bytes that are not UTF-8.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty() || path[0] != '/') return std::nullopt;
    return path.toStdString();
}

LaunchArguments LaunchArguments::read(const std::vector<std::string>& arguments, const std::string& appIdentifier,
                                      const std::string& workingFolder) {
    LaunchArguments launch;
    QCommandLineParser parser;
    // "-FixtureRoot" is one option, as the agent and the tests write it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    QCommandLineOption fixtureRoot(QStringLiteral("FixtureRoot"), QString(), QStringLiteral("path"));
    fixtureRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(fixtureRoot);
    QStringList texts;
    for (const auto& argument : arguments) texts << textOf(argument);
    // The parser takes the first entry for the program's name, so the list must not be empty.
    if (texts.isEmpty()) texts << QStringLiteral("Pardle");

    // Unlike process(), parse() neither prints nor exits, which leaves the message and the exit
    // status to the caller.
    if (!parser.parse(texts)) {
        launch.action = Action::wrong;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            launch.problem = support::trFormat("Core", "unknown option ''{0}''")(writtenAs(unknown.front(), arguments));
        } else {
            launch.problem = parser.errorText().toStdString();
            if (!launch.problem.empty()) launch.problem[0] = static_cast<char>(std::tolower(launch.problem[0]));
            if (!launch.problem.empty() && launch.problem.back() == '.') launch.problem.pop_back();
        }
        return launch;
    }
    // Help is asked first, so it wins over the version when both are given. Both return before any
    // folder is checked, so a wrong path beside them is no error.
    if (parser.isSet(help)) {
        launch.action = Action::help;
        return launch;
    }
    if (parser.isSet(version)) {
        launch.action = Action::version;
        return launch;
    }

    // The other arguments by their exact bytes: what is neither an option nor the fixture root's
    // value, and everything after "--".
    std::vector<std::string> exact;
    // Follows the parser's reading of the same arguments: "Pardle -FixtureRoot /x /data -- -odd"
    // leaves "/data" and "-odd". A lone "-" is no option either and is kept as a path.
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // The value stands in the next argument and is skipped with it; written as
            // "-FixtureRoot=/x" it is part of this one, and nothing more is skipped.
            if (argument.substr(argument.find_first_not_of('-')) == "FixtureRoot") ++i;
        } else {
            exact.push_back(argument);
        }
    }
    // Both sides are lowered before they are compared, so the case of a scheme doesn't matter.
    const std::string scheme = lowercaseASCII(appIdentifier);
    for (const auto& argument : exact) {
        if (hasScheme(argument)) {
            const std::string given = lowercaseASCII(argument.substr(0, argument.find("://")));
            if (given == "file") {
                const auto path = localPathOf(textOf(argument));
                if (!path) {
                    launch.action = Action::wrong;
                    launch.problem = support::trFormat(
                        "Core", "''{0}'' is not a folder on this computer")(support::repairedUTF8(argument));
                    return launch;
                }
                launch.folders.push_back(*path);
            } else if (given == scheme) {
                launch.addresses << textOf(argument);
            } else {
                launch.action = Action::wrong;
                launch.problem = support::trFormat("Core", "can't open ''{0}''")(support::repairedUTF8(argument));
                return launch;
            }
            continue;
        }
        std::filesystem::path path(argument);
        // Normalised by text alone, without following links: "." in "/home/u" becomes "/home/u/",
        // and "../v" becomes "/home/v". The slash that can remain at the end is dropped below,
        // except for "/" itself.
        if (path.is_relative()) path = std::filesystem::path(workingFolder) / path;
        launch.folders.push_back(path.lexically_normal().string());
    }
    for (auto& folder : launch.folders) {
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::error_code error;
        // With an error code the call gives false instead of throwing, so a missing path, a plain
        // file and a folder that can't be reached all end in the same message.
        if (!std::filesystem::is_directory(folder, error)) {
            launch.action = Action::wrong;
            launch.problem = support::trFormat("Core", "''{0}'' is not a folder")(support::repairedUTF8(folder));
            launch.folders.clear();
            launch.addresses.clear();
            return launch;
        }
    }
    return launch;
}

std::string LaunchArguments::helpText(const std::string& appIdentifier) {
    // {0} is the program's command, {1} the application's name, {2} the scheme of its addresses.
    return support::trFormat("Core",
                             "Usage: {0} [OPTION]... [FOLDER | ADDRESS]...\n"
                             "See what takes space on your disk, what each item is, and clean up into the Trash.\n"
                             "\n"
                             "With no argument {1} opens its last scan, or scans the system disk. With a FOLDER it\n"
                             "scans that folder. An ADDRESS opens one of its pages:\n"
                             "  {2}://what-changed     what changed since the last scan\n"
                             "  {2}://system-monitor   the processes and the load of this computer\n"
                             "If {1} is already running, its window comes forward and is handed the folders and\n"
                             "addresses.\n"
                             "\n"
                             "  -h, --help       show this help and exit\n"
                             "  -V, --version    show the version and exit\n"
                             "\n"
                             "Exit status: 0 when {1} ran (or the running copy took over), 1 when it couldn't start,\n"
                             "2 for a wrong command line.\n")("Pardle", support::applicationDisplayName(),
                                                              appIdentifier);
}

}  // namespace app
