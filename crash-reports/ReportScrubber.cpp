#include "crash-reports/ReportScrubber.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "support/Unicode.h"

namespace crash_reports {

namespace {

using icu::RegexMatcher;
using icu::RegexPattern;
using icu::UnicodeString;

std::unique_ptr<RegexPattern> compile(const char16_t* source, uint32_t flags = 0) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<RegexPattern> pattern(RegexPattern::compile(UnicodeString(source), flags, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return pattern;
}

// The fixed patterns are constants and always compile; a function-local static is initialised
// once and thread-safely. The runs before ":" and "/" are possessive: a shorter run would be
// followed by a character of the run, never by ":" or "/", so the matches are the same without
// the backtracking.
const RegexPattern& pathStartPattern() {
    static const auto pattern = compile(u"(?<![\\p{L}\\p{N}_.\\-<>~/])(?:[A-Za-z][A-Za-z0-9+.\\-]*+:/+|~/|/)");
    return *pattern;
}
const RegexPattern& relativePathStartPattern() {
    static const auto pattern = compile(u"(?<![\\p{L}\\p{N}_.\\-<>~/])[\\p{N}_.\\-]*+\\p{L}[\\p{L}\\p{N}_.\\-]*+/");
    return *pattern;
}
const RegexPattern& quotedNamePattern() {
    static const auto pattern = compile(
        u"\u201C[^\u201D\\n]*\u201D|\u2018[^\u2019\\n]*\u2019|\"[^\"\\n]*\\.[a-z][a-z0-9]{0,7}\"|'[^'\\n]*\\.[a-z][a-"
        u"z0-9]{0,7}'");
    return *pattern;
}
const RegexPattern& fileNamePattern() {
    static const auto pattern = compile(
        u"(?<![\\p{L}\\p{N}_.\\-<>/])[\\p{L}\\p{N}_\\-][\\p{L}\\p{N}_.\\-]*\\.[a-z][a-z0-9]{0,7}(?![\\p{L}\\p{N}_(.])");
    return *pattern;
}

// The system's own libraries, the Mac's and this system's: their paths name no user's file.
constexpr std::array<const char16_t*, 13> kSystemPrefixes = {
    u"/System/Library/",
    u"/System/iOSSupport/",
    u"/System/Cryptexes/",
    u"/System/Volumes/Preboot/Cryptexes/",
    u"/usr/lib/",
    u"/usr/libexec/",
    u"/Library/Apple/",
    u"/private/preboot/Cryptexes/",
    u"/lib/",
    u"/lib64/",
    u"/lib32/",
    u"/usr/lib64/",
    u"/usr/lib32/",
};

bool endsPath(char16_t c) {
    switch (c) {
        case u'"':
        case u'\'':
        case u'`':
        case u'\u201C':
        case u'\u201D':
        case u'\u2018':
        case u'\u2019':
        case u'<':
        case u'>':
        case u'(':
        case u')':
        case u',':
        case u';':
            return true;
        default:
            return u_isUWhiteSpace(c) != 0;
    }
}

/// The start of the first match of the pattern in the text, looking neither behind nor beyond it.
std::optional<int32_t> firstMatch(const RegexPattern& pattern, const UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    int32_t start = matcher->start(status);
    if (U_FAILURE(status)) return std::nullopt;
    return start;
}

/// The text cut at the first relative path start with "<path>" after it, or the text unchanged.
UnicodeString cutAtRelativePath(const UnicodeString& text, bool& cut) {
    cut = false;
    if (text.indexOf(u'/') < 0) return text;  // every match ends with "/"
    if (auto start = firstMatch(relativePathStartPattern(), text)) {
        cut = true;
        UnicodeString result(text, 0, *start);
        result += u"<path>";
        return result;
    }
    return text;
}

UnicodeString scrubPathsOfLine(const UnicodeString& line) {
    static const UnicodeString kPathToken(u"<path>");
    UnicodeString result;
    int32_t position = 0;
    const int32_t length = line.length();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<RegexMatcher> matcher(pathStartPattern().matcher(line, status));
    if (U_FAILURE(status)) return line;
    while (position < length) {
        if (line.indexOf(u'/', position) < 0) break;  // every path start holds a "/"
        // Default region bounds are opaque: the look-behind does not see before the position.
        matcher->region(position, length, status);
        if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) break;
        const int32_t start = matcher->start(status);
        bool cut = false;
        result += cutAtRelativePath(UnicodeString(line, position, start - position), cut);
        if (result.endsWith(kPathToken)) return result;
        int32_t end = start;
        while (end < length && !endsPath(line.charAt(end))) ++end;
        const UnicodeString path(line, start, end - start);
        const bool systemPath =
            std::any_of(kSystemPrefixes.begin(), kSystemPrefixes.end(),
                        [&](const char16_t* prefix) { return path.startsWith(UnicodeString(prefix)); });
        if (systemPath && path.indexOf(u"/../") < 0 && path.indexOf(u"/./") < 0) {
            result += path;
            position = end;
            continue;
        }
        result += kPathToken;
        return result;
    }
    bool cut = false;
    result += cutAtRelativePath(UnicodeString(line, position, length - position), cut);
    return result;
}

UnicodeString scrubPaths(const UnicodeString& text) {
    // Lines split at line feeds; a carriage return and a line feed are one character and do not
    // split.
    UnicodeString result;
    int32_t lineStart = 0;
    const int32_t length = text.length();
    for (int32_t i = 0; i <= length; ++i) {
        const bool atBreak = i == length || (text.charAt(i) == u'\n' && !(i > 0 && text.charAt(i - 1) == u'\r'));
        if (!atBreak) continue;
        if (lineStart > 0) result += u'\n';
        result += scrubPathsOfLine(UnicodeString(text, lineStart, i - lineStart));
        lineStart = i + 1;
    }
    return result;
}

UnicodeString escapedLiteral(const UnicodeString& name) {
    UnicodeString escaped;
    for (int32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.charAt(i);
        const bool plain =
            c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' ';
        if (!plain) escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

/// Whether a dot followed by a lower-case ASCII letter occurs: every file name holds one.
bool mayHoldExtension(const UnicodeString& text) {
    for (int32_t i = text.indexOf(u'.'); i >= 0 && i + 1 < text.length(); i = text.indexOf(u'.', i + 1)) {
        const char16_t next = text.charAt(i + 1);
        if (next >= u'a' && next <= u'z') return true;
    }
    return false;
}

/// A character of a file-name run: a letter, a digit, "_", "." or "-".
bool inNameRun(UChar32 c) {
    return c == u'_' || c == u'.' || c == u'-' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

/// Every match of the file-name pattern replaced by "<name>". A match holds only characters of a
/// run and is not preceded by one, so it can only begin where a run begins, and a run holds at most
/// one; the pattern is tried there alone (with the text around it visible to its look-arounds),
/// and only on runs that hold a dot before a lower-case letter.
UnicodeString replaceFileNames(const UnicodeString& text) {
    if (!mayHoldExtension(text)) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<RegexMatcher> matcher(fileNamePattern().matcher(text, status));
    if (U_FAILURE(status)) return text;
    UnicodeString result;
    int32_t copied = 0;
    const int32_t length = text.length();
    int32_t i = 0;
    while (i < length) {
        if (!inNameRun(text.char32At(i))) {
            i = text.moveIndex32(i, 1);
            continue;
        }
        const int32_t runStart = i;
        bool holdsExtension = false;
        while (i < length) {
            const UChar32 c = text.char32At(i);
            if (!inNameRun(c)) break;
            if (c == u'.' && i + 1 < length && text.charAt(i + 1) >= u'a' && text.charAt(i + 1) <= u'z')
                holdsExtension = true;
            i = text.moveIndex32(i, 1);
        }
        if (!holdsExtension) continue;
        matcher->region(runStart, i, status);
        matcher->useTransparentBounds(true);
        matcher->useAnchoringBounds(false);
        if (U_FAILURE(status)) return text;
        if (!matcher->lookingAt(status) || U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            continue;
        }
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) return text;
        result.append(text, copied, runStart - copied);
        result.append(u"<name>");
        copied = end;
    }
    result.append(text, copied, length - copied);
    return result;
}

std::vector<std::string> withoutShortNames(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& name) { return support::graphemeCount(name) < 3; });
    return names;
}

}  // namespace

struct ReportScrubber::NamePatterns {
    std::vector<std::unique_ptr<RegexPattern>> patterns;

