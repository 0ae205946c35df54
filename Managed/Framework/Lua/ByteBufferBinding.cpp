#include "Managed/Framework/Lua/ByteBufferBinding.h"
#include "Managed/Framework/Lua/ByteBuffer.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"

namespace VelmoLua
{
namespace
{
using B = LuaBindingBase;

Korlex::Array* CheckBytesArgument(lua_State* L, int index)
{
    return B::CheckArray(L, index, &Korlex::gByteClass);
}

// A read: true and the value pushed by the pusher.
#define VELMO_BB_READ(Name, Push)                                                                              \
    int Name(lua_State* L)                                                                                     \
    {                                                                                                          \
        return B::Guard(L, [L] {                                                                               \
            ByteBuffer* self = B::CheckSelfAs<ByteBuffer>(L);                                                  \
            auto value = self->Name();                                                                         \
            B::PushSuccessFlag(L, true);                                                                       \
            Push(L, value);                                                                                    \
            return 2;                                                                                          \
        });                                                                                                    \
    }
// A write of one argument read by the reader.
#define VELMO_BB_WRITE(Name, Read)                                                                             \
    int Name(lua_State* L)                                                                                     \
    {                                                                                                          \
        return B::Guard(L, [L] {                                                                               \
            ByteBuffer* self = B::CheckSelfAs<ByteBuffer>(L);                                                  \
            self->Name(Read(L, 2));                                                                            \
            return B::ReturnOk(L);                                                                             \
        });                                                                                                    \
    }

void PushInteger(lua_State* L, int64_t value)
{
    lua_pushinteger(L, value);
}
void PushUnsigned64(lua_State* L, uint64_t value)
{
    lua_pushinteger(L, static_cast<lua_Integer>(value));
}
void PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
}
void PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}
void PushArray(lua_State* L, Korlex::Array* value)
{
    B::PushVarObject(L, value);
}
void PushText(lua_State* L, Korlex::String* value)
{
    B::PushString(L, value);
}
void PushBuffer(lua_State* L, ByteBuffer* value)
{
    B::PushObject(L, value);
}
template <class I> I ReadInt(lua_State* L, int index)
{
    return B::CheckInteger<I>(L, index);
}
Korlex::String* ReadText(lua_State* L, int index)
{
    return B::CheckString(L, index);
}

VELMO_BB_READ(ReadBool, PushBool)
VELMO_BB_READ(ReadByte, PushInteger)
VELMO_BB_READ(ReadSByte, PushInteger)
VELMO_BB_READ(ReadInt16, PushInteger)
VELMO_BB_READ(ReadUInt16, PushInteger)
VELMO_BB_READ(ReadInt32, PushInteger)
VELMO_BB_READ(ReadUInt32, PushInteger)
VELMO_BB_READ(ReadInt64, PushInteger)
VELMO_BB_READ(ReadUInt64, PushUnsigned64)
VELMO_BB_READ(ReadFloat, PushNumber)
VELMO_BB_READ(ReadDouble, PushNumber)
VELMO_BB_READ(ReadVarInt, PushInteger)
VELMO_BB_READ(ReadInt48, PushInteger)
VELMO_BB_READ(ReadString, PushText)
VELMO_BB_READ(ReadBytes16, PushArray)
VELMO_BB_READ(ReadRemaining, PushBuffer)
VELMO_BB_READ(GetData, PushArray)
VELMO_BB_WRITE(WriteBool, B::CheckBool)
VELMO_BB_WRITE(WriteByte, ReadInt<uint8_t>)
VELMO_BB_WRITE(WriteSByte, ReadInt<int8_t>)
VELMO_BB_WRITE(WriteInt16, ReadInt<int16_t>)
VELMO_BB_WRITE(WriteUInt16, ReadInt<uint16_t>)
VELMO_BB_WRITE(WriteInt32, ReadInt<int32_t>)
VELMO_BB_WRITE(WriteUInt32, ReadInt<uint32_t>)
VELMO_BB_WRITE(WriteInt64, ReadInt<int64_t>)
VELMO_BB_WRITE(WriteVarInt, ReadInt<uint64_t>)
VELMO_BB_WRITE(WriteInt48, ReadInt<int64_t>)
VELMO_BB_WRITE(WriteFloat, B::CheckFloat)
VELMO_BB_WRITE(WriteDouble, B::CheckDouble)
VELMO_BB_WRITE(WriteString, ReadText)
VELMO_BB_WRITE(WriteBytes, CheckBytesArgument)
VELMO_BB_WRITE(WriteBytes16, CheckBytesArgument)
#undef VELMO_BB_READ
#undef VELMO_BB_WRITE

int Rewind(lua_State* L)
{
    return B::Guard(L, [L] {
        B::CheckSelfAs<ByteBuffer>(L)->Rewind();
        return B::ReturnOk(L);
    });
}

