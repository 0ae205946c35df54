// Fuzz entry of packed bit vectors as they arrive from files: the input gives a vector's item count, bit
// size, range and start and its data bytes; the vector is decoded as a float, integer and quaternion
// vector whenever it passes its check, then the three as a compressed rotation curve; the decoders must
// never read or write outside their arrays.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Math/CompressedAnimationCurve.h"
#include "Runtime/Math/PackedBitVector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13)
        return 0;
    uint32_t items;
    float range, start;
    std::memcpy(&items, data, 4);
    std::memcpy(&range, data + 4, 4);
    std::memcpy(&start, data + 8, 4);
    const uint8_t bits = data[12];
    items %= 1u << 16; // stays fast
    const uint8_t* bytes = data + 13;
    const size_t byteCount = size - 13;

    PackedBitVectorFloat f;
    f.m_NumItems = items;
    f.m_Range = range;
    f.m_Start = start;
    f.m_BitSize = bits;
    f.m_Data.assign(bytes, bytes + byteCount);
    if (f.IsValid())
    {
        std::vector<float> out(items);
        f.Decode(out.data(), 1, 4);
        if (items >= 2)
            f.Decode(out.data(), 2, 8, 1, int(items / 2) - 1);
    }
    PackedBitVectorInt i;
    i.m_NumItems = items;
    i.m_BitSize = bits;
    i.m_Data.assign(bytes, bytes + byteCount);
    if (i.IsValid())
    {
        std::vector<uint32_t> out(items);
        i.Decode(out.data());
        std::vector<uint16_t> narrow(items);
        i.Decode(narrow.data());
        PackedBitVectorInt again;
        again.Encode(out.data(), out.size());
    }
    PackedBitVectorQuat q;
    q.m_NumItems = items;
    q.m_Data.assign(bytes, bytes + byteCount);
    if (q.IsValid())
    {
        std::vector<float> out(size_t(items) * 4);
        q.Decode(out.data());
        PackedBitVectorQuat again;
        again.Encode(out.data(), items);
    }
    // The three as a compressed rotation curve: decompressed only when their counts fit together.
    CompressedAnimationCurve curve;
    curve.m_Times = i;
    curve.m_Values = q;
    curve.m_Slopes = f;
    AnimationCurveQuat rotation;
    curve.DecompressRotationCurve(rotation);
    return 0;
}
