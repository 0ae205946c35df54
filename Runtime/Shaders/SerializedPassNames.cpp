// The name table of a serialized pass: built before the pass is written, read back into the variants'
// records after it is read.
#include <unordered_map>
#include "Runtime/Shaders/SerializedShader.h"

namespace
{
// Visits every named record of a variant in the table's order: vector, matrix, texture, random-write
// parameters; the constant buffers' names; each buffer's vectors, matrices, structure names and their
// members; then the constant-buffer bindings and the buffer parameters.
template <class Visit> void VisitNames(SerializedSubProgram& p, Visit visit)
{
    for (auto& r : p.vectorParams)
        visit(r.name, r.nameIndex);
    for (auto& r : p.matrixParams)
        visit(r.name, r.nameIndex);
    for (auto& r : p.textureParams)
        visit(r.name, r.nameIndex);
    for (auto& r : p.uavParams)
        visit(r.name, r.nameIndex);
    for (auto& cb : p.constantBuffers)
        visit(cb.name, cb.nameIndex);
    for (auto& cb : p.constantBuffers)
    {
        for (auto& r : cb.vectorParams)
            visit(r.name, r.nameIndex);
        for (auto& r : cb.matrixParams)
            visit(r.name, r.nameIndex);
        for (auto& s : cb.structParams)
            visit(s.name, s.nameIndex);
        for (auto& s : cb.structParams)
        {
            for (auto& r : s.vectorMembers)
                visit(r.name, r.nameIndex);
            for (auto& r : s.matrixMembers)
                visit(r.name, r.nameIndex);
        }
    }
    for (auto& r : p.constantBufferBindings)
        visit(r.name, r.nameIndex);
    for (auto& r : p.bufferParams)
        visit(r.name, r.nameIndex);
}
} // namespace

void SerializedPass::BuildNameIndices()
{
    nameIndices.clear();
    auto indexOf = [this](const std::string& name)
    {
        auto found = nameIndices.find(name);
        if (found != nameIndices.end())
            return found->second;
        const int32_t index = static_cast<int32_t>(nameIndices.size());
        nameIndices.emplace(name, index);
        return index;
    };
    for (int stage = 0; stage < 6; ++stage)
    {
        if ((programMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& subProgram : programs[stage].subPrograms)
            VisitNames(subProgram, [&](std::string& name, int32_t& nameIndex) { nameIndex = indexOf(name); });
        for (SerializedSubProgram& subProgram : programs[stage].subPrograms)
        {
            std::vector<uint16_t>().swap(subProgram.keywordIndices);
            for (int keyword = 0; keyword < kMaxShaderKeywords; ++keyword)
                if (subProgram.keywords.IsEnabled(keyword))
                    subProgram.keywordIndices.push_back(
                        static_cast<uint16_t>(indexOf(ShaderKeywordMap::GetName(keyword))));
        }
    }
}

void SerializedPass::RestoreNames()
{
    std::unordered_map<int32_t, const std::string*> names;
    names.reserve(nameIndices.size());
    for (const auto& [name, index] : nameIndices)
        names.emplace(index, &name);
    for (int stage = 0; stage < 6; ++stage)
    {
        if ((programMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& subProgram : programs[stage].subPrograms)
        {
            VisitNames(subProgram,
                       [&](std::string& name, int32_t& nameIndex)
                       {
                           if (nameIndex == -1)
                               return;
                           auto found = names.find(nameIndex);
                           if (found != names.end())
                               name = *found->second;
                       });
            subProgram.keywords.Reset();
            for (uint16_t index : subProgram.keywordIndices)
            {
                auto found = names.find(index);
                if (found != names.end())
                    subProgram.keywords.Enable(ShaderKeywordMap::Create(found->second->c_str()));
            }
        }
    }
}
