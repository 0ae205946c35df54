#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Containers/Tests/CoreStringTestHelpers.h"
#include "Runtime/Utilities/PathNameUtility.h"

using string_test_helpers::ToStd;

namespace PathNameUtilityTestsLocal
{
struct PathReferenceCase
{
    const char* given;
    const char* expected;
};
struct PathJoinReferenceCase
{
    const char* a;
    const char* b;
    const char* expected;
};
struct PathSplitReferenceCase
{
    const char* given;
    std::vector<std::string> expected;
};
#include "Runtime/Utilities/Tests/PathNameReference.inc"

template <class Function, size_t N>
void ExpectReference(const char* what, Function function, const PathReferenceCase (&cases)[N])
{
    for (const PathReferenceCase& c : cases)
    {
        core::string result = function(c.given);
        EXPECT_EQ(c.expected, ToStd(result)) << what << "(\"" << c.given << "\")";
        EXPECT_EQ(kMemString, result.get_memory_label()) << what;
    }
}
} // namespace PathNameUtilityTestsLocal

using namespace PathNameUtilityTestsLocal;

// Python's posixpath and str methods, computed once (MakePathNameReference.py), where they agree.
TEST(PathNameUtility, AgreesWithPythonReference)
{
    ExpectReference(
        "GetLastPathNameComponent", [](const char* p) { return GetLastPathNameComponent(p); },
        kBasenameReference);
    ExpectReference(
        "DeleteLastPathNameComponent", [](const char* p) { return DeleteLastPathNameComponent(p); },
        kDirnameReference);
    ExpectReference(
        "GetPathNameExtension", [](const char* p) { return GetPathNameExtension(p); }, kExtensionReference);
    ExpectReference(
        "DeletePathNameExtension", [](const char* p) { return DeletePathNameExtension(p); },
        kDeleteExtensionReference);
    ExpectReference(
        "GetPathAfterFirstSlash", [](const char* p) { return GetPathAfterFirstSlash(p); },
        kAfterFirstSlashReference);

    for (const PathJoinReferenceCase& c : kJoinReference)
        EXPECT_EQ(c.expected, ToStd(AppendPathName(c.a, c.b))) << "\"" << c.a << "\" + \"" << c.b << "\"";

    for (const PathSplitReferenceCase& c : kSplitReference)
        EXPECT_EQ(c.expected, ToStd(SplitPathComponents(c.given, strlen(c.given), '/'))) << c.given;
}

TEST(PathNameUtility, AppendPathNameSeams)
{
    // Where Python's join differs: an absolute or empty second part.
    const PathReferenceCase cases[] = {
        {"a/|/b", "a/b"}, // one slash dropped at a doubled seam
        {"a|/b", "a/b"},  // absolute second part is appended, not restarted
        {"a|b", "a/b"},   {"|b", "b"},       {"a|", "a"},
        {"|", ""},        {"a/|b", "a/b"},   {"a//|//b", "a///b"}, // only one slash of each side is looked at
        {"/|/", "/"},     {"a|//b", "a//b"},
    };
    for (const PathReferenceCase& c : cases)
    {
        std::string given = c.given;
        size_t bar = given.find('|');
        core::string joined = AppendPathName(given.substr(0, bar), given.substr(bar + 1));
        EXPECT_EQ(c.expected, ToStd(joined)) << c.given;
        EXPECT_EQ(kMemString, joined.get_memory_label());
    }
}

TEST(PathNameUtility, DeleteLastPathNameComponentWhereDirnameDiffers)
{
    const PathReferenceCase cases[] = {
        {"a/b/c", "a/b"}, {"a/b/", "a"},  {"a//b", "a"},         {"/a", "/"}, {"abc", ""},
        {"", ""},         {"/", ""},      {"///", ""},           {"a/", ""},  {"//a", "/"},
        {"//a//", "/"},   {"a/b//", "a"}, {"a//b//c//", "a//b"},
    };
    for (const PathReferenceCase& c : cases)
    {
        EXPECT_EQ(c.expected, ToStd(DeleteLastPathNameComponent(c.given))) << c.given;
        // The second entry point's separator set "//" is the same set.
        EXPECT_EQ(c.expected, ToStd(DeleteLastPathNameComponent(c.given, "//"))) << c.given;
    }
}

