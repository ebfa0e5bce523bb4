/*
 * Removes from an answer text the sentences that advise on deleting things and the identifiers
 * that the item's facts do not contain. All text first passes through clean, which splits it into
 * sentences and drops those that match an advice pattern. The filter for whole answers then drops
 * each sentence with an unknown identifier, while the one for owners cuts out just the identifier.
 * Patterns are compiled once for the process, and each thread works with its own matchers and
 * sentence iterator. The known identifiers come from the facts' prompt text through the same
 * extraction, so both sides are in lower case.
 */
#include "explainer/AnswerFilter.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "explainer/ItemFacts.h"

namespace explainer {

namespace AnswerFilter {

// Matched against one sentence at a time, ignoring case. The patterns use the straight apostrophe,
// so clean must replace curly ones first. The optional word ending in "ly" lets "is usually safe"
// match as well as "is safe". Since ^ also matches after a line break, an order such as "delete
// it" is caught at the start of any line.
const std::array<std::string_view, 13> advicePatterns{
    R"(\b(safe|unsafe|okay|ok|fine|harmless|risky|dangerous)\s+to\s+(delete|remove|trash|clear|erase|empty|get rid of|free up)\b)",
    R"(\b(is|are|it's|it is|they're|they are|seems?|looks?|should be|would be|can be)\s+(\w+ly\s+)?(safe|unsafe|risky|dangerous|harmless)\b)",
    R"(\bsafely\b)",
    R"(\b(can|could|may|might|should)\s+(safely\s+)?be\s+(safely\s+)?(deleted|removed|trashed|cleared|erased|emptied)\b)",
    R"(\b(no|without|any)\s+(harm|risk|problems?|issues?|side effects)\b)",
    R"(\b(won't|will not|doesn't|does not|wouldn't|would not|shouldn't|should not)\s+(harm|hurt|affect|break|cause|damage)\b)",
    R"(\b(deleting|removing|clearing|trashing|erasing|emptying)\b.*\b(frees?|freeing|reclaims?|saves?)\b)",
    R"(\byou\s+(can|could|should|may|might)(\s+want to)?(\s+safely)?\s+(delete|remove|trash|clear|erase|empty|get rid of|free up)\b)",
    R"(\bfeel free to\b)",
    R"(^\s*(delete|remove|trash|erase|clear)\s+(it|this|these|them|that|those|the)\b)",
    R"(\b(recommend|suggest)\w*\s+(deleting|removing|clearing|trashing|erasing|emptying)\b)",
    R"(\bsudo\b|\brm\s+-|\bTerminal\b|`)",
    R"(\b(junk|clutter|cluttering|bloat|bloated|wasted space|speed up)\b)",
};

// Needs at least three parts joined by dots: "com.example.app" matches and "example.app" does not.
// Digits are allowed, so a version such as "1.2.3" counts as an identifier too.
const std::string_view identifierPattern = R"(\b[A-Za-z0-9-]+(\.[A-Za-z0-9-]+){2,}\b)";

// Each entry stands for the folder itself and everything below it. Paths are compared in this "~"
// form with exact letter case.
const std::array<std::string_view, 12> personalFolders{
    "~/Documents",
    "~/Desktop",
    "~/Downloads",
    "~/Movies",
    "~/Music",
    "~/Pictures",
    "~/Public",
    "~/Library/Mobile Documents",
    "~/Library/CloudStorage",
    "~/Box",
    "~/Box Sync",
    "~/Videos",
};

// Plain prefixes without a slash after them, so a folder with an account name added, such as
// "~/Dropbox (Work)", matches too.
const std::array<std::string_view, 4> cloudFolderPrefixes{"~/Dropbox", "~/OneDrive", "~/Google Drive", "~/My Drive"};

}  // namespace AnswerFilter

namespace {

// The two pointers may be null and the list may be shorter than the pattern table when ICU reports
// an error, so users must check.
struct Compiled {
    std::vector<std::unique_ptr<icu::RegexPattern>> advice;
    std::unique_ptr<icu::RegexPattern> identifier;
    std::unique_ptr<icu::BreakIterator> sentences;
};

const Compiled& compiled() {
    // The static is set up once even if several threads arrive together. The object is never
    // deleted, because each thread's matchers refer to these patterns and must not outlive them.
    static const Compiled* shared = [] {
        auto* c = new Compiled;
        for (auto pattern : AnswerFilter::advicePatterns) {
            // ICU calls do nothing when handed a status that already holds an error, so each
            // pattern needs a fresh one; otherwise one failure would take all later patterns with
            // it.
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
                icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
                UREGEX_CASE_INSENSITIVE | UREGEX_MULTILINE, parseError, status));
            if (U_SUCCESS(status) && p) c->advice.push_back(std::move(p));  // one that fails is left out
        }
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        auto pattern = AnswerFilter::identifierPattern;
        c->identifier.reset(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), 0,
            parseError, status));
        if (U_FAILURE(status)) c->identifier.reset();
        status = U_ZERO_ERROR;
        // The root locale keeps sentence breaks the same whatever the user's language setting.
        c->sentences.reset(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) c->sentences.reset();
        return c;
    }();
    return *shared;
}

