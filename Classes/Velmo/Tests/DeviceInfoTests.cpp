// Device information: the generation table and the tables derived from it, the CJK font order, the
// folders, and the answers read from the system, checked against independent sources.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include "Classes/ShellFunctions.h"
#include "Classes/Velmo/DeviceInfo.h"

TEST(DeviceGeneration, ModelTable)
{
    struct Case
    {
        const char* model;
        int generation;
    };
    const Case cases[] = {
        {"iPhone2,1", 3}, {"iPhone2,10", 10001}, {"iPhone3,1", 8}, {"iPhone4,1", 11}, {"iPhone5,2", 13},
        {"iPhone5,3", 17}, {"iPhone5,", 13}, {"iPhone6,2", 18}, {"iPhone7,2", 21}, {"iPhone7,1", 22},
        {"iPhone8,1", 25}, {"iPhone8,2", 26}, {"iPhone8,4", 29}, {"iPhone9,3", 31}, {"iPhone9,4", 32},
        {"iPhone10,4", 37}, {"iPhone10,5", 38}, {"iPhone10,6", 39}, {"iPhone11,8", 42}, {"iPhone11,2", 40},
        {"iPhone11,6", 41}, {"iPhone12,1", 48}, {"iPhone12,3", 49}, {"iPhone12,5", 50}, {"iPhone12,50", 10001},
        {"iPhone13,1", 10001}, {"iPod4,1", 9}, {"iPod5,1", 14}, {"iPod7,1", 33}, {"iPod9,1", 10003},
        {"iPad2,4", 10}, {"iPad2,5", 15}, {"iPad3,3", 12}, {"iPad3,4", 16}, {"iPad4,3", 19}, {"iPad4,6", 20},
        {"iPad4,7", 23}, {"iPad5,0", 10002}, {"iPad5,2", 28}, {"iPad5,3", 24}, {"iPad6,8", 27}, {"iPad6,4", 30},
        {"iPad6,12", 34}, {"iPad6,1", 10002}, {"iPad7,2", 35}, {"iPad7,4", 36}, {"iPad7,5", 10002},
        {"iPad8,4", 43}, {"iPad8,5", 44}, {"iPad8,0", 10002}, {"iPad4,99999999999999999999", 23},
        {"x86_64", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.generation, DeviceGenerationFromModel(c.model)) << c.model;
    EXPECT_EQ(0, DeviceGenerationFromModel(nullptr));
}

TEST(DeviceGeneration, DensityUpsideDownAndStylus)
{
    struct Case
    {
        int generation;
        float dpi;
        bool upsideDown;
        bool stylus;
    };
    const Case cases[] = {
        {3, 163, true, false},   {10, 132, true, false},   {27, 264, true, true},   {30, 264, true, true},
        {35, 264, true, true},   {36, 264, true, true},    {8, 326, true, false},   {22, 401, true, false},
        {39, 458, false, false}, {42, 326, false, false},  {43, 264, true, false},  {48, 326, false, false},
        {50, 458, false, false}, {10001, 326, true, false}, {10002, 264, true, false}, {10003, 326, true, false},
        {0, 0, true, false},     {45, 0, true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.dpi, ScreenDpiForGeneration(c.generation)) << c.generation;
        EXPECT_EQ(c.upsideDown, UpsideDownAllowedForGeneration(c.generation)) << c.generation;
        EXPECT_EQ(c.stylus, StylusCapableGeneration(c.generation)) << c.generation;
    }
}

TEST(DeviceInfo, CJKFallbackOrderByLanguage)
{
    const char* fonts[4];
    CJKFontFallbackOrder("zh-Hans-CN", fonts);
    EXPECT_STREQ("Heiti TC", fonts[0]);
    EXPECT_STREQ("Apple SD Gothic Neo", fonts[3]);
    CJKFontFallbackOrder("ko-KR", fonts);
    EXPECT_STREQ("Apple SD Gothic Neo", fonts[0]);
    EXPECT_STREQ("Heiti SC", fonts[3]);
    for (const char* language : {"ja-JP", "k", static_cast<const char*>(nullptr)})
    {
        CJKFontFallbackOrder(language, fonts);
        EXPECT_STREQ("Hiragino Kaku Gothic ProN", fonts[0]);
        EXPECT_STREQ("Heiti TC", fonts[1]);
    }
}

TEST(DeviceInfo, LanguageTagsFromLocales)
{
    EXPECT_EQ("zh-CN", LanguageTagFromLocale("zh_CN.UTF-8"));
    EXPECT_EQ("ko-KR", LanguageTagFromLocale("ko_KR"));
    EXPECT_EQ("sr-RS", LanguageTagFromLocale("sr_RS@latin"));
    EXPECT_EQ("", LanguageTagFromLocale("C"));
    EXPECT_EQ("", LanguageTagFromLocale("C.UTF-8"));
    EXPECT_EQ("", LanguageTagFromLocale("POSIX"));
    EXPECT_EQ("", LanguageTagFromLocale(nullptr));
}

TEST(DeviceInfo, FoldersFollowTheXdgBaseDirectories)
{
    ShellFolders folders = ShellFoldersFor("/home/u", nullptr, nullptr);
    EXPECT_EQ("/home/u/.local/share/velmo/Documents", folders.documents);
    EXPECT_EQ("/home/u/.local/share/velmo/Library", folders.library);
    EXPECT_EQ("/home/u/.cache/velmo", folders.caches);
    folders = ShellFoldersFor("/home/u", "/data", "relative/cache");
    EXPECT_EQ("/data/velmo/Documents", folders.documents);
    EXPECT_EQ("/home/u/.cache/velmo", folders.caches);
    folders = ShellFoldersFor(nullptr, nullptr, nullptr);
    EXPECT_EQ("", folders.documents);
    EXPECT_EQ("", folders.caches);
}

TEST(DeviceInfo, PhysicalMemoryMatchesTheKernelsTotal)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long kilobytes = 0;
    ASSERT_TRUE(meminfo >> key >> kilobytes);
    ASSERT_EQ("MemTotal:", key);
    EXPECT_EQ(kilobytes / 1024, VelmoPhysicalMemoryMB());
}

TEST(DeviceInfo, ExcludeFromBackupSetsAndRemovesTheMarker)
{
    const char* buildDir = getenv("VELMO_BUILD_DIR");
    std::string path = std::string(buildDir != nullptr ? buildDir : ".") + "/exclude-from-backup-" + std::to_string(getpid());
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    fclose(file);
    if (!VelmoSetExcludeFromBackup(path.c_str(), true))
    {
        const int error = errno;
        unlink(path.c_str());
        if (error == ENOTSUP || error == EPERM)
            GTEST_SKIP() << "this file system has no user extended attributes";
        FAIL() << strerror(error);
    }
    unsigned char value[4] = {};
    EXPECT_EQ(1, getxattr(path.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)));
    EXPECT_EQ(1, value[0]);
    EXPECT_TRUE(VelmoSetExcludeFromBackup(path.c_str(), false));
    EXPECT_EQ(-1, getxattr(path.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)));
    // Removing a marker that is not there fails and changes nothing.
    EXPECT_FALSE(VelmoSetExcludeFromBackup(path.c_str(), false));
    EXPECT_FALSE(VelmoSetExcludeFromBackup("/nonexistent/velmo", true));
    EXPECT_FALSE(VelmoSetExcludeFromBackup(nullptr, true));
    unlink(path.c_str());
}
