#include "Managed/Framework/Lua/ByteBuffer.h"
#include <cstring>
#include <string>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/String.h"

namespace VelmoLua
{
namespace
{
Korlex::Class gByteBufferClass{.name = "ByteBuffer",
                               .nameSpace = "VelmoFramework",
                               .parent = &Korlex::gObjectClass,
                               .instanceSize = sizeof(ByteBuffer),
                               .construct = &Korlex::ConstructAs<ByteBuffer>};

[[noreturn]] void RaiseShortRead()
{
    Korlex::RaiseException(&Korlex::gArgumentExceptionClass,
                           "Destination array is not long enough to copy all the items in the collection. Check "
                           "array index and length.");
}
} // namespace

Korlex::Class* ByteBuffer::StaticClass()
{
    return &gByteBufferClass;
}

ByteBuffer* ByteBuffer::New()
{
    return New(Korlex::NewArray(&Korlex::gByteClass, kInitialSize));
}

ByteBuffer* ByteBuffer::New(Korlex::Array* data)
{
    auto* buffer = Korlex::New<ByteBuffer>();
    buffer->m_Data = data;
    buffer->m_Position = 0;
    return buffer;
}

void ByteBuffer::SetData(Korlex::Array* data, int32_t position)
{
    m_Data = data;
    m_Position = position;
}

int32_t ByteBuffer::GetLength() const
{
    return Korlex::CheckNull(m_Data)->GetLength();
}

uint8_t* ByteBuffer::Bytes() const
{
    return m_Data->Data<uint8_t>();
}

void ByteBuffer::EnsureRoom(int32_t count)
{
    const int64_t length = GetLength();
    if (static_cast<int64_t>(m_Position) + count <= length)
        return;
    const int64_t grown = length + count + kGrowthSlack;
    Korlex::Array* larger = Korlex::NewArray(&Korlex::gByteClass, grown);
    std::memcpy(larger->Data<uint8_t>(), Bytes(), static_cast<size_t>(length));
    m_Data = larger;
}

void ByteBuffer::WriteRaw(const uint8_t* bytes, int32_t size)
{
    EnsureRoom(size);
    // The position is free to be anywhere: a store still outside the array after making room fails.
    if (m_Position < 0 || static_cast<int64_t>(m_Position) + size > GetLength())
        Korlex::RaiseIndexOutOfRange();
    if (size > 0)
        std::memcpy(Bytes() + m_Position, bytes, static_cast<size_t>(size));
    m_Position += size;
}

void ByteBuffer::WriteFixed(const void* value, int32_t size)
{
    // Little-endian host: the value's bytes are already in file order.
    WriteRaw(static_cast<const uint8_t*>(value), size);
}

void ByteBuffer::WriteByte(uint8_t value)
{
    WriteRaw(&value, 1);
}

void ByteBuffer::WriteBytes(Korlex::Array* bytes)
{
    if (bytes == nullptr)
        return;
    WriteRaw(bytes->Data<uint8_t>(), bytes->GetLength());
}

void ByteBuffer::WriteVarInt(uint64_t value)
{
    while (value >= 128)
    {
        WriteByte(static_cast<uint8_t>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    WriteByte(static_cast<uint8_t>(value));
}

void ByteBuffer::WriteInt48(int64_t value)
{
    WriteUInt32(static_cast<uint32_t>(value));
    WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) >> 32)));
}

void ByteBuffer::WriteString(Korlex::String* text)
{
    if (text == nullptr)
        Korlex::RaiseArgumentNull("value");
    const std::string utf8 = Korlex::ToUtf8(text);
    if (utf8.size() > INT32_MAX - kGrowthSlack)
        Korlex::RaiseOverflow();
    WriteVarInt(utf8.size());
    WriteRaw(reinterpret_cast<const uint8_t*>(utf8.data()), static_cast<int32_t>(utf8.size()));
}

void ByteBuffer::WriteBytes16(Korlex::Array* bytes)
{
    Korlex::CheckNull(bytes);
    if (bytes->GetLength() > 0xffff)
        Korlex::RaiseException(&Korlex::gArgumentExceptionClass,
                               "a byte block of more than 65535 bytes does not fit its 16-bit length");
    WriteUInt16(static_cast<uint16_t>(bytes->GetLength()));
    WriteRaw(bytes->Data<uint8_t>(), bytes->GetLength());
}

int32_t ByteBuffer::AdvanceForRead(int32_t size)
{
    const int32_t length = GetLength();
    const int32_t old = m_Position;
    m_Position = static_cast<int32_t>(static_cast<int64_t>(old) + size > INT32_MAX ? INT32_MAX : old + size);
    if (old < 0 || static_cast<int64_t>(old) + size > length)
        RaiseShortRead();
    return old;
}

