/*
 * Splits, joins and normalises paths purely as bytes. Most functions first pass their input
 * through tidied(), so later searches can rely on single slashes and on no trailing one except in
 * "/". standardizedPath and pathComponents walk the raw text instead and skip empty pieces.
 */
#include "support/Paths.h"

namespace support {
namespace {

/// Repeated slashes collapsed to one, and a trailing slash dropped unless the path is "/".
std::string tidied(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // Comparing with the last byte written shrinks a run of any length to one slash, so one
        // pop_back is enough for the trailing one.
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

/// Index of the first byte of the last component of a tidied path longer than one byte.
size_t startOfLastComponent(const std::string& tidy) {
    size_t slash = tidy.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

/// Index of the "." that begins the extension of a tidied path, or npos.
size_t extensionDot(const std::string& tidy) {
    if (tidy.size() <= 1) return std::string::npos;
    size_t start = startOfLastComponent(tidy);
    size_t dot = tidy.rfind('.');
    // The search covers the whole path, so the dot may belong to a directory: in "/a.b/c" it is at
    // 2, before the last component at 5.
    if (dot == std::string::npos || dot < start) return std::string::npos;
    // This also leaves ".." without an extension, since its last dot is its last byte.
    if (dot == start || dot + 1 == tidy.size()) return std::string::npos;
    return dot;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    std::string tidy = tidied(path);
    // Without this return "/" would come back empty, because its last component would start past
    // the slash.
    if (tidy.size() <= 1) return tidy;
    return tidy.substr(startOfLastComponent(tidy));
}

std::string deletingLastPathComponent(std::string_view path) {
    std::string tidy = tidied(path);
    if (tidy.empty() || tidy == "/") return tidy;
    size_t slash = tidy.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return tidy.substr(0, slash);
}

std::string pathExtension(std::string_view path) {
    std::string tidy = tidied(path);
    size_t dot = extensionDot(tidy);
    return dot == std::string::npos ? std::string() : tidy.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
    std::string tidy = tidied(path);
    size_t dot = extensionDot(tidy);
    if (dot != std::string::npos) tidy.resize(dot);
    return tidy;
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    if (component.empty()) return tidied(path);
    // Joining would put a slash in front of the component and turn the relative "a" into "/a".
    if (path.empty()) return tidied(component);
    std::string joined;
    joined.reserve(path.size() + 1 + component.size());
    joined.append(path);
    joined += '/';
    joined.append(component);
    return tidied(joined);
}

std::string appendingPathExtension(std::string_view path, std::string_view extension) {
    std::string tidy = tidied(path);
    if (extension.empty() || extension.find('/') != std::string_view::npos || tidy.empty() || tidy == "/") return tidy;
    tidy += '.';
    tidy.append(extension);
    return tidy;
}

std::string standardizedPath(std::string_view path) {
    if (path.empty()) return "";
    bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    size_t at = 0;
    // A path ending in "/" gives one last empty piece at path.size(), which is skipped; otherwise
    // the step past the end stops the loop.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view component = path.substr(at, end - at);
        at = end + 1;
        if (component.empty() || component == ".") continue;
        // In "/a/../../b" the first ".." removes "a", the second finds nothing to remove, and the
        // result is "/b".
        if (component == ".." && absolute) {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(component);
    }
    std::string out;
    out.reserve(path.size());
    if (absolute) out += '/';
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out.append(kept[i]);
    }
    // Only a relative path can get here empty, as an absolute one already holds its "/".
    if (out.empty()) return std::string(".");
    return out;
}

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    if (path.front() == '/') out.emplace_back("/");
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) out.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace support