    explicit NamePatterns(const std::vector<std::string>& names) {
        std::vector<std::pair<std::size_t, const std::string*>> byLength;
        for (const auto& name : names) byLength.emplace_back(support::graphemeCount(name), &name);
        std::stable_sort(byLength.begin(), byLength.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [count, name] : byLength) {
            UnicodeString source(u"(?<![\\p{L}\\p{N}_])");
            source += escapedLiteral(UnicodeString::fromUTF8(support::repairedUTF8(*name)));
            source += u"(?![\\p{L}\\p{N}_])";
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError{};
            std::unique_ptr<RegexPattern> pattern(
                RegexPattern::compile(source, UREGEX_CASE_INSENSITIVE, parseError, status));
            if (U_SUCCESS(status)) patterns.push_back(std::move(pattern));  // else: name left in text
        }
    }

    void replaceAll(UnicodeString& text, const UnicodeString& token) const {
        for (const auto& pattern : patterns) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<RegexMatcher> matcher(pattern->matcher(text, status));
            if (U_FAILURE(status)) continue;
            UnicodeString replaced = matcher->replaceAll(token, status);
            if (U_SUCCESS(status)) text = replaced;
        }
    }
};

ReportScrubber::ReportScrubber(std::string appPath, std::vector<std::string> userNames,
                               std::vector<std::string> hostNames)
    : appPath_(std::move(appPath)),
      userNames_(withoutShortNames(std::move(userNames))),
      hostNames_(withoutShortNames(std::move(hostNames))),
      hostPatterns_(std::make_shared<const NamePatterns>(hostNames_)),
      userPatterns_(std::make_shared<const NamePatterns>(userNames_)) {}

