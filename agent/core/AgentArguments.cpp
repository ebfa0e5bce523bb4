/*
 * Splits and checks command-line text without printing or exiting, so the caller decides what
 * follows. LaunchMode::of works by position alone and passes the remaining arguments on
 * uninterpreted. AgentCommandLine::read gives the whole list to Qt's parser and turns the first
 * problem into one line of text. parseSignedDecimal stands apart from both: the measurement child
 * uses it to read back the numbers its parent wrote. None of them keeps state between calls.
 */
#include "agent/core/AgentArguments.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cctype>
#include <charconv>

#include "support/Translation.h"
#include "support/Unicode.h"

namespace agent {

// `next` is the index of the first argument not yet consumed. For {program, "--leftovers",
// "org.example.app", "-FixtureRoot", "/t"} the subject is "org.example.app", `next` ends at 3 and
// the options are "-FixtureRoot" and "/t". In agent mode it stays 1, and an empty list gives agent
// mode without options.
LaunchMode LaunchMode::of(const std::vector<std::string>& arguments) {
    LaunchMode launch;
    std::size_t next = 1;
    if (arguments.size() > 1 && arguments[1] == "--measure") {
        launch.mode = Mode::measure;
        next = 2;
    } else if (arguments.size() > 1 && arguments[1] == "--leftovers") {
        launch.mode = Mode::leftovers;
        next = 2;
        if (arguments.size() > 2) {
            launch.subject = arguments[2];
            next = 3;
        }
    }
    for (std::size_t i = next; i < arguments.size(); ++i) launch.options.push_back(arguments[i]);
    return launch;
}

AgentCommandLine AgentCommandLine::read(const std::vector<std::string>& arguments) {
    AgentCommandLine line;
    QCommandLineParser parser;
    // "-FixtureRoot" is one option, as the application writes it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    const QCommandLineOption fixtureRoot(QStringLiteral("FixtureRoot"), QString(), QStringLiteral("path"));
    parser.addOptions({help, version, fixtureRoot});
    QStringList texts;
    for (const auto& argument : arguments) texts << QString::fromStdString(support::repairedUTF8(argument));
    // Qt takes the first text as the program's name and refuses a list without one.
    if (texts.isEmpty()) texts << QStringLiteral("PardleAgent");
    if (!parser.parse(texts)) {
        line.action = Action::wrong;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const std::string name = unknown.front().toStdString();
            std::string written = (name.size() == 1 ? "-" : "--") + name;
            // Qt reports an unknown option without its dashes and value, so the argument is looked
            // up again to quote it as typed. For "-Foo=1", `start` is 1 and the substring of
            // length 4 - 1 = 3 is "Foo", so "-Foo=1" is shown. Without "=", the length is huge and
            // substr stops at the end. If nothing matches, the name rebuilt with dashes is used.
            for (std::size_t i = 1; i < arguments.size(); ++i) {
                const auto& argument = arguments[i];
                const auto start = argument.find_first_not_of('-');
                if (start == 0 || start == std::string::npos) continue;
                if (argument.substr(start, argument.find('=') - start) == name) {
                    written = support::repairedUTF8(argument);
                    break;
                }
            }
            line.problem = support::trFormat("Agent", "unknown option ''{0}''")(written);
        } else {
            // Qt's sentence is cut to the style of the other problems: "Missing value after
            // '-FixtureRoot'." loses its capital and its full stop.
            line.problem = parser.errorText().toStdString();
            if (!line.problem.empty()) line.problem[0] = static_cast<char>(std::tolower(line.problem[0]));
            if (!line.problem.empty() && line.problem.back() == '.') line.problem.pop_back();
        }
        return line;
    }
    // Help wins over version, and both win over a stray argument, so "--help extra" still asks for
    // the help.
    if (parser.isSet(help)) {
        line.action = Action::help;
    } else if (parser.isSet(version)) {
        line.action = Action::version;
    } else if (!parser.positionalArguments().isEmpty()) {
        line.action = Action::wrong;
        line.problem = support::trFormat(
            "Agent", "unexpected argument ''{0}''")(parser.positionalArguments().front().toStdString());
    }
    return line;
}

std::string AgentCommandLine::helpText() {
    return support::trFormat("Agent",
                             "Usage: {1} [OPTION]...\n"
                             "The panel item of {0}: shows the free space of the system disk (and, if you like, the\n"
                             "processor and memory load) in the panel, keeps the daily history of how space is used,\n"
                             "warns when space runs low or grows fast, and notices applications that were removed and\n"
                             "left files behind. It starts with your session once {0}'s settings turn it on, and only\n"
                             "one copy runs per session.\n"
                             "\n"
                             "  -h, --help       show this help and exit\n"
                             "  -V, --version    show the version and exit\n")(support::applicationDisplayName(),
                                                                               "PardleAgent");
}

std::optional<std::int64_t> parseSignedDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign ends here, and a second sign, as in "+-5", fails the digit check below.
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parsed with its sign so that the most negative value is in range.
    std::string signedText = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // Only the range can still fail, since the characters were checked: 9223372036854775808 gives
    // none, while the same digits after "-" are accepted.
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

}  // namespace agent