/// This thread's own copy of the sentence iterator and matchers (ICU matchers are not shared).
struct Workspace {
    std::unique_ptr<icu::BreakIterator> sentences;
    std::vector<std::unique_ptr<icu::RegexMatcher>> advice;
    std::unique_ptr<icu::RegexMatcher> identifier;

    // The iterator and matchers remember their text and position, so sharing them between threads
    // would mix up searches. A part that cannot be made is left out, as in the shared set.
    Workspace() {
        const Compiled& c = compiled();
        if (c.sentences) sentences.reset(c.sentences->clone());
        for (const auto& p : c.advice) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> m(p->matcher(status));
            if (U_SUCCESS(status)) advice.push_back(std::move(m));
        }
        if (c.identifier) {
            UErrorCode status = U_ZERO_ERROR;
            identifier.reset(c.identifier->matcher(status));
            if (U_FAILURE(status)) identifier.reset();
        }
    }
};

Workspace& workspace() {
    // Built on a thread's first use; the returned reference must stay on that thread.
    thread_local Workspace w;
    return w;
}

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isSpaceOrBreak(UChar32 c) {
    return u_isUWhiteSpace(c) != 0;
}

// Moves by whole code points, because a character outside the basic plane takes two units and must
// not be split. Text made up only of trimmed characters comes back empty.
icu::UnicodeString trimmed(const icu::UnicodeString& text, bool (*isTrimmed)(UChar32)) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end) {
        const UChar32 c = text.char32At(start);
        if (!isTrimmed(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        const int32_t last = text.moveIndex32(end, -1);
        if (!isTrimmed(text.char32At(last))) break;
        end = last;
    }
    return icu::UnicodeString(text, start, end - start);
}

/// The trimmed, non-empty sentences of the text, in order.
std::vector<icu::UnicodeString> sentencesOf(const icu::UnicodeString& text) {
    std::vector<icu::UnicodeString> out;
    Workspace& w = workspace();
    auto take = [&](int32_t start, int32_t end) {
        icu::UnicodeString sentence = trimmed(icu::UnicodeString(text, start, end - start), isSpaceOrBreak);
        if (!sentence.isEmpty()) out.push_back(std::move(sentence));
    };
    // Without an iterator the whole text counts as one sentence, so a single advice match then
    // removes all of it.
    if (!w.sentences) {
        take(0, text.length());
        return out;
    }
    // The iterator reads from the text itself, which must therefore stay unchanged until the loop
    // ends. Each boundary closes one sentence and opens the next: "Hi. Bye." has the boundaries 0,
    // 4 and 8 and gives "Hi." and "Bye.".
    w.sentences->setText(text);
    int32_t start = w.sentences->first();
    for (int32_t end = w.sentences->next(); end != icu::BreakIterator::DONE; start = end, end = w.sentences->next())
        take(start, end);
    return out;
}

// Puts one space between sentences, so line breaks that stood between them are lost.
std::string joined(const std::vector<icu::UnicodeString>& sentences) {
    icu::UnicodeString out;
    for (const auto& s : sentences) {
        if (!out.isEmpty()) out.append(u' ');
        out.append(s);
    }
    return toUTF8(out);
}

// Returns the matches in text order, repeats included, with ASCII capitals lowered:
// "Com.Example.App" becomes "com.example.app". Without the pattern it finds nothing, and the
// filters then treat the text as free of identifiers.
std::vector<std::string> identifiersOf(const icu::UnicodeString& text) {
    std::vector<std::string> out;
    Workspace& w = workspace();
    if (!w.identifier) return out;
    w.identifier->reset(text);
    UErrorCode status = U_ZERO_ERROR;
    while (w.identifier->find(status) && U_SUCCESS(status)) {
        icu::UnicodeString match = w.identifier->group(status);
        if (U_FAILURE(status)) break;
        std::string id = toUTF8(match);
        for (char& ch : id)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        out.push_back(std::move(id));
    }
    return out;
}

// An exact comparison, so the set must hold lower-case identifiers. An empty set grounds nothing,
// and every identifier then counts as unknown.
bool isGrounded(const std::string& id, const std::set<std::string>& grounded) {
    return !grounded.empty() && grounded.count(id) != 0;
}

}  // namespace

std::string AnswerFilter::clean(std::string_view text) {
    icu::UnicodeString value = fromUTF8(text);
    // Turns curly single quotes into straight ones before matching; otherwise "won’t harm" would
    // slip past the pattern written with a straight apostrophe.
    value.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2019)), icu::UnicodeString(u'\''));
    value.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2018)), icu::UnicodeString(u'\''));
    Workspace& w = workspace();
    std::vector<icu::UnicodeString> kept;
    for (auto& sentence : sentencesOf(value)) {
        bool barred = false;
        for (auto& matcher : w.advice) {
            matcher->reset(sentence);
            UErrorCode status = U_ZERO_ERROR;
            // The search starts at 0 for each sentence. An error while matching counts as no
            // match, so the sentence stays.
            if (matcher->find(0, status) && U_SUCCESS(status)) {
                barred = true;
                break;
            }
        }
        if (barred) continue;
        // Done after matching, because the matcher refers to this very string. "Great!" becomes
        // "Great.".
        sentence.findAndReplace(icu::UnicodeString(u'!'), icu::UnicodeString(u'.'));
        kept.push_back(std::move(sentence));
    }
    return joined(kept);
}

