#pragma once
// The CPU copy of a GLSL program's loose uniform values (values outside uniform buffers): a write that
// changes a value stamps its entry, and an upload sends only the entries stamped since the program's
// last upload. Every value starts as the quiet-NaN pattern, so the first write of any value counts as a
// change, even a write of 0.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

// Value types of program parameters (the serialized "m_Type") the GLSL back end tells apart; the others
// are integers.
inline constexpr int32_t kGlslParamTypeFloat = 0;
inline constexpr int32_t kGlslParamTypeUInt = 5;

class GlesUniformCache
{
  public:
    struct Entry
    {
        int32_t name;
        uint32_t offset; // first float in the value array
        uint32_t stamp;  // when the value last changed
    };

    // One entry per parameter, in order; locations[i] = params[i].index.
    void Build(const ProgramValueParam* params, size_t count, std::vector<int32_t>& locations);
    // Floats a parameter takes: columns × max(array size, 1) × rows.
    static uint32_t FloatCount(const ProgramValueParam& param);

    // Writes the parameter's value (FloatCount floats, or integers stored in the same slots); when it
    // differs from the cached one the entry takes the stamp. Answers whether it changed.
    // With `force` the value is stored and stamped even when equal (long arrays are not compared).
    bool SetValue(size_t index, const ProgramValueParam& param, const void* data, uint32_t stamp,
                  bool force = false);
    // Uploads every entry stamped at or after `stamp` to the program in use; answers how many went to GL.
    int Upload(GlesApi& api, const ProgramValueParam* params, const int32_t* locations, uint32_t stamp) const;

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    const float* GetValues(size_t index) const { return m_Values.data() + m_Entries[index].offset; }
    size_t GetValueCount() const { return m_Values.size(); }

  private:
    std::vector<Entry> m_Entries;
    std::vector<float> m_Values;
};