std::string ReportScrubber::scrub(std::string_view input) const {
    UnicodeString text = UnicodeString::fromUTF8(support::repairedUTF8(input));
    if (!appPath_.empty() && appPath_ != "/") {
        text.findAndReplace(UnicodeString::fromUTF8(support::repairedUTF8(appPath_)), u"<app>");
    }
    text = scrubPaths(text);
    hostPatterns_->replaceAll(text, u"<host>");
    userPatterns_->replaceAll(text, u"<user>");

    UErrorCode status = U_ZERO_ERROR;
    const bool mayHoldQuotes = text.indexOf(u'"') >= 0 || text.indexOf(u'\'') >= 0 || text.indexOf(u'\u201C') >= 0 ||
                               text.indexOf(u'\u2018') >= 0;
    if (mayHoldQuotes) {
        std::unique_ptr<RegexMatcher> matcher(quotedNamePattern().matcher(text, status));
        if (U_SUCCESS(status)) {
            UnicodeString result;
            int32_t last = 0;
            while (matcher->find(status) && U_SUCCESS(status)) {
                const int32_t start = matcher->start(status);
                const int32_t end = matcher->end(status);
                result.append(text, last, start - last);
                const UChar32 open = text.char32At(start);
                const UChar32 close = text.char32At(text.moveIndex32(end, -1));
                result.append(open).append(u"<name>").append(close);
                last = end;
            }
            result.append(text, last, text.length() - last);
            text = result;
        }
    }
    text = replaceFileNames(text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<std::string> ReportScrubber::scrub(const std::optional<std::string>& text) const {
    if (!text) return std::nullopt;
    return scrub(std::string_view(*text));
}

nlohmann::json ReportScrubber::scrubValue(const nlohmann::json& value) const {
    if (value.is_string()) return scrub(value.get_ref<const std::string&>());
    if (value.is_object()) {
        nlohmann::json result = nlohmann::json::object();
        for (const auto& [key, element] : value.items()) result[key] = scrubValue(element);
        return result;
    }
    if (value.is_array()) {
        nlohmann::json result = nlohmann::json::array();
        for (const auto& element : value) result.push_back(scrubValue(element));
        return result;
    }
    return value;
}

}  // namespace crash_reports