TEST(PathNameUtility, ExtensionsOfDotFilesAndNames)
{
    // Where splitext differs: a last component that starts with a dot.
    const struct
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {".hidden", "hidden", ""},        {"a/.hidden", "hidden", "a/"}, {"a/b.tar.gz", "gz", "a/b.tar"},
        {"dir.x/file", "", "dir.x/file"}, {"a/b.", "", "a/b"},           {"", "", ""},
        {"dir.x/", "", "dir.x/"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.extension, ToStd(GetPathNameExtension(c.path))) << c.path;
        EXPECT_EQ(c.withoutExtension, ToStd(DeletePathNameExtension(c.path))) << c.path;
    }

    EXPECT_EQ("a/b.txt", ToStd(AppendPathNameExtension("a/b", "txt")));
    EXPECT_EQ("a/b", ToStd(AppendPathNameExtension("a/b", "")));
    EXPECT_EQ(".txt", ToStd(AppendPathNameExtension("", "txt")));
}

TEST(PathNameUtility, LastComponentPointerStaysInsideTheGivenLength)
{
    const char text[] = "a/bc/def/ignored";
    EXPECT_EQ(text + 5, GetLastPathNameComponentPointer(text, 8)); // "a/bc/def"
    EXPECT_EQ(text + 9, GetLastPathNameComponentPointer(text, 9)); // ends with the slash
    EXPECT_EQ(text, GetLastPathNameComponentPointer(text, 1));     // "a"
    EXPECT_EQ(text, GetLastPathNameComponentPointer(text, 0));
    EXPECT_EQ(nullptr, GetLastPathNameComponentPointer(nullptr, 0));
}

TEST(PathNameUtility, StripLeadingSlash)
{
    const PathReferenceCase cases[] = {
        {"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a", "a"}, {"", ""}, {"/a/b", "a/b"}, {"a/", "a/"},
    };
    for (const PathReferenceCase& c : cases)
        EXPECT_EQ(c.expected, ToStd(StripLeadingSlash(c.given))) << c.given;
}

TEST(PathNameUtility, ConvertBackslashesInPlace)
{
    core::string text("C:\\dir\\sub/file\\", kMemTest);
    ConvertBackslashesToSlashes(text);
    EXPECT_EQ("C:/dir/sub/file/", ToStd(text));
    EXPECT_EQ(kMemTest, text.get_memory_label());

    // A borrowed text without backslashes is left borrowed; one with backslashes is copied first.
    static const char kBorrowed[] = "a\\b";
    core::string borrowed;
    borrowed.assign_external(kBorrowed);
    ConvertBackslashesToSlashes(borrowed);
    EXPECT_EQ("a/b", ToStd(borrowed));
    EXPECT_STREQ("a\\b", kBorrowed);
}

TEST(PathNameUtility, SplitPathComponentsWithOtherSeparatorsAndLengths)
{
    const char text[] = "::a:bb:::c::tail";
    EXPECT_EQ((std::vector<std::string>{"a", "bb", "c"}), ToStd(SplitPathComponents(text, 10, ':')));
    EXPECT_TRUE(SplitPathComponents(text, 2, ':').empty());
    EXPECT_TRUE(SplitPathComponents(nullptr, 0, '/').empty());
}

TEST(PathNameUtility, StripPathPrefix)
{
    const struct
    {
        const char* path;
        const char* prefix;
        bool mustStartWith;
        const char* expected;
    } cases[] = {
        {"/data/app/file", "/data/app", true, "file"},
        {"/data/app//file", "/data/app", true, "file"},            // every leading slash after the prefix
        {"/other/app/file", "/data/app", true, "/other/app/file"}, // unchanged, slashes kept
        {"/data/app", "/data/app", true, ""},
        {"//x", "", true, "x"},                             // an empty prefix still skips slashes
        {"/root/data/app/file", "data/app", false, "file"}, // found anywhere
        {"/root/file", "data", false, "root/file"},         // not found: only leading slashes go
        {"a/b/a/b/c", "a/b", false, "a/b/c"},               // first occurrence
        {"/data/app/file", "/data/app/", true, "file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ToStd(StripPathPrefix(c.path, c.prefix, c.mustStartWith)))
            << c.path << " - " << c.prefix << " " << c.mustStartWith;
}

TEST(PathNameUtility, ReplacePathPrefix)
{
    const struct
    {
        const char* path;
        const char* oldBase;
        const char* newBase;
        const char* expected;
    } cases[] = {
        {"/old/base/file.txt", "/old/base", "/new", "/new/file.txt"},
        {"C:\\old\\sub\\f", "C:\\old", "D:\\new\\", "D:/new/sub/f"}, // backslashes of both converted
        {"/old/", "/old/", "/new", "/new"},
        {"short", "much-longer-base", "/new", "/new"}, // never erases past the end
        {"/old/f", "", "/new", "/new/old/f"},
        {"/old/f", "/old", "", "/f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ToStd(ReplacePathPrefix(c.path, c.oldBase, c.newBase))) << c.path;
}
