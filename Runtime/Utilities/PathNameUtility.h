#pragma once
// Path names as plain text: joining, extensions, components and prefixes. "/" is the only separator;
// nothing here asks the file system. Returned strings have label String.
#include <cstddef>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"

// a and b joined with exactly one "/" at the seam when both are non-empty; an empty side gives the
// other. Only one slash of each side is looked at: "a//" + "b" stays "a//b".
core::string AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension; path alone when the extension is empty.
core::string AppendPathNameExtension(std::string_view path, std::string_view extension);

// The text after the last "." of the last component, or empty when that component has no ".".
core::string GetPathNameExtension(std::string_view path);
// The path without the extension (and its dot) of its last component.
core::string DeletePathNameExtension(std::string_view path);

// The text after the last "/", or the whole path.
core::string GetLastPathNameComponent(std::string_view path);
// The first character after the last "/" among length characters (the start when there is none).
const char* GetLastPathNameComponentPointer(const char* text, size_t length);

// The parent path: trailing separators and the last component removed, then the separators before
// it; "/" when only a leading separator remains, empty when there is no separator. "a/b/c" -> "a/b",
// "a/b/" -> "a", "a//b" -> "a", "/a" -> "/", "abc" -> "". The second form takes the separator set as
// text (any character of it separates).
core::string DeleteLastPathNameComponent(std::string_view path);
core::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators);

// The text after the first "/", or empty.
core::string GetPathAfterFirstSlash(std::string_view path);
// The path without its leading "/" when it is longer than one character and starts with exactly one
// "/"; otherwise unchanged.
core::string StripLeadingSlash(std::string_view path);
// Replaces every backslash by "/" in place.
void ConvertBackslashesToSlashes(core::string& text);

// The non-empty pieces between separator characters, in order.
std::vector<core::string> SplitPathComponents(const char* text, size_t length, char separator);

// The path after the prefix, then every leading "/" skipped. With mustStartWith, a path that does not
// begin with the prefix comes back unchanged; without it the prefix's first occurrence anywhere in the
// path ends what is cut (nothing but leading slashes is cut when it does not occur).
core::string StripPathPrefix(std::string_view path, std::string_view prefix, bool mustStartWith);

// Both with backslashes converted: the path with as many leading characters as oldBase has replaced
// by newBase (joined as AppendPathName does). The path is not checked to begin with oldBase.
core::string ReplacePathPrefix(std::string_view path, std::string_view oldBase, std::string_view newBase);
