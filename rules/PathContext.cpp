/*
 * Translates between real paths and catalog form, and supplies the Unicode comparisons this needs.
 * Each comparison has a quick route for plain ASCII, where bytes decide, and otherwise goes
 * through normalisation. A context holds a root and a home, both trimmed on construction, and the
 * conversions rely on that when they join and cut text. Neither conversion looks at the disk or
 * resolves links.
 */
#include "rules/PathContext.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/machine/UserAccounts.h"
#include "support/Hash.h"
#include "support/Unicode.h"

namespace rules {

namespace {

bool isASCII(std::string_view text) {
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and pass the
    // test.
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

bool unicodeEqual(std::string_view a, std::string_view b) {
    // Both texts must be ASCII for the shortcut, as an ASCII text can equal one that is not: the
    // Kelvin sign U+212A normalises to "K".
    if (isASCII(a) && isASCII(b)) return a == b;
    return support::equalUnicode(a, b);
}

std::string unicodeKey(std::string_view text) {
    return isASCII(text) ? std::string(text) : support::nfc(text);
}

// On the normalised route `rest` is cut from the NFC form, so its bytes may differ from those in
// `path`. It is left untouched when the prefix does not match.
bool unicodeHasPrefix(std::string_view path, std::string_view prefix, std::string* rest) {
    if (isASCII(path) && isASCII(prefix)) {
        if (!path.starts_with(prefix)) return false;
        if (rest) *rest = std::string(path.substr(prefix.size()));
        return true;
    }
    std::string p = support::nfc(path);
    std::string q = support::nfc(prefix);
    if (!std::string_view(p).starts_with(q)) return false;
    if (rest) *rest = p.substr(q.size());
    return true;
}

std::string PathContext::normalized(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

PathContext::PathContext(std::string_view root, std::string_view home)
    : root_(normalized(root)), home_(normalized(home)) {}

PathContext PathContext::current() {
    std::string home;
    // An empty HOME counts as unset; the account's home comes next, and "/" is the last resort.
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (auto account = platform::userAccount(platform::realUser()); account && account->home) {
        home = *account->home;
    } else {
        home = "/";
    }
    return PathContext("/", home);
}

std::string PathContext::expand(std::string_view path) const {
    if (path == "~") return home_;
    if (path.starts_with("~/")) {
        std::string_view rest = path.substr(2);
        if (rest.empty()) return home_;
        // Joining with a home of "/" in the usual way would give "//x".
        if (home_ == "/") return "/" + std::string(rest);
        return home_ + "/" + std::string(rest);
    }
    if (root_ == "/") return std::string(path);
    if (path == "/") return root_;
    // The root is joined without a separator, so the path must begin with "/": root "/mnt/sys" and
    // "/usr" give "/mnt/sys/usr".
    return root_ + std::string(path);
}

std::string PathContext::abbreviate(std::string_view path, std::string_view suffix) const {
    // Plain ASCII compares byte for byte: the common case, made with one allocation at most.
    if (isASCII(path) && isASCII(home_) && isASCII(root_)) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        const auto made = [&](std::string_view shortName, std::string_view rest) {
            std::string text;
            text.reserve(shortName.size() + rest.size() + suffix.size());
            text.append(shortName).append(rest).append(suffix);
            return text;
        };
        // The "/" after the folder is required, or "/home/ann2" would count as lying under
        // "/home/ann".
        const auto under = [&](const std::string& folder) {
            return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
        };
        // The home is tested before the root because it may lie inside it: with root "/mnt/sys"
        // and home "/mnt/sys/home/ann", the path "/mnt/sys/home/ann/x" must become "~/x", not
        // "/home/ann/x".
        if (path == home_) return made("~", {});
        if (under(home_)) return made("~", path.substr(home_.size()));
        if (root_ != "/") {
            if (path == root_) return made("/", {});
            if (under(root_)) return made({}, path.substr(root_.size()));
        }
        return made({}, path);
    }
    // The same order of tests as above, and the two must stay in step. What follows a matched
    // prefix comes out in NFC, while an unmatched path keeps its own bytes.
    std::string p = normalized(path);
    std::string rest;
    std::string text;
    if (unicodeEqual(p, home_))
        text = "~";
    else if (unicodeHasPrefix(p, home_ + "/", &rest))
        text = "~/" + rest;
    else if (root_ != "/" && unicodeEqual(p, root_))
        text = "/";
    else if (root_ != "/" && unicodeHasPrefix(p, root_ + "/", &rest))
        text = "/" + rest;
    else
        text = std::move(p);
    return text.append(suffix);
}

bool operator==(const PathContext& a, const PathContext& b) {
    return unicodeEqual(a.root_, b.root_) && unicodeEqual(a.home_, b.home_);
}

}  // namespace rules

std::size_t std::hash<rules::PathContext>::operator()(const rules::PathContext& context) const noexcept {
    // Equal contexts are those with canonically equivalent paths: their NFC forms take part.
    return support::hashValues(support::nfc(context.root()), support::nfc(context.home()));
}
