/*
 * Finds scan entries by name, and cleanup items by rule title, and returns the largest matches. A
 * query that lower-cases to pure ASCII is compared with names byte by byte; other queries, and
 * rule titles whatever the query, go through ICU collation at primary strength, which ignores case
 * and accents. Matches from both passes flow into one bounded candidate list that drops repeated
 * nodes, and names and folder paths are built just for the entries that survive. The locale's
 * collator is made once and shared, and each matcher clones it and carries its own search state,
 * so a matcher must not be used by two threads at once.
 */
#include "app/core/NameSearch.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {
namespace {

/// The current locale's collator, made once; every search works on its own clone. The C/POSIX
/// locale (no language chosen) collates upper-case ASCII apart from lower-case, so it reads as the
/// root locale.
const icu::RuleBasedCollator* localeCollator() {
    // The static initialiser runs once, at the first call, so a later change of ICU's default
    // locale has no effect on searches.
    static const std::unique_ptr<icu::RuleBasedCollator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty())
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) {
            // ICU calls do nothing when handed a failed status, so it is cleared before the root
            // locale is tried.
            status = U_ZERO_ERROR;
            made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        auto* rules = dynamic_cast<icu::RuleBasedCollator*>(made.get());
        if (!rules || U_FAILURE(status)) return std::unique_ptr<icu::RuleBasedCollator>{};
        // Ownership is given up after the cast has succeeded; on the early return above, `made`
        // still owns the collator and frees it.
        made.release();
        return std::unique_ptr<icu::RuleBasedCollator>(rules);
    }();
    return collator.get();
}

/// One pattern searched in many texts by the localized standard test.
class LocalizedMatcher {
public:
    // With an empty pattern, no collator or an ICU failure, `search_` stays null and `contains`
    // answers false for every text.
    explicit LocalizedMatcher(std::string_view pattern)
        : pattern_(
              icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())))) {
        const auto* base = localeCollator();
        if (!base || pattern_.isEmpty()) return;
        // The strength is changed below, so a clone is used to leave the shared collator as it is
        // for other matchers.
        collator_.reset(base->clone());
        if (!collator_) return;
        collator_->setStrength(icu::Collator::PRIMARY);
        UErrorCode status = U_ZERO_ERROR;
        // ICU refuses to open a search over an empty text, so a single space stands in until
        // `contains` sets the real one.
        search_ =
            std::make_unique<icu::StringSearch>(pattern_, icu::UnicodeString(u" "), collator_.get(), nullptr, status);
        if (U_FAILURE(status)) {
            search_.reset();
            return;
        }
        search_->getCollator()->setStrength(icu::Collator::PRIMARY);
        // ICU works out the pattern's collation elements ahead of time; the reset makes it do so
        // again for the strength just set.
        search_->reset();
    }

    bool contains(std::string_view text) {
        if (!search_ || text.empty()) return false;
        text_ = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        if (text_.isEmpty()) return false;
        UErrorCode status = U_ZERO_ERROR;
        search_->setText(text_, status);
        if (U_FAILURE(status)) return false;
        status = U_ZERO_ERROR;
        const int32_t at = search_->first(status);
        return U_SUCCESS(status) && at != USEARCH_DONE;
    }

private:
    icu::UnicodeString pattern_;
    // Kept as a member because the search refers to these characters after `setText`; each call of
    // `contains` overwrites them.
    icu::UnicodeString text_;
    // Declared before `search_`, which uses it without owning it, so that the search is destroyed
    // first.
    std::unique_ptr<icu::RuleBasedCollator> collator_;
    std::unique_ptr<icu::StringSearch> search_;
};

