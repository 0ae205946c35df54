#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "network/tools/GameTool.h"
#include "network/tools/Md5.h"
#include "network/tools/Tests/ToolTestBytes.h"

namespace
{
std::string Md5HexOf(const std::vector<uint8_t>& bytes)
{
    return qev_tool_md5_hex(bytes.data(), static_cast<int32_t>(bytes.size()));
}
} // namespace

TEST(Md5, MatchesTheRfc1321TestSuite)
{
    const struct
    {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        std::string input = c.input;
        EXPECT_EQ(c.digest, std::string(qev_tool_md5_hex(reinterpret_cast<const uint8_t*>(input.data()),
                                                         static_cast<int32_t>(input.size()))))
            << '"' << c.input << '"';
    }
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", std::string(qev_tool_md5_hex(nullptr, 0)));
}

TEST(Md5, MatchesAnIndependentReferenceAcrossPaddingBoundaries)
{
    // Digests computed once with Python's hashlib over ToolTestBytes(n, 3).
    const struct
    {
        size_t length;
        const char* digest;
    } cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e"},     {1, "68b329da9893e34099c7d8ad5cb9c940"},
        {3, "c47e2521b436b85261bf44136deccf57"},     {55, "7de440df5641497621ce7cc4cc8009a4"},
        {56, "5636e535f6f9aabf877dadd1faf0c547"},    {57, "efdccb9f9971c96f30db4221ac7aff92"},
        {63, "04ea5ea6b93d26b941b9b64a9ffb03b2"},    {64, "7600bc68595320dc38343d9904e27b93"},
        {65, "6be3e34799671c91233d69f56e8861f5"},    {119, "de998ebe478b8d477e23f2480910d75c"},
        {120, "7e1850c8b582151b93cebc4dd3f5336d"},   {127, "67f1a5af86b11072eb9d854dd9337e9c"},
        {128, "6df8e7d4dbb2f812643bb6be870fd347"},   {129, "387f505cab1c8475c0983322f57adec3"},
        {1000, "acfd714235abdd692da72563dd833f34"},  {4096, "dd85affb8ecddb34a673ef1f6b0655aa"},
        {65537, "9690db72d77ec5c9b00da6bad5b4b4ed"}, {1000003, "0c5dc3e40579b582178aee8b9e804f40"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = ToolTestBytes(c.length, 3);
        EXPECT_EQ(c.digest, Md5HexOf(bytes)) << c.length << " bytes";

        // Fed in uneven pieces, the incremental form gives the same digest.
        Md5 md5;
        size_t offset = 0;
        for (size_t piece = 1; offset < bytes.size(); piece = piece * 3 + 1)
        {
            size_t take = std::min(piece, bytes.size() - offset);
            md5.Update(bytes.data() + offset, take);
            offset += take;
        }
        uint8_t digest[Md5::kDigestSize];
        md5.Final(digest);
        EXPECT_EQ(c.digest, ToolTestHex(digest, sizeof(digest))) << c.length << " bytes in pieces";
    }
}

namespace
{
std::vector<std::string> gMd5LogLines;
void CollectMd5Log(const char* text)
{
    gMd5LogLines.push_back(text);
}
} // namespace

TEST(Md5, ResultBufferIsSharedAndInvalidBuffersAreRefused)
{
    const char* first = qev_tool_md5_hex(reinterpret_cast<const uint8_t*>("a"), 1);
    EXPECT_STREQ("0cc175b9c0f1b6a831c399e269772661", first);
    const char* second = qev_tool_md5_hex(reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(first, second);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", first);

    qev_tool_set_logger(&CollectMd5Log);
    gMd5LogLines.clear();
    EXPECT_STREQ("", qev_tool_md5_hex(reinterpret_cast<const uint8_t*>("abc"), -1));
    EXPECT_STREQ("", qev_tool_md5_hex(nullptr, 16));
    qev_tool_set_logger(nullptr);
    ASSERT_EQ(2u, gMd5LogLines.size());
    EXPECT_EQ("qev_tool_md5_hex: invalid buffer (-1 bytes)", gMd5LogLines[0]);
}
