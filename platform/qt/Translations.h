#pragma once
// The catalog of the user's language for a program's texts: the compiled catalog
// "pardle_<language>.qm" of the first language the environment names (LANGUAGE's list, then
// LC_ALL, LC_MESSAGES, LANG; "de_AT.UTF-8@euro" tries "de_AT", then "de"), looked for in each of the
// given folders in turn. English needs none: its texts are the literals themselves. Once loaded,
// the catalog serves the program's `tr()` texts and the texts of support/Translation.h.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

/// The languages the environment asks for, most wanted first, each as "ll_CC" and then "ll";
/// none for the C and POSIX locales. `variable` reads one environment variable (empty when unset).
QStringList wantedLanguages(const std::function<QString(const char* name)>& variable);

/// The catalog for the first wanted language found in the folders, or none.
std::optional<std::filesystem::path> catalogFor(const QStringList& languages,
                                                const std::vector<std::filesystem::path>& folders);

/// The locale the texts of a catalog are written in, numbers and dates included: the
/// environment's own locale when it speaks the catalog's language ("de_AT" for "pardle_de.qm"
/// under LANG=de_AT), else the catalog's language (LANGUAGE=fr under LANG=de_DE reads French
/// throughout). Without a catalog the texts are English, and so are their figures: the
/// environment's English locale ("en_GB"), else "en", whatever the environment's other language.
/// `catalog` is the loaded file, none without one; `variable` as for `wantedLanguages`. The rule
/// is support::textLocaleFor's, which the programs without a catalog follow too.
QString textLocaleFor(const std::optional<std::filesystem::path>& catalog,
                      const std::function<QString(const char* name)>& variable);

/// Loads the catalog of the environment's language from the folders and installs it: at once for
/// the texts of support/Translation.h (usable before the application object exists, for --help),
/// and for `tr()` when the application object is made (or at once if it exists). Numbers, dates
/// and plural forms are then written in the catalog's locale (`textLocaleFor`), for ICU's
/// formatters and for QLocale's. Returns the file loaded, or none (English). Called once, on the
/// main thread.
std::optional<std::filesystem::path> loadTranslations(const std::vector<std::filesystem::path>& folders);

/// Installs the catalog `loadTranslations` loaded into the application object, which must now
/// exist; nothing without a catalog. An application object made after the catalog was loaded
/// calls it itself.
void installTranslationsIntoApplication();

}  // namespace platform