uint8_t ByteBuffer::ReadByte()
{
    const int32_t length = GetLength();
    const int32_t old = m_Position;
    m_Position = old == INT32_MAX ? old : old + 1;
    if (old < 0 || old >= length)
        Korlex::RaiseIndexOutOfRange();
    return Bytes()[old];
}

bool ByteBuffer::ReadBool()
{
    return ReadByte() == 1;
}

int8_t ByteBuffer::ReadSByte()
{
    if (m_Position < 0 || m_Position >= GetLength())
        Korlex::RaiseIndexOutOfRange();
    return static_cast<int8_t>(Bytes()[m_Position++]);
}

#define VELMO_BYTEBUFFER_READ(Name, Type)                                                                      \
    Type ByteBuffer::Name()                                                                                   \
    {                                                                                                          \
        const int32_t at = AdvanceForRead(sizeof(Type));                                                       \
        Type value;                                                                                            \
        std::memcpy(&value, Bytes() + at, sizeof(Type));                                                       \
        return value;                                                                                          \
    }
VELMO_BYTEBUFFER_READ(ReadInt16, int16_t)
VELMO_BYTEBUFFER_READ(ReadUInt16, uint16_t)
VELMO_BYTEBUFFER_READ(ReadInt32, int32_t)
VELMO_BYTEBUFFER_READ(ReadUInt32, uint32_t)
VELMO_BYTEBUFFER_READ(ReadInt64, int64_t)
VELMO_BYTEBUFFER_READ(ReadUInt64, uint64_t)
VELMO_BYTEBUFFER_READ(ReadFloat, float)
VELMO_BYTEBUFFER_READ(ReadDouble, double)
#undef VELMO_BYTEBUFFER_READ

int64_t ByteBuffer::ReadVarInt()
{
    uint8_t byte = ReadByte();
    uint64_t result = byte & 0x7f;
    int shift = 7;
    while ((byte & 0x80) != 0 && m_Position >= 0 && m_Position < GetLength())
    {
        byte = ReadByte();
        // Groups beyond 64 bits carry nothing that fits the result.
        if (shift < 64)
            result |= static_cast<uint64_t>(byte & 0x7f) << shift;
        shift += 7;
    }
    return static_cast<int64_t>(result);
}

int64_t ByteBuffer::ReadInt48()
{
    const uint32_t low = ReadUInt32();
    const int16_t high = ReadInt16();
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(high)) << 32) | low;
}

Korlex::String* ByteBuffer::ReadString()
{
    const uint64_t count = static_cast<uint64_t>(ReadVarInt());
    const int64_t remaining = static_cast<int64_t>(GetLength()) - m_Position;
    // The count is checked against the bytes left before anything is decoded.
    if (m_Position < 0 || count > static_cast<uint64_t>(remaining < 0 ? 0 : remaining))
        RaiseShortRead();
    const int32_t at = m_Position;
    m_Position += static_cast<int32_t>(count);
    return Korlex::NewStringFromUtf8(reinterpret_cast<const char*>(Bytes() + at), static_cast<size_t>(count));
}

Korlex::Array* ByteBuffer::ReadInto(Korlex::Array* target)
{
    Korlex::CheckNull(target);
    for (int32_t i = 0; i < target->GetLength(); ++i)
        target->Data<uint8_t>()[i] = ReadByte();
    return target;
}

Korlex::Array* ByteBuffer::ReadBytes16()
{
    const uint16_t count = ReadUInt16();
    const int32_t at = m_Position;
    m_Position = at + count;
    if (at < 0 || static_cast<int64_t>(at) + count > GetLength())
        Korlex::RaiseIndexOutOfRange();
    Korlex::Array* bytes = Korlex::NewArray(&Korlex::gByteClass, count);
    std::memcpy(bytes->Data<uint8_t>(), Bytes() + at, count);
    return bytes;
}

ByteBuffer* ByteBuffer::ReadRemaining()
{
    const int32_t length = GetLength();
    if (m_Position == length)
        return New();
    if (m_Position > length || m_Position < 0)
        Korlex::RaiseOverflow();
    Korlex::Array* rest = Korlex::NewArray(&Korlex::gByteClass, length - m_Position);
    std::memcpy(rest->Data<uint8_t>(), Bytes() + m_Position, static_cast<size_t>(length - m_Position));
    m_Position = length;
    return New(rest);
}
} // namespace VelmoLua
