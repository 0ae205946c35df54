// Fuzz entry of the binary program data reader: the input is one program data block. A record read from it
// must hold only what fits the input (its code no longer than the input), and a block of a version below
// the first must be refused.
#include <cstdint>
#include <cstring>
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Testing/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();
    ShaderKeywordMap::Initialize();
    const std::unique_ptr<SerializedSubProgram> record = ReadBinaryProgramData(data, data + size);
    const int type = GetBinaryProgramDataType(data, data + size);
    if (record != nullptr)
    {
        FuzzCheck(record->code.size() <= size, "binary program data", "code longer than the input");
        FuzzCheck(record->gpuProgramType == static_cast<int8_t>(type), "binary program data", "type differs");
        for (const ShaderBindChannel& pair : record->channels.channels)
            FuzzCheck(pair.target != -1, "binary program data", "a pair without target was stored");
    }
    if (size >= 4)
    {
        uint32_t version;
        std::memcpy(&version, data, 4);
        if (version < kMinBinaryProgramDataVersion)
            FuzzCheck(record == nullptr && type == 0, "binary program data", "an old version was read");
    }
    return 0;
}
