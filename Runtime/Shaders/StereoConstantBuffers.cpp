#include "Runtime/Shaders/StereoConstantBuffers.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
struct StereoBufferText
{
    const char* name;
    int32_t size;
};
constexpr StereoBufferText kStereoBuffers[] = {
    {"VelmoStereoGlobals", 1088},
    {"VelmoStereoGlobals_LeftRight", 1088},
    {"VelmoStereoEyeIndex", 16},
    {"VelmoEyeIndex_Left", 16},
    {"VelmoEyeIndex_Right", 16},
    {"VelmoStereoEyeIndices", 32},
    {"VelmoStereoEyeIndices_LeftRight", 32},
    {"VelmoDrawCallInfo", 16},
};
static_assert(sizeof(kStereoBuffers) / sizeof(kStereoBuffers[0]) == kBuiltinStereoBufferCount);

struct StereoBufferTable
{
    BuiltinStereoConstantBuffer records[kBuiltinStereoBufferCount];
    StereoBufferTable()
    {
        for (int i = 0; i < kBuiltinStereoBufferCount; ++i)
            records[i] = {FastPropertyName::InitId(kStereoBuffers[i].name), kStereoBuffers[i].size};
    }
};
} // namespace

const BuiltinStereoConstantBuffer* GetBuiltinStereoConstantBuffers()
{
    static const StereoBufferTable table;
    return table.records;
}

int FindBuiltinStereoConstantBuffer(int32_t name)
{
    const BuiltinStereoConstantBuffer* records = GetBuiltinStereoConstantBuffers();
    for (int i = 0; i < kBuiltinStereoBufferCount; ++i)
        if (records[i].name == name)
            return i;
    return -1;
}
