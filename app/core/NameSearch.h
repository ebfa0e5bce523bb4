#pragma once
// The name search of a scan document: items whose name contains the query, and cleanup items
// whose rule title contains it, the largest first. Reads only the immutable document, so it runs
// on any thread.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"

namespace app {

/// Whether the text contains the pattern by the localized standard test: case- and
/// accent-insensitive under the current locale (collation at primary strength). An empty pattern
/// or text contains nothing.
bool localizedContains(std::string_view text, std::string_view pattern);

/// The same test for one pattern made once and applied to many texts: matcher(text) answers
/// localizedContains(text, pattern). A matcher is used on one thread at a time.
std::function<bool(std::string_view)> localizedMatcher(std::string_view pattern);

/// The text without whitespace and line breaks at either end.
std::string trimmedQuery(std::string_view text);

/// The model's search seam: `ScanDocument::searchNames` with the limit the results table shows.
std::vector<SearchResult> searchForModel(const ScanDocument& document, const std::string& query, SizeMode mode,
                                         std::stop_token stop);

/// The number of results the model asks for.
inline constexpr std::int64_t searchResultLimit = 500;

}  // namespace app
