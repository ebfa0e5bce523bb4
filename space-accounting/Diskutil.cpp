/*
 * Runs the disk tool to completion and folds two kinds of trouble into one Error. A launcher error
 * is passed on as it is, while a tool that ran without succeeding becomes a Failure carrying its
 * arguments and how it ended.
 */
#include "space-accounting/Diskutil.h"

namespace space_accounting::Diskutil {

std::string Failure::description() const {
    std::string text = "diskutil";
    for (const auto& argument : arguments) {
        text += ' ';
        text += argument;
    }
    text += " failed (";
    text += status;
    text += ')';
    return text;
}

std::string describe(const Error& error) {
    return std::visit([](const auto& e) { return e.description(); }, error);
}

support::Result<std::string, Error> run(const std::vector<std::string>& arguments, std::string_view executable) {
    platform::ProcessRequest request;
    request.executable = std::string(executable);
    request.arguments = arguments;
    // Too much output is made a failure, because a property list cut short would be useless to the
    // parsers.
    request.standardOutput = platform::OutputTarget::captured(outputLimit, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::discarded();
    auto result = platform::ProcessLauncher::run(request);
    if (!result) return support::unexpected(Error{std::move(result).error()});
    if (!result->termination.succeeded()) {
        return support::unexpected(Error{Failure{arguments, result->termination.description()}});
    }
    return std::move(result->standardOutput);
}

}  // namespace space_accounting::Diskutil
