// The name table of a serialized pass: names shared by variants, stages and kinds of record get one index,
// and reading restores names and keyword sets from it.
#include <gtest/gtest.h>
#include "Runtime/Shaders/SerializedShader.h"

namespace
{
SerializedSubProgram Variant(const char* keyword, const char* texture)
{
    SerializedSubProgram variant;
    variant.AddVectorParam("_Color", 0, 0, 0, 4);
    variant.AddTextureParam(texture, 0, -1, false, 2);
    variant.AddConstantBuffer("PerDraw", 32);
    variant.AddVectorParam("_Tint", 0, 0, 0, 4);
    variant.AddStructParam("Light", 16, 1, 16);
    variant.AddVectorParam("Light.color", 0, 0, 0, 4);
    variant.AddConstantBufferBinding("PerDraw", 1);
    variant.keywords.Enable(ShaderKeywordMap::Create(keyword));
    return variant;
}

TEST(SerializedPassNames, SharedNamesGetOneIndexAndComeBackAfterARead)
{
    SerializedPass pass;
    pass.programMask = (1u << 1) | (1u << 2);
    pass.programs[1].subPrograms = {Variant("PASS_KW_A", "_MainTex"), Variant("PASS_KW_B", "_MainTex")};
    pass.programs[2].subPrograms = {Variant("PASS_KW_A", "_BumpMap")};
    pass.BuildNameIndices();
    // First met, first numbered: vectors, textures, buffer names, buffer contents, bindings, then keywords.
    EXPECT_EQ(0, pass.nameIndices.at("_Color"));
    EXPECT_EQ(1, pass.nameIndices.at("_MainTex"));
    EXPECT_EQ(2, pass.nameIndices.at("PerDraw"));
    EXPECT_EQ(3, pass.nameIndices.at("_Tint"));
    EXPECT_EQ(4, pass.nameIndices.at("Light"));
    EXPECT_EQ(5, pass.nameIndices.at("color"));
    const SerializedSubProgram& first = pass.programs[1].subPrograms[0];
    const SerializedSubProgram& second = pass.programs[1].subPrograms[1];
    EXPECT_EQ(first.vectorParams[0].nameIndex, second.vectorParams[0].nameIndex);
    EXPECT_EQ(pass.nameIndices.at("PerDraw"), first.constantBufferBindings[0].nameIndex);
    ASSERT_EQ(1u, first.keywordIndices.size());
    EXPECT_EQ(pass.nameIndices.at("PASS_KW_A"), first.keywordIndices[0]);
    EXPECT_EQ(pass.nameIndices.at("_BumpMap"), pass.programs[2].subPrograms[0].textureParams[0].nameIndex);

    // As a read leaves it: indices only, names and keyword sets gone.
    SerializedPass read = pass;
    for (int stage : {1, 2})
        for (SerializedSubProgram& variant : read.programs[stage].subPrograms)
        {
            variant.vectorParams[0].name.clear();
            variant.textureParams[0].name.clear();
            variant.constantBuffers[0].structParams[0].vectorMembers[0].name.clear();
            variant.keywords.Reset();
        }
    read.RestoreNames();
    const SerializedSubProgram& restored = read.programs[2].subPrograms[0];
    EXPECT_EQ("_Color", restored.vectorParams[0].name);
    EXPECT_EQ("_BumpMap", restored.textureParams[0].name);
    EXPECT_EQ("color", restored.constantBuffers[0].structParams[0].vectorMembers[0].name);
    EXPECT_TRUE(restored.keywords.IsEnabled(ShaderKeywordMap::Create("PASS_KW_A")));
    EXPECT_EQ(1, restored.keywords.Count());
    EXPECT_TRUE(read.programs[1].subPrograms[1].keywords.IsEnabled(ShaderKeywordMap::Create("PASS_KW_B")));

    // An index the table does not hold leaves its record's name as it is; a stage outside the mask adds
    // nothing.
    read.programs[2].subPrograms[0].vectorParams[0].nameIndex = 999;
    read.programs[2].subPrograms[0].vectorParams[0].name = "kept";
    read.RestoreNames();
    EXPECT_EQ("kept", read.programs[2].subPrograms[0].vectorParams[0].name);
    SerializedPass masked;
    masked.programMask = 1u << 1;
    masked.programs[3].subPrograms = {Variant("PASS_KW_C", "_Unlisted")};
    masked.BuildNameIndices();
    EXPECT_TRUE(masked.nameIndices.empty());
}
} // namespace
