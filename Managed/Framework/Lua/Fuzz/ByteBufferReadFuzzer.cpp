// Fuzz entry point of the byte buffer's reads: the first bytes choose a sequence of reads (and position
// changes), the rest is the buffer's data. Reads past the end must fail with a managed exception, never
// read outside the array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Managed/Framework/Lua/ByteBuffer.h"
#include "Managed/Framework/Lua/Fuzz/LuaFuzzSupport.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartLuaHostForFuzzing();
    if (size < 1)
        return 0;
    const size_t opCount = std::min<size_t>(data[0] % 32, size - 1);
    const uint8_t* ops = data + 1;
    const uint8_t* bytes = ops + opCount;
    const size_t length = size - 1 - opCount;
    Korlex::Array* array = Korlex::NewArray(&Korlex::gByteClass, static_cast<int64_t>(length));
    if (length > 0)
        std::memcpy(array->Data<uint8_t>(), bytes, length);
    VelmoLua::ByteBuffer* buffer = VelmoLua::ByteBuffer::New(array);
    for (size_t i = 0; i < opCount; ++i)
    {
        Korlex::Exception* failure = Korlex::CatchManaged([&] {
            switch (ops[i] % 16)
            {
            case 0: buffer->ReadByte(); break;
            case 1: buffer->ReadSByte(); break;
            case 2: buffer->ReadInt16(); break;
            case 3: buffer->ReadUInt32(); break;
            case 4: buffer->ReadInt64(); break;
            case 5: buffer->ReadDouble(); break;
            case 6: buffer->ReadVarInt(); break;
            case 7: buffer->ReadInt48(); break;
            case 8: buffer->ReadString(); break;
            case 9: buffer->ReadBytes16(); break;
            case 10: buffer->ReadRemaining(); break;
            case 11: buffer->ReadInto(Korlex::NewArray(&Korlex::gByteClass, ops[i] / 16)); break;
            case 12: buffer->SetPosition(static_cast<int32_t>(ops[i]) - 128); break;
            case 13: buffer->WriteInt32(static_cast<int32_t>(ops[i])); break;
            case 14: buffer->ReadFloat(); break;
            default: buffer->Rewind(); break;
            }
        });
        (void)failure;
    }
    return 0;
}
