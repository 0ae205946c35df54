// The byte buffer through its script binding, against Lua's own string.pack and fixed byte strings.
#include <gtest/gtest.h>
#include <string>
#include "Managed/Framework/Lua/ByteBufferBinding.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"

namespace LuaHostTests
{
class ByteBufferTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        VelmoLua::ByteBufferBinding::Register(L);
        ASSERT_EQ(Run(R"lua(
            BB = VelmoFramework.ByteBuffer
            -- The bytes written so far (up to the position) as a Lua string.
            function written(b) return string.char(table.unpack(b:GetData().ToTable, 1, b.position)) end
            function hex(s) return (s:gsub('.', function(c) return string.format('%02X', c:byte()) end)) end
            function over(s) local t = { s:byte(1, -1) }; return BB(t) end
        )lua"),
                  "");
    }
};

TEST_F(ByteBufferTest, WritesMatchStringPack)
{
    struct Row
    {
        const char* write;
        const char* pack;
    };
    const Row rows[] = {
        {"b:WriteInt32(1)", "string.pack('<i4', 1)"},
        {"b:WriteInt32(-2147483648)", "string.pack('<i4', -2147483648)"},
        {"b:WriteUInt32(4294967295)", "string.pack('<I4', 4294967295)"},
        {"b:WriteUInt16(0x1234)", "string.pack('<I2', 0x1234)"},
        {"b:WriteInt16(-2)", "string.pack('<i2', -2)"},
        {"b:WriteInt64(-5)", "string.pack('<i8', -5)"},
        {"b:WriteFloat(1.5)", "string.pack('<f', 1.5)"},
        {"b:WriteDouble(-0.1)", "string.pack('<d', -0.1)"},
        {"b:WriteByte(255) b:WriteSByte(-1) b:WriteBool(true)", "string.pack('<BbB', 255, -1, 1)"},
        {"b:WriteString('abc')", "string.pack('<s1', 'abc')"},
        {"b:WriteBytes16({1, 2, 3})", "string.pack('<s2', '\\1\\2\\3')"},
        {"b:WriteInt48(2^32 + 5)", "string.pack('<I4i2', 5, 1)"},
    };
    for (const Row& row : rows)
    {
        const std::string script = std::string("local b = BB() ") + row.write + " return hex(written(b)) == hex(" +
                                   row.pack + ") or hex(written(b)) .. ' vs ' .. hex(" + row.pack + ")";
        EXPECT_EQ(Eval(script), "true") << row.write;
    }
}

TEST_F(ByteBufferTest, GoldenEncodings)
{
    struct Row
    {
        const char* write;
        const char* bytes;
    };
    const Row rows[] = {
        {"b:WriteVarInt(300)", "AC02"},
        {"b:WriteVarInt(127)", "7F"},
        {"b:WriteVarInt(128)", "8001"},
        {"b:WriteVarInt(-1)", "FFFFFFFFFFFFFFFFFF01"},
        {"b:WriteString('')", "00"},
        {"b:WriteString('\\xC3\\xA9a')", "03C3A961"},
        {"b:WriteInt48(-2)", "FEFFFFFFFFFF"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(std::string("local b = BB() ") + row.write + " return hex(written(b))"), row.bytes) << row.write;
}

TEST_F(ByteBufferTest, ReadsMatchStringPack)
{
    EXPECT_EQ(Eval(R"lua(
        local s = string.pack('<i2I2i4I4i8fdB', -3, 65535, -70000, 4000000000, -9, 0.25, 1e300, 2)
        local b = over(s)
        return table.concat({ b:ReadInt16(), b:ReadUInt16(), b:ReadInt32(), b:ReadUInt32(), b:ReadInt64(),
                              b:ReadFloat(), b:ReadDouble(), tostring(b:ReadBool()) }, ' ')
    )lua"),
              "-3 65535 -70000 4000000000 -9 0.25 1e+300 false");
    EXPECT_EQ(Eval(R"lua(
        local b = BB() b:WriteVarInt(300) b:WriteVarInt(-1) b:WriteInt48(-2) b:WriteInt48(2^40 + 5)
        b:WriteString('héllo') b:WriteBytes16({9, 8}) b.position = 0
        return table.concat({ b:ReadVarInt(), b:ReadVarInt(), b:ReadInt48(), b:ReadInt48(), b:ReadString(),
                              b:ReadBytes16().Length }, ' ')
    )lua"),
              "300 -1 -2 1099511627781 héllo 2");
    EXPECT_EQ(Eval("local b = over(string.pack('<I4I4', 0, 0x80000000)) return b:ReadInt48() .. ' ' .. b:ReadUInt64()"),
              "error: " + Eval("return select(2, pcall(function() local b = over(string.pack('<I4I4', 0, 0x80000000)) "
                               "return b:ReadInt48() .. ' ' .. b:ReadUInt64() end))"));
}

TEST_F(ByteBufferTest, GrowthPositionsAndFailures)
{
    struct Row
    {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"local b = BB() for i = 1, 33 do b:WriteByte(i) end return b.Length", "1057"},
        {"local b = BB() b.position = 30 b:WriteInt32(7) return b.Length", "1060"},
        {"local b = BB() return b.Length .. ' ' .. b.position", "32 0"},
        {"local b = over('\\1\\2') local ok = pcall(b.ReadInt32, b) return tostring(ok) .. ' ' .. b.position", "false 4"},
        {"local b = over('\\1') local ok = pcall(b.ReadSByte, b) ok = pcall(b.ReadSByte, b) return b.position", "1"},
        {"local b = over('\\2') return tostring(b:ReadBool())", "false"},
        {"local b = BB() local r = b:ReadRemaining() return r.Length .. ' ' .. b.position .. ' ' .. b:ReadRemaining().Length",
         "32 32 32"},
        {"local b = BB() b.position = 40 return select(2, pcall(b.ReadRemaining, b)):match('Overflow') ~= nil", "true"},
        {"local b = BB() b:SetData({1, 2, 3}, 9, 2) return b:ReadByte()", "3"},
        {"return select(2, pcall(BB, {}, {}))", "ByteBuffer() takes no argument or a byte array"},
        // A write that cannot land inside the array even after making room stores nothing and fails.
        {"local b = BB() b.position = 5000 local ok = pcall(b.WriteInt32, b, 1) return tostring(ok) .. ' ' .. b.Length",
         "false 1060"},
        {"local b = BB() b.position = -1 return tostring(pcall(b.WriteByte, b, 1))", "false"},
        {"local t = {} for i = 1, 65536 do t[i] = 0 end local b = BB() return tostring(pcall(b.WriteBytes16, b, t))",
         "false"},
        {"local b = BB() b:WriteVarInt(2^40) b.position = 0 return b:ReadVarInt() == 2^40", "true"},
        {"local b = over('\\5ab') return tostring(pcall(b.ReadString, b))", "false"},
        {"local b = over('\\255\\255\\255\\255\\15') return tostring(pcall(b.ReadString, b))", "false"},
        {"local b = BB() local d = b:GetData() d[1] = 65 return b:ReadByte()", "65"},
        {"return tostring(pcall(BB().WriteByte, BB(), 2.5))", "false"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.script), row.expected) << row.script;
    EXPECT_EQ(lua_gettop(L), 0);
}
} // namespace LuaHostTests