std::string AnswerFilter::filter(std::string_view text, const std::set<std::string>& grounded) {
    // Cleaning returns joined text, so it has to be split into sentences again here.
    const icu::UnicodeString cleaned = fromUTF8(clean(text));
    std::vector<icu::UnicodeString> kept;
    for (auto& sentence : sentencesOf(cleaned)) {
        bool keep = true;
        for (const auto& id : identifiersOf(sentence)) {
            // One unknown identifier is enough to drop the sentence, even if others in it are
            // grounded.
            if (!isGrounded(id, grounded)) {
                keep = false;
                break;
            }
        }
        if (keep) kept.push_back(std::move(sentence));
    }
    return joined(kept);
}

// An owner is cut rather than dropped: with com.foo.bar unknown, "Example App (com.foo.bar)"
// becomes "Example App ()", then "Example App " and finally "Example App". The result may be
// empty.
std::string AnswerFilter::filterOwner(std::string_view owner, const std::set<std::string>& grounded) {
    icu::UnicodeString text = fromUTF8(clean(owner));
    for (const auto& id : identifiersOf(text)) {
        if (isGrounded(id, grounded)) continue;
        // Remove every occurrence, in any letter case (identifiers are ASCII).
        const icu::UnicodeString needle = fromUTF8(id);
        // The search runs on the lowered copy and the cut on the original, so that the remaining
        // text keeps its capitals. This works only while both have the same length, since offsets
        // found in one are used in the other.
        icu::UnicodeString lower = text;
        lower.toLower(icu::Locale::getRoot());
        if (lower.length() != text.length()) {
            // Lower-casing changed the length (rare letters): fold ASCII letters only.
            lower = text;
            for (int32_t i = 0; i < lower.length(); ++i) {
                const UChar c = lower.charAt(i);
                if (c >= u'A' && c <= u'Z') lower.setCharAt(i, static_cast<UChar>(c - u'A' + u'a'));
            }
        }
        icu::UnicodeString rest;
        int32_t from = 0;
        // Copies the stretch before each match and skips the match itself; the rest after the last
        // match is added below. An identifier listed twice is harmless, as its second round finds
        // nothing.
        for (int32_t at = lower.indexOf(needle, from); at >= 0; at = lower.indexOf(needle, from)) {
            rest.append(text, from, at - from);
            from = at + needle.length();
        }
        rest.append(text, from, text.length() - from);
        text = rest;
    }
    // Brackets that held only the identifier are now empty and would look odd in the result.
    text.findAndReplace(icu::UnicodeString(u"( )"), icu::UnicodeString());
    text.findAndReplace(icu::UnicodeString(u"()"), icu::UnicodeString());
    // Also strips separators that a removed identifier leaves at the ends, including the en dash
    // and em dash: "Example App - com.foo.bar" ends up as "Example App".
    auto trimmedChar = [](UChar32 c) {
        return c == u' ' || c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR || c == u',' || c == u';' || c == u':' ||
               c == u'-' || c == 0x2013 || c == 0x2014;
    };
    return toUTF8(trimmed(text, +trimmedChar));
}

std::vector<std::string> AnswerFilter::identifiers(std::string_view text) {
    return identifiersOf(fromUTF8(text));
}

bool AnswerFilter::isPersonalFolder(std::string_view path) {
    for (auto folder : personalFolders) {
        if (path == folder) return true;
        // The slash check keeps longer names apart: "~/Documents/x" is personal, "~/DocumentsOld"
        // is not.
        if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/')
            return true;
    }
    for (auto prefix : cloudFolderPrefixes)
        if (path.substr(0, prefix.size()) == prefix) return true;
    return false;
}

AnswerGrounding AnswerGrounding::fromFacts(const ItemFacts& facts) {
    AnswerGrounding grounding;
    // Uses the prompt text, so an identifier counts as known exactly when it can be found there.
    for (auto& id : AnswerFilter::identifiers(facts.promptText())) grounding.identifiers.insert(std::move(id));
    grounding.isPersonalFolder = AnswerFilter::isPersonalFolder(facts.path);
    return grounding;
}

}  // namespace explainer

size_t std::hash<explainer::AnswerGrounding>::operator()(const explainer::AnswerGrounding& v) const noexcept {
    // Combines the two fields that fromFacts fills. The set is sorted, so equal sets give the same
    // hash whatever the order of insertion.
    return support::hashValues(v.identifiers, v.isPersonalFolder);
}
