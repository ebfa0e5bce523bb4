#pragma once
// The one translation layer of every program. A text a person reads is written where it is used
// as its English literal with a context (the area of the program it belongs to):
//
//     trText("Cleanup", "Moved to the Trash")
//     trFormat("Cleanup", "Put back {0, plural, one {# item} other {# items}} of {1}.")(restored, total)
//
// The English literal is the key of the catalog (`translations/pardle_en.ts`, which `lupdate`
// keeps current from these calls), and the text shown when no catalog is installed: the core
// libraries and the tests read English, the windowed programs install the catalog of the user's
// language at launch. Qt code may use `tr()` and `QCoreApplication::translate` instead: they read
// the same catalog.
//
// Patterns are ICU MessageFormat: arguments by number (`{0}`), plural forms (`{0, plural, one {…}
// other {…}}`, where `#` is the count in the locale's digits) and choices (`{0, select, …}`), so
// a translator gives each plural form of their language and no text is pasted from fragments. An
// apostrophe is literal except before `{`, `}` or `#`, where it quotes: write `''` there.
//
// Log lines, stored keys and keyboard key names are not texts a person reads here: leave them
// outside this layer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

/// Marks an entry of a constant table of texts for the catalog; the entry is translated where it is
/// shown, with `translated(context, entry)`.
#define PARDLE_TR_NOOP(context, english) english

namespace support {

/// What a program installs to read its catalog: the translation of the English text in the
/// context, or nothing when the catalog has none.
using TranslationLookup = std::function<std::optional<std::string>(const char* context, const char* english)>;

/// Installs the lookup every later `trText`, `trFormat` and `translated` use, from any thread; an
/// empty function removes it (English again). Called at launch, before any text is made.
void installTranslations(TranslationLookup lookup);

/// Whether a lookup is installed.
bool translationsInstalled();

/// Sets the locale that numbers, dates, relative dates and the plural forms of every text are
/// written in (ICU's default locale, which every formatter of the programs reads): the locale of
/// the catalog the texts come from, so that a sentence and its figures read in one language.
/// Called at launch with the catalog, before any text is made; "en" when there is no catalog.
void setTextLocale(const std::string& name);
/// The name of the locale texts are written in ("en_US", "de_AT").
std::string textLocale();

/// The locale the texts of a catalog are written in, numbers and dates included: the environment's
/// own locale (LC_ALL, else LC_MESSAGES, else LANG, without its encoding and modifier) when it
/// speaks the catalog's language ("de_AT" for a catalog written for "de" under LANG=de_AT), else the
/// catalog's own ("fr" for a French catalog under LANG=de_DE). Without a catalog the texts are
/// English, and so are their figures: the environment's English locale ("en_GB"), else "en".
/// `catalogLocale` is what the catalog is written for ("de", "de_AT"), none without one;
/// `variable` reads one environment variable (empty when unset). Every program decides by it: the
/// windowed ones with the catalog they load, the command-line ones, which read English, without.
std::string textLocaleFor(const std::optional<std::string>& catalogLocale,
                          const std::function<std::string(const char* name)>& variable);

/// A number that changes whenever a lookup is installed or removed: a text kept for speed (made
/// once per thread, say) is made again when it changes.
std::uint64_t translationsGeneration();

/// The application's name as people read it ("Pardle" unless the program sets another at launch),
/// inserted as an argument into the texts that name it: trFormat("Shell", "Quit {0}")(applicationDisplayName()).
std::string applicationDisplayName();
void setApplicationDisplayName(std::string name);

/// The text for the English literal in the user's language, or the literal itself.
std::string trText(const char* context, const char* english);

/// As `trText`, for a text that is data rather than a literal of the code (a title from the rules
/// catalog, whose texts are extracted into the catalog apart).
std::string translated(std::string_view context, std::string_view english);

/// A text kept by its context and English literal, for a text that is both shown and logged: the
/// log reads `english`, a person `shown()`. Made with `textKey`, which the catalog reads as it reads
/// `trText`.
struct TextKey {
    const char* context;
    const char* english;
    std::string shown() const { return translated(context, english); }
};
constexpr TextKey textKey(const char* context, const char* english) {
    return TextKey{context, english};
}

/// One argument of a message: a count or a number, or a text inserted as it is.
using MessageArgument = std::variant<std::int64_t, double, std::string>;

/// A message pattern in the user's language, filled in by calling it with its arguments.
class Message {
public:
    explicit Message(std::string pattern, const char* english) : pattern_(std::move(pattern)), english_(english) {}

    template <typename... Arguments>
    std::string operator()(const Arguments&... arguments) const {
        std::vector<MessageArgument> values;
        values.reserve(sizeof...(arguments));
        (values.push_back(argument(arguments)), ...);
        return format(values);
    }

    /// The pattern filled in with the arguments in order. A translated pattern that does not read
    /// falls back to the English one; a pattern that cannot be read at all is returned as it is.
    std::string format(const std::vector<MessageArgument>& arguments) const;

private:
    template <typename T>
    static MessageArgument argument(const T& value) {
        if constexpr (std::is_same_v<T, bool>)
            return static_cast<std::int64_t>(value);
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return static_cast<std::int64_t>(value);
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(value);
        else
            return std::string(std::string_view(value));
    }

    std::string pattern_;
    const char* english_;
};

/// The pattern for the English literal in the user's language, ready to fill in.
Message trFormat(const char* context, const char* english);

}  // namespace support
