#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

namespace PathNameUtilityLocal
{
core::string MakePath(std::string_view text)
{
    return core::string(text.data(), text.size(), kMemString);
}

// Index of the dot that starts the extension of the last component, or npos.
size_t FindExtensionDot(std::string_view path)
{
    size_t position = path.find_last_of("./");
    if (position == std::string_view::npos || path[position] == '/')
        return std::string_view::npos;
    return position;
}
} // namespace PathNameUtilityLocal

core::string AppendPathName(std::string_view a, std::string_view b)
{
    using PathNameUtilityLocal::MakePath;
    if (a.empty())
        return MakePath(b);
    if (b.empty())
        return MakePath(a);
    core::string result(kMemString);
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        b.remove_prefix(1);
    else if (!aSlash && !bSlash)
        result += '/';
    result.append(b);
    return result;
}

core::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    core::string result = PathNameUtilityLocal::MakePath(path);
    if (!extension.empty())
    {
        result.reserve(path.size() + extension.size() + 1);
        result += '.';
        result.append(extension);
    }
    return result;
}

core::string GetPathNameExtension(std::string_view path)
{
    size_t dot = PathNameUtilityLocal::FindExtensionDot(path);
    return PathNameUtilityLocal::MakePath(dot == std::string_view::npos ? std::string_view()
                                                                        : path.substr(dot + 1));
}

core::string DeletePathNameExtension(std::string_view path)
{
    size_t dot = PathNameUtilityLocal::FindExtensionDot(path);
    return PathNameUtilityLocal::MakePath(dot == std::string_view::npos ? path : path.substr(0, dot));
}

const char* GetLastPathNameComponentPointer(const char* text, size_t length)
{
    if (text == nullptr)
        return text;
    for (size_t i = length; i > 0; --i)
    {
        if (text[i - 1] == '/')
            return text + i;
    }
    return text;
}

core::string GetLastPathNameComponent(std::string_view path)
{
    const char* start = GetLastPathNameComponentPointer(path.data(), path.size());
    return PathNameUtilityLocal::MakePath(path.substr(static_cast<size_t>(start - path.data())));
}

core::string DeleteLastPathNameComponent(std::string_view path)
{
    return DeleteLastPathNameComponent(path, "/");
}

core::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators)
{
    constexpr size_t npos = std::string_view::npos;
    // The last character of the last component, the separator before that component, and the last
    // character before the separators.
    size_t lastKept = path.find_last_not_of(separators);
    if (lastKept == npos || lastKept == 0)
        return core::string(kMemString);
    size_t separator = path.find_last_of(separators, lastKept - 1);
    if (separator == npos)
        return core::string(kMemString);
    size_t parentEnd = separator == 0 ? npos : path.find_last_not_of(separators, separator - 1);
    if (parentEnd == npos)
        return core::string("/", kMemString);
    return PathNameUtilityLocal::MakePath(path.substr(0, parentEnd + 1));
}

core::string GetPathAfterFirstSlash(std::string_view path)
{
    size_t slash = path.find('/');
    return PathNameUtilityLocal::MakePath(slash == std::string_view::npos ? std::string_view()
                                                                          : path.substr(slash + 1));
}

core::string StripLeadingSlash(std::string_view path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        path.remove_prefix(1);
    return PathNameUtilityLocal::MakePath(path);
}

void ConvertBackslashesToSlashes(core::string& text)
{
    // Only a string that has a backslash is made writable (a borrowed one would be copied).
    if (text.find('\\') == core::string::npos)
        return;
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

std::vector<core::string> SplitPathComponents(const char* text, size_t length, char separator)
{
    std::vector<core::string> pieces;
    if (text != nullptr)
        Split(std::string_view(text, length), separator, pieces);
    return pieces;
}

core::string StripPathPrefix(std::string_view path, std::string_view prefix, bool mustStartWith)
{
    size_t start = 0;
    if (mustStartWith)
    {
        if (!path.starts_with(prefix))
            return PathNameUtilityLocal::MakePath(path);
        start = prefix.size();
    }
    else
    {
        size_t found = path.find(prefix);
        if (found != std::string_view::npos)
            start = found + prefix.size();
    }
    while (start < path.size() && path[start] == '/')
        ++start;
    return PathNameUtilityLocal::MakePath(path.substr(start));
}

core::string ReplacePathPrefix(std::string_view path, std::string_view oldBase, std::string_view newBase)
{
    core::string rest = PathNameUtilityLocal::MakePath(
        path.substr(oldBase.size() < path.size() ? oldBase.size() : path.size()));
    core::string base = PathNameUtilityLocal::MakePath(newBase);
    ConvertBackslashesToSlashes(rest);
    ConvertBackslashesToSlashes(base);
    return AppendPathName(base, rest);
}
