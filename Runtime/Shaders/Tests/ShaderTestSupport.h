#pragma once
// A small stand-in for the device's built-in parameter tables, and a fixture that restarts the property
// name table over it so that ids are predictable.
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace shader_test
{
// Gives a pass of a hand-made parsed form a vertex and a fragment stage of one variant each (without code:
// enough for the device check to keep the pass).
inline void GiveVertexAndFragmentStages(SerializedPass& pass)
{
    pass.programMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
        pass.programs[stage].subPrograms.assign(1, SerializedSubProgram());
}

inline const char* const kVectors[] = {"velmo_LightColor0", "velmo_LightColor1", "velmo_LightColor2"};
inline const char* const kMatrices[] = {"glstate_matrix_projection", "velmo_MatrixV", "velmo_MatrixInvV",
                                        "velmo_MatrixVP"};
inline const char* const kTextures[] = {"white", "black", "bump"};

template <size_t N> bool FindIn(const char* const (&table)[N], const char* name, int* index)
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(table[i], name) == 0)
        {
            *index = static_cast<int>(i);
            return true;
        }
    return false;
}
template <size_t N> const char* NameIn(const char* const (&table)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : nullptr;
}

inline const BuiltinPropertyNameTables kBuiltinTables = {
    [](const char* n, int* i) { return FindIn(kVectors, n, i); },
    [](const char* n, int* i) { return FindIn(kMatrices, n, i); },
    [](const char* n, int* i) { return FindIn(kTextures, n, i); },
    [](int i) { return NameIn(kVectors, i); },
    [](int i) { return NameIn(kMatrices, i); },
    [](int i) { return NameIn(kTextures, i); },
};

class PropertyNameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Previous = SetBuiltinPropertyNameTables(&kBuiltinTables);
        FastPropertyName::StaticCleanup();
        FastPropertyName::StaticInitialize();
    }
    void TearDown() override
    {
        SetBuiltinPropertyNameTables(m_Previous);
        FastPropertyName::StaticCleanup();
        FastPropertyName::StaticInitialize();
    }
    static FastPropertyName Name(const char* text) { return FastPropertyName(text); }

  private:
    const BuiltinPropertyNameTables* m_Previous = nullptr;
};
} // namespace shader_test
