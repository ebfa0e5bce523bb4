#include "app/core/CleanupWording.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

#include "app-evidence/LeftoverFolder.h"
#include "app-evidence/LinuxApps.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {
namespace {

// The current locale's number format and plural rules, made once per locale name.
struct LocaleRules {
    std::unique_ptr<icu::NumberFormat> format;
    std::unique_ptr<icu::PluralRules> plurals;
};

const LocaleRules& rulesForDefaultLocale() {
    static std::mutex mutex;
    static std::map<std::string, LocaleRules> made;
    const icu::Locale locale = icu::Locale::getDefault();
    std::lock_guard lock(mutex);
    auto [found, inserted] = made.try_emplace(locale.getName());
    if (inserted) {
        UErrorCode status = U_ZERO_ERROR;
        found->second.format.reset(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status)) found->second.format.reset();
        status = U_ZERO_ERROR;
        found->second.plurals.reset(icu::PluralRules::forLocale(locale, status));
        if (U_FAILURE(status)) found->second.plurals.reset();
    }
    return found->second;
}

bool isOne(std::int64_t count, const LocaleRules& rules) {
    if (!rules.plurals) return count == 1;
    return rules.plurals->select(static_cast<double>(count)) == icu::UnicodeString(u"one");
}

}  // namespace

std::string leftoverKindName(app_evidence::LeftoverKind kind) {
    using K = app_evidence::LeftoverKind;
    switch (kind) {
        case K::app:
            return support::trText("Core", "App");
        case K::caches:
            return support::trText("Core", "Cache");
        case K::logs:
            return support::trText("Core", "Logs");
        case K::crashReports:
            return support::trText("Core", "Crash Report");
        case K::preferences:
            return support::trText("Core", "Settings");
        case K::savedState:
            return support::trText("Core", "Saved Windows");
        case K::webData:
            return support::trText("Core", "Web Data");
        case K::scripts:
            return support::trText("Core", "Scripts");
        case K::launchAgent:
            return support::trText("Core", "Autostart entry");
        case K::launchDaemon:
            return support::trText("Core", "System service");
        case K::helperTool:
            return support::trText("Core", "Helper Tool");
        case K::plugIn:
            return support::trText("Core", "Plug-In");
        case K::appData:
            return support::trText("Core", "App Data");
        case K::container:
            return support::trText("Core", "Container");
        case K::groupContainer:
            return support::trText("Core", "Group Container");
        case K::other:
            return support::trText("Core", "Other File");
    }
    return support::trText("Core", "Other File");
}

std::string counted(std::int64_t count, std::string_view one, std::string_view other) {
    const LocaleRules& rules = rulesForDefaultLocale();
    std::string number;
    if (rules.format) {
        icu::UnicodeString text;
        rules.format->format(static_cast<int64_t>(count), text);
        text.toUTF8String(number);
    } else {
        number = std::to_string(count);
    }
    number += ' ';
    number += isOne(count, rules) ? one : other;
    return number;
}

std::string_view agreeing(std::int64_t count, std::string_view one, std::string_view other) {
    return isOne(count, rulesForDefaultLocale()) ? one : other;
}

std::string commandLine(const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    std::string line = support::lastPathComponent(argv.front());
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += ' ';
        line += argv[i];
    }
    return line;
}

std::string leftoverName(app_evidence::LeftoverKind kind, std::string_view logicalPath) {
    const auto inside = [&](std::string_view folder) {
        return logicalPath.size() > folder.size() && logicalPath.starts_with(folder) &&
               logicalPath[folder.size()] == '/';
    };
    if (inside("~/.config/systemd/user")) return support::trText("Core", "User service");
    if (inside("~/.local/share/applications")) return support::trText("Core", "Menu entry");
    return leftoverKindName(kind);
}

std::string leftoverTitle(std::string_view logicalPath) {
    const auto kind = app_evidence::LeftoverFolder::kindOfPath(logicalPath);
    if (kind == app_evidence::LeftoverKind::other &&
        (logicalPath.ends_with(".app") || app_evidence::isAppImageName(logicalPath.substr(logicalPath.rfind('/') + 1))))
        return support::trText("Core", "App");
    return leftoverName(kind, logicalPath);
}

std::string fill(std::string_view format, std::initializer_list<std::string_view> arguments) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@' && next != arguments.end()) {
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace app