/// Whether the name bytes contain the needle (lower-case ASCII), upper-case ASCII letters of the
/// name folded.
inline bool containsFolded(std::string_view name, std::string_view needle) {
    const std::size_t n = needle.size();
    if (n > name.size()) return false;
    const auto fold = [](unsigned char c) -> unsigned char { return (c >= 0x41 && c <= 0x5A) ? c + 0x20 : c; };
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const auto* want = reinterpret_cast<const unsigned char*>(needle.data());
    const unsigned char first = want[0];
    // The last offset where the needle still fits: for "db" in "Cache.db" it is 8 - 2 = 6, where
    // the match is found. The length check above keeps this unsigned subtraction from wrapping.
    const std::size_t last = name.size() - n;
    for (std::size_t i = 0; i <= last; ++i) {
        if (fold(bytes[i]) != first) continue;
        std::size_t k = 1;
        while (k < n && fold(bytes[i + k]) == want[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

struct Candidate {
    std::uint32_t node;
    std::uint64_t size;
};

// Larger sizes come first and equal sizes go by lower node number, so the same document and query
// give the same order each time.
inline bool precedes(const Candidate& a, const Candidate& b) {
    return a.size != b.size ? a.size > b.size : a.node < b.node;
}

/// The bounded candidate list of one search.
class Candidates {
public:
    explicit Candidates(std::uint64_t limit) : limit_(limit) {}

    // Until the first cut the threshold is 0 and everything new is taken. A size equal to the
    // threshold is still accepted, because a lower node number can win the tie. `taken_` drops a
    // node that matched by both name and rule title.
    void offer(std::uint32_t node, std::uint64_t size) {
        if (list_.size() < limit_ || size >= threshold_) {
            if (!taken_.insert(node).second) return;
            list_.push_back({node, size});
        }
        // Sorting waits until the list holds twice the limit: with a limit of 500 it is sorted at
        // 1,000 entries and cut back to 500, rather than sorted at each match.
        if (list_.size() >= 2 * limit_) cut();
    }

    std::vector<Candidate> finish() {
        cut();
        return std::move(list_);
    }

private:
    void cut() {
        std::sort(list_.begin(), list_.end(), precedes);
        if (list_.size() > limit_) list_.resize(limit_);
        // The smallest size kept becomes the bar for later offers. It only rises, so a node cut
        // once has no way back and may stay in `taken_`.
        threshold_ = list_.empty() ? 0 : list_.back().size;
    }

    std::uint64_t limit_;
    std::uint64_t threshold_ = 0;
    std::vector<Candidate> list_;
    std::unordered_set<std::uint32_t> taken_;
};

}  // namespace

// Trims by whole code points over UTF-16: "  a b " gives start 2 and end 5, hence "a b". Text of
// whitespace alone gives an empty string.
std::string trimmedQuery(std::string_view text) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    int32_t start = 0;
    int32_t end = unicode.length();
    while (start < end) {
        const UChar32 c = unicode.char32At(start);
        if (!u_isUWhiteSpace(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        const int32_t before = unicode.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(unicode.char32At(before))) break;
        end = before;
    }
    // Untouched valid text is returned byte for byte; otherwise the result is converted back from
    // UTF-16, with malformed bytes turned into replacement characters.
    if (start == 0 && end == unicode.length() && support::isValidUTF8(text)) return std::string(text);
    std::string out;
    unicode.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

bool localizedContains(std::string_view text, std::string_view pattern) {
    LocalizedMatcher matcher(pattern);
    return matcher.contains(text);
}

namespace {

// Bytes of 0x80 and above fail whether `char` is signed (negative, below 0x20) or unsigned (above
// 0x7E). Empty text passes.
bool isPrintableASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

/// Whether the collator of the localized test orders printable ASCII by its letters alone, with no
/// tailored contractions or expansions (as Danish "aa" or Czech "ch" have): then, at primary
/// strength, one printable ASCII text contains another exactly when it does with letter case folded.
bool collatesASCIIPlainly() {
    static const bool plain = [] {
        const auto* collator = localeCollator();
        if (!collator) return false;
        UErrorCode status = U_ZERO_ERROR;
        // The actual locale is the one the rules were loaded from, which may be a parent of the
        // one requested. A language outside the list merely takes the slower collation route.
        const std::string_view language = collator->getLocale(ULOC_ACTUAL_LOCALE, status).getLanguage();
        if (U_FAILURE(status)) return false;
        for (const char* known : {"", "root", "en", "de", "fr", "it", "pt", "nl", "ru", "uk", "el", "ja", "zh", "ko"}) {
            if (language == known) return true;
        }
        return false;
    }();
    return plain;
}

}  // namespace

std::function<bool(std::string_view)> localizedMatcher(std::string_view pattern) {
    // Shared because `std::function` needs a copyable callable and the matcher holds unique
    // pointers; copies of the returned function therefore use the same search state.
    auto matcher = std::make_shared<LocalizedMatcher>(pattern);
    if (pattern.empty() || !isPrintableASCII(pattern) || !collatesASCIIPlainly()) {
        return [matcher](std::string_view text) { return matcher->contains(text); };
    }
    std::string needle = support::lowercased(pattern);
    return [matcher, needle = std::move(needle)](std::string_view text) {
        // The route is chosen for each text: "resume" is compared by bytes with "Resume.pdf" but
        // by collation with "Résumé", so the accent does not hide the match.
        return isPrintableASCII(text) ? containsFolded(text, needle) : matcher->contains(text);
    };
}

std::vector<SearchResult> ScanDocument::searchNames(std::string_view query, SizeMode mode, std::int64_t limit,
                                                    std::stop_token stop) const {
    if (limit < 1) return {};
    const std::string q = trimmedQuery(query);
    if (q.empty()) return {};
    const std::string needle = support::lowercased(q);
    const bool plain =
        std::all_of(needle.begin(), needle.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });

    const auto& table = scan.tree;
    LocalizedMatcher localized(q);
    Candidates candidates(static_cast<std::uint64_t>(limit));

    const std::size_t count = table.count();
    const auto& columns = table.columns();
    const std::uint32_t* nameOffsets = columns.nameOffsets.data();
    const std::uint16_t* nameLengths = columns.nameLengths.data();
    const char* names = reinterpret_cast<const char*>(columns.names.data());
    // The stop is looked at every 65,536 names; the localized test costs far more per name, so it
    // looks every 4,096, which keeps the time from a stop request to the return near a millisecond.
    const std::size_t checkMask = plain ? 0xFFFF : 0xFFF;
    // Entry 0 is not tested by name, though a cleanup item on it can still be offered below. A
    // stop returns an empty list, which looks the same as no matches unless the caller checks its
    // token.
    for (std::size_t j = 1; j < count; ++j) {
        if ((j & checkMask) == 0 && stop.stop_requested()) return {};
        const std::string_view name(names + nameOffsets[j], nameLengths[j]);
        const bool match = plain ? containsFolded(name, needle) : localized.contains(name);
        if (match) {
            const NodeID node{static_cast<std::uint32_t>(j)};
            candidates.offer(node.value, table.size(node, mode));
        }
    }

    for (const auto& item : analysis.items()) {
        if (item.node.value >= count) continue;
        // The title is matched in its translated form, and by collation even when the query is
        // plain ASCII.
        if (localized.contains(support::translated("Rules", item.rule->title)))
            candidates.offer(item.node.value, table.size(item.node, mode));
    }

    const auto& context = matcher.context();
    std::vector<SearchResult> results;
    const auto kept = candidates.finish();
    results.reserve(kept.size());
    for (const auto& entry : kept) {
        const NodeID node{entry.node};
        const NodeID folder = table.parent(node).value_or(NodeID::root);
        // `revision` is not set here and stays 0.
        results.push_back(SearchResult{node, table.name(node), context.abbreviate(table.path(folder)), entry.size});
    }
    return results;
}

std::vector<SearchResult> searchForModel(const ScanDocument& document, const std::string& query, SizeMode mode,
                                         std::stop_token stop) {
    return document.searchNames(query, mode, searchResultLimit, std::move(stop));
}

}  // namespace app
