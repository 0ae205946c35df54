// Untrusted crunch containers: info, begin, every level of every face into exact buffers, end.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Platform/Kits/Crunch/CrunchKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    crunch::TextureInfo info;
    if (!crunch::GetTextureInfo(data, size, info))
        return 0;
    crunch::UnpackContext* context = crunch::UnpackBegin(data, size);
    if (context == nullptr)
        return 0;
    for (uint32_t level = 0; level < info.levels; ++level)
    {
        const uint32_t w = info.width >> level ? info.width >> level : 1;
        const uint32_t h = info.height >> level ? info.height >> level : 1;
        const uint32_t pitch = (w + 3) / 4 * info.bytesPerBlock;
        const size_t bytes = size_t(pitch) * ((h + 3) / 4);
        // Callers size the destination from the texture's own (checked) sizes; keep the harness's small.
        if (bytes * info.faces > (size_t(64) << 20))
            break;
        std::vector<std::vector<uint8_t>> faces(info.faces, std::vector<uint8_t>(bytes));
        std::vector<void*> pointers;
        for (auto& f : faces)
            pointers.push_back(f.data());
        crunch::UnpackLevel(context, pointers.data(), info.faces, bytes, pitch, level);
    }
    crunch::UnpackEnd(context);
    return 0;
}