int ReadInto(lua_State* L)
{
    return B::Guard(L, [L] {
        ByteBuffer* self = B::CheckSelfAs<ByteBuffer>(L);
        Korlex::Array* target = self->ReadInto(CheckBytesArgument(L, 2));
        B::PushSuccessFlag(L, true);
        B::PushVarObject(L, target);
        return 2;
    });
}

int SetData(lua_State* L)
{
    return B::Guard(L, [L] {
        ByteBuffer* self = B::CheckSelfAs<ByteBuffer>(L);
        const int top = lua_gettop(L);
        if (top == 2)
            self->SetData(CheckBytesArgument(L, 2));
        else if (top == 4)
        {
            Korlex::Array* data = CheckBytesArgument(L, 2);
            B::CheckInteger<int32_t>(L, 3); // accepted, not used
            self->SetData(data, B::CheckInteger<int32_t>(L, 4));
        }
        else
            return B::ReturnLuaErrorMessage(L, "SetData takes a byte array, or a byte array, a count and a position");
        return B::ReturnOk(L);
    });
}

int GetLength(lua_State* L)
{
    return B::Guard(L, [L] {
        const int32_t length = B::CheckSelfAs<ByteBuffer>(L)->GetLength();
        B::PushSuccessFlag(L, true);
        lua_pushinteger(L, length);
        return 2;
    });
}

int GetPosition(lua_State* L)
{
    return B::Guard(L, [L] {
        const int32_t position = B::CheckSelfAs<ByteBuffer>(L)->GetPosition();
        B::PushSuccessFlag(L, true);
        lua_pushinteger(L, position);
        return 2;
    });
}

int SetPosition(lua_State* L)
{
    return B::Guard(L, [L] {
        ByteBuffer* self = B::CheckSelfAs<ByteBuffer>(L);
        self->SetPosition(B::CheckInteger<int32_t>(L, 2));
        return B::ReturnOk(L);
    });
}

int New(lua_State* L)
{
    return B::Guard(L, [L] {
        const int top = lua_gettop(L);
        ByteBuffer* buffer = nullptr;
        if (top == 1)
            buffer = ByteBuffer::New();
        else if (top == 2)
            buffer = ByteBuffer::New(CheckBytesArgument(L, 2));
        else
            return B::ReturnLuaErrorMessage(L, "ByteBuffer() takes no argument or a byte array");
        B::PushSuccessFlag(L, true);
        B::PushObject(L, buffer);
        return 2;
    });
}

struct Member
{
    const char* name;
    lua_CFunction function;
};
constexpr Member kMembers[] = {
    {"SetData", &SetData},         {"Rewind", &Rewind},           {"GetData", &GetData},
    {"ReadBool", &ReadBool},       {"ReadInt32", &ReadInt32},     {"ReadUInt32", &ReadUInt32},
    {"ReadSByte", &ReadSByte},     {"ReadByte", &ReadByte},       {"ReadUByte", &ReadByte},
    {"ReadInto", &ReadInto},       {"ReadInt8", &ReadSByte},      {"ReadInt16", &ReadInt16},
    {"ReadUInt16", &ReadUInt16},   {"ReadShort", &ReadInt16},     {"ReadUShort", &ReadUInt16},
    {"ReadInt64", &ReadInt64},     {"ReadFloat", &ReadFloat},     {"ReadDouble", &ReadDouble},
    {"ReadString", &ReadString},   {"WriteBytes", &WriteBytes},   {"WriteBool", &WriteBool},
    {"WriteInt32", &WriteInt32},   {"WriteUInt32", &WriteUInt32}, {"WriteSByte", &WriteSByte},
    {"WriteByte", &WriteByte},     {"WriteUByte", &WriteByte},    {"WriteInt8", &WriteSByte},
    {"WriteUInt16", &WriteUInt16}, {"WriteInt16", &WriteInt16},   {"WriteFloat", &WriteFloat},
    {"WriteDouble", &WriteDouble}, {"WriteString", &WriteString}, {"WriteInt64", &WriteInt64},
    {"ReadVarInt", &ReadVarInt},   {"WriteVarInt", &WriteVarInt}, {"ReadInt48", &ReadInt48},
    {"ReadLong48", &ReadInt48},    {"WriteInt48", &WriteInt48},   {"ReadRemaining", &ReadRemaining},
    {"ReadUInt64", &ReadUInt64},   {"ReadBytes16", &ReadBytes16}, {"WriteBytes16", &WriteBytes16},
};
static_assert(std::size(kMembers) == 42, "the byte buffer binding has 42 methods");
} // namespace

void ByteBufferBinding::Register(lua_State* L)
{
    B::OpenTypeTable(L, "VelmoFramework.ByteBuffer");
    for (const Member& member : kMembers)
        B::AddMember(L, member.name, member.function, true);
    B::AddProperty(L, Strings::kLengthMember, &GetLength, nullptr, true);
    B::AddProperty(L, "position", &GetPosition, &SetPosition, true);
    B::CreateTypeMetatable(L, &New, ByteBuffer::StaticClass(), nullptr);
}
} // namespace VelmoLua
