#include "rules/PathContext.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/machine/UserAccounts.h"
#include "support/Unicode.h"

namespace rules {

namespace {

bool isASCII(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

bool unicodeEqual(std::string_view a, std::string_view b) {
    if (isASCII(a) && isASCII(b)) return a == b;
    return support::equalUnicode(a, b);
}

std::string unicodeKey(std::string_view text) {
    return isASCII(text) ? std::string(text) : support::nfc(text);
}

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
        if (home_ == "/") return "/" + std::string(rest);
        return home_ + "/" + std::string(rest);
    }
    if (root_ == "/") return std::string(path);
    if (path == "/") return root_;
    return root_ + std::string(path);
}

std::string PathContext::abbreviate(std::string_view path) const {
    // Plain ASCII compares byte for byte: the common case, made with one allocation at most.
    if (isASCII(path) && isASCII(home_) && isASCII(root_)) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        const auto under = [&](const std::string& folder, const char* shortName) -> std::optional<std::string> {
            if (path.size() <= folder.size() || !path.starts_with(folder) || path[folder.size()] != '/')
                return std::nullopt;
            const std::string_view rest = path.substr(folder.size() + 1);
            std::string text;
            text.reserve(std::char_traits<char>::length(shortName) + 1 + rest.size());
            text.append(shortName).append("/").append(rest);
            return text;
        };
        if (path == home_) return "~";
        if (auto text = under(home_, "~")) return std::move(*text);
        if (root_ != "/") {
            if (path == root_) return "/";
            if (auto text = under(root_, "")) return std::move(*text);
        }
        return std::string(path);
    }
    std::string p = normalized(path);
    if (unicodeEqual(p, home_)) return "~";
    std::string rest;
    if (unicodeHasPrefix(p, home_ + "/", &rest)) return "~/" + rest;
    if (root_ != "/") {
        if (unicodeEqual(p, root_)) return "/";
        if (unicodeHasPrefix(p, root_ + "/", &rest)) return "/" + rest;
    }
    return p;
}

bool operator==(const PathContext& a, const PathContext& b) {
    return unicodeEqual(a.root_, b.root_) && unicodeEqual(a.home_, b.home_);
}

}  // namespace rules

std::size_t std::hash<rules::PathContext>::operator()(const rules::PathContext& context) const noexcept {
    return std::hash<std::string>{}(support::nfc(context.root())) * 31 +
           std::hash<std::string>{}(support::nfc(context.home()));
}
