/*
 * Turns English literals into the reader's language and fills in ICU message patterns. Texts go
 * through lookUp, which asks the installed lookup and remembers the answer; trFormat wraps that
 * answer with its English literal in a Message, whose format parses and fills it through parsed
 * and filled. The catalog is shared by all threads under a reader-writer lock, while parsed
 * patterns are kept per thread. Installing a lookup empties the remembered texts and raises the
 * generation, so texts kept elsewhere can be made again.
 */
#include "support/Translation.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace support {

namespace {

struct Catalog {
    std::shared_mutex lock;
    // Shared, so a call that took a copy can finish with it after another thread installs a new
    // one.
    std::shared_ptr<const TranslationLookup> lookup;
    // Whether `lookup` is set, read without the lock: without a catalog a text is its literal at
    // the cost of a copy, on the paths that make a text per row.
    std::atomic<bool> installed{false};
    // Each text is looked up once: the key is the context, a separator and the English text.
    std::unordered_map<std::string, std::string> seen;
};

std::atomic<std::uint64_t> generation{0};

Catalog& catalog() {
    static Catalog* shared = new Catalog;  // never destroyed: texts may be made while the program ends
    return *shared;
}

std::string lookUp(std::string_view context, std::string_view english) {
    Catalog& shared = catalog();
    if (!shared.installed.load(std::memory_order_acquire)) return std::string(english);
    std::string key;
    key.reserve(context.size() + 1 + english.size());
    // The separator keeps the pairs apart: without it, context "ab" with "c" and context "a" with
    // "bc" would share one key.
    key.append(context).push_back('\x04');
    key.append(english);
    std::shared_ptr<const TranslationLookup> lookup;
    {
        std::shared_lock reading(shared.lock);
        // Checked again under the lock: the lookup may have been removed since the flag was read.
        if (!shared.lookup) return std::string(english);
        if (auto found = shared.seen.find(key); found != shared.seen.end()) return found->second;
        lookup = shared.lookup;
    }
    const std::string contextText(context);
    const std::string englishText(english);
    // Runs with no lock held, so a slow lookup does not hold up other threads and one that itself
    // asks for a text does not deadlock. It can thus run on several threads at once, and must
    // allow that.
    std::string text = (*lookup)(contextText.c_str(), englishText.c_str()).value_or(englishText);
    std::unique_lock writing(shared.lock);
    // Another lookup may have been installed meanwhile; its emptied map must not receive a text
    // from the old one.
    if (shared.lookup == lookup) shared.seen.emplace(std::move(key), text);
    return text;
}

// The patterns read on this thread, for the locale they were read in.
const icu::MessageFormat* parsed(const std::string& pattern) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::MessageFormat>> formats;
    thread_local std::string localeName;
    const icu::Locale& locale = icu::Locale::getDefault();
    if (localeName != locale.getName()) {
        formats.clear();
        localeName = locale.getName();
    }
    if (auto found = formats.find(pattern); found != formats.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::MessageFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status)) format.reset();
    // A pattern that does not parse is kept as null, so it is not parsed again on each use. The
    // pointer lasts until this thread next sees a changed locale.
    return formats.emplace(pattern, std::move(format)).first->second.get();
}

std::optional<std::string> filled(const std::string& pattern, const std::vector<MessageArgument>& arguments) {
    const icu::MessageFormat* format = parsed(pattern);
    if (!format) return std::nullopt;
    std::vector<icu::Formattable> values;
    values.reserve(arguments.size());
    for (const auto& argument : arguments) {
        if (const auto* count = std::get_if<std::int64_t>(&argument))
            values.emplace_back(static_cast<int64_t>(*count));
        else if (const auto* number = std::get_if<double>(&argument))
            values.emplace_back(*number);
        else
            values.emplace_back(icu::UnicodeString::fromUTF8(std::get<std::string>(argument)));
    }
    icu::UnicodeString text;
    icu::FieldPosition ignored;
    UErrorCode status = U_ZERO_ERROR;
    format->format(values.data(), static_cast<int32_t>(values.size()), text, ignored, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

namespace {
std::mutex nameLock;
std::string& displayName() {
    static std::string* name = new std::string("Pardle");
    return *name;
}
}  // namespace

std::string applicationDisplayName() {
    std::lock_guard locked(nameLock);
    return displayName();
}

void setApplicationDisplayName(std::string name) {
    std::lock_guard locked(nameLock);
    displayName() = std::move(name);
}

void installTranslations(TranslationLookup lookup) {
    Catalog& shared = catalog();
    std::unique_lock writing(shared.lock);
    shared.lookup = lookup ? std::make_shared<const TranslationLookup>(std::move(lookup)) : nullptr;
    shared.seen.clear();
    shared.installed.store(shared.lookup != nullptr, std::memory_order_release);
    // Raised last, so a thread that sees the new number finds the new lookup too, once this lock
    // is free.
    ++generation;
}

std::uint64_t translationsGeneration() {
    return generation.load();
}

bool translationsInstalled() {
    return catalog().installed.load(std::memory_order_acquire);
}

void setTextLocale(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name.c_str()), status);
}

std::string textLocale() {
    return icu::Locale::getDefault().getName();
}

std::string textLocaleFor(const std::optional<std::string>& catalogLocale,
                          const std::function<std::string(const char* name)>& variable) {
    std::string locale = variable("LC_ALL");
    if (locale.empty()) locale = variable("LC_MESSAGES");
    if (locale.empty()) locale = variable("LANG");
    // "de_AT.UTF-8@euro" becomes "de_AT"; a name with neither mark stays whole.
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::string language = locale.substr(0, locale.find('_'));
    // "en_GB" is kept, while "de_DE", "C" and an empty name give "en".
    if (!catalogLocale) return language == "en" ? locale : "en";
    const std::string& written = *catalogLocale;
    const std::string writtenLanguage = written.substr(0, written.find('_'));
    // A catalog for "de" takes "de_AT" from the environment; one for "de_AT" under "de_DE" keeps
    // its own, since the region differs.
    if (language == writtenLanguage && (written == writtenLanguage || written == locale)) return locale;
    return written;
}

std::string trText(const char* context, const char* english) {
    return lookUp(context, english);
}

std::string translated(std::string_view context, std::string_view english) {
    return lookUp(context, english);
}

Message trFormat(const char* context, const char* english) {
    return Message(lookUp(context, english), english);
}

std::string Message::format(const std::vector<MessageArgument>& arguments) const {
    if (auto text = filled(pattern_, arguments)) return *std::move(text);
    if (pattern_ != english_)
        if (auto text = filled(english_, arguments)) return *std::move(text);
    return pattern_;
}

}  // namespace support
