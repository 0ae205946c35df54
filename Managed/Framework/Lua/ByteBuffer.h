#pragma once
// The scripts' growable byte buffer: a byte array (its whole length is readable data) and one read/write
// position, with little-endian fixed-width reads and writes, IEEE reals, variable-length integers
// (7-bit groups, low first), strings (a variable-length byte count, then UTF-8), 48-bit integers and
// 16-bit length-prefixed byte blocks.
//
// Writes make room first (a copy of length old + size + 1024 when the value does not fit at the
// position) and never store outside the array: a position still outside after making room raises
// System.IndexOutOfRangeException. Fixed-width reads advance the position first, then decode; a read
// past the end raises (System.ArgumentException) with the position advanced.
#include <cstdint>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Array;
class String;
} // namespace Korlex

namespace VelmoLua
{
class ByteBuffer : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    static constexpr int32_t kInitialSize = 32;
    static constexpr int32_t kGrowthSlack = 1024;

    // A buffer over a new zeroed 32-byte array, or over the given array (not copied).
    static ByteBuffer* New();
    static ByteBuffer* New(Korlex::Array* data);

    void SetData(Korlex::Array* data, int32_t position = 0);
    void Rewind() { m_Position = 0; }
    int32_t GetLength() const;
    int32_t GetPosition() const { return m_Position; }
    void SetPosition(int32_t position) { m_Position = position; }
    Korlex::Array* GetData() const { return m_Data; }
    void EnsureRoom(int32_t count);

    bool ReadBool();
    uint8_t ReadByte();
    int8_t ReadSByte();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    float ReadFloat();
    double ReadDouble();
    int64_t ReadVarInt();
    int64_t ReadInt48();
    Korlex::String* ReadString();
    Korlex::Array* ReadInto(Korlex::Array* target);
    Korlex::Array* ReadBytes16();
    ByteBuffer* ReadRemaining();

    void WriteBytes(Korlex::Array* bytes);
    void WriteByte(uint8_t value);
    void WriteSByte(int8_t value) { WriteByte(static_cast<uint8_t>(value)); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt16(int16_t value) { WriteFixed(&value, 2); }
    void WriteUInt16(uint16_t value) { WriteFixed(&value, 2); }
    void WriteInt32(int32_t value) { WriteFixed(&value, 4); }
    void WriteUInt32(uint32_t value) { WriteFixed(&value, 4); }
    void WriteInt64(int64_t value) { WriteFixed(&value, 8); }
    void WriteFloat(float value) { WriteFixed(&value, 4); }
    void WriteDouble(double value) { WriteFixed(&value, 8); }
    void WriteVarInt(uint64_t value);
    void WriteInt48(int64_t value);
    void WriteString(Korlex::String* text);
    // Arrays over 65,535 bytes do not fit the 16-bit count: System.ArgumentException.
    void WriteBytes16(Korlex::Array* bytes);

  private:
    // The old position of a read of `size` bytes, after advancing; raises past the end.
    int32_t AdvanceForRead(int32_t size);
    void WriteFixed(const void* value, int32_t size);
    void WriteRaw(const uint8_t* bytes, int32_t size);
    uint8_t* Bytes() const;

    Korlex::Array* m_Data;
    int32_t m_Position;
};
} // namespace VelmoLua
