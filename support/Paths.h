#pragma once
// Path strings with the platform's classic path rules (the ones of NSString and file URLs),
// on raw bytes: a path is a string of components separated by "/". Every function first
// reads the path with repeated slashes taken as one and a trailing "/" ignored (except for
// "/" itself), and none of them touches the file system.
//
//   lastPathComponent("/tmp/scratch.tiff") == "scratch.tiff"   lastPathComponent("/") == "/"
//   deletingLastPathComponent("/tmp/") == "/"                   deletingLastPathComponent("tmp") == ""
//   pathExtension("a.tar.gz") == "gz"      pathExtension(".hidden") == ""     pathExtension("scratch.") == ""
//   appendingPathComponent("/a/", "b") == "/a/b"                appendingPathComponent("", "b") == "b"
//   standardizedPath("/a/./b/../c//") == "/a/c"

#include <string>
#include <string_view>
#include <vector>

namespace support {

/// The last component: "/tmp/" → "tmp", "/" → "/", "" → "".
std::string lastPathComponent(std::string_view path);

/// The path without its last component: "/tmp/scratch.tiff" → "/tmp", "/tmp" → "/", "/" → "/",
/// "scratch.tiff" → "", "a//b/" → "a".
std::string deletingLastPathComponent(std::string_view path);

/// The extension of the last component: the text after its last ".", when that "." is neither
/// its first nor its last character ("/tmp/scratch.tiff" → "tiff", ".hidden" → "", "scratch." → "").
std::string pathExtension(std::string_view path);

/// The path without the extension of its last component and the "." before it; a path without an
/// extension comes back with its slashes tidied ("/tmp/scratch.tiff" → "/tmp/scratch", "/tmp/" → "/tmp").
std::string deletingPathExtension(std::string_view path);

/// The path with one more component (which may itself hold "/"): "/tmp" + "a" → "/tmp/a",
/// "/" + "a" → "/a", "" + "a" → "a"; repeated and trailing slashes of the result are tidied.
std::string appendingPathComponent(std::string_view path, std::string_view component);

/// The path with "." and the extension added to its last component ("/tmp/" + "tiff" → "/tmp.tiff").
/// An extension that is empty or holds "/", or a path that is "" or "/", has no such form: the path
/// comes back with its slashes tidied and nothing added.
std::string appendingPathExtension(std::string_view path, std::string_view extension);

/// The path in its standard spelling: repeated slashes collapsed, "." components removed, a trailing
/// "/" dropped (except for "/"), and in an absolute path every ".." removed with the component before
/// it (a ".." at the root stays at the root). Symbolic links are not resolved, so ".." is taken
/// lexically. A relative path keeps its ".." components (what they mean depends on where it is
/// resolved); a relative path with nothing left is ".".
std::string standardizedPath(std::string_view path);

/// The components: "/tmp/scratch" → {"/", "tmp", "scratch"}, "tmp/scratch/" → {"tmp", "scratch"},
/// "/" → {"/"}, "" → {}. A trailing "/" adds no component.
std::vector<std::string> pathComponents(std::string_view path);

/// The value of a hexadecimal digit ("0"-"9", "a"-"f", "A"-"F"), -1 for any other character: the
/// digits of a percent escape in an address.
constexpr int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace support
