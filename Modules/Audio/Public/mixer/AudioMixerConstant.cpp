// Checks of a stored mixer constant before a runtime is built from it.
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include <cstring>
#include "Runtime/Utilities/CRC32.h"

namespace
{
// Far beyond any mixer; bounds what a runtime allocates for values and side chains.
constexpr size_t kMaxParameters = 1u << 16;
constexpr uint32_t kMaxSideChainBuffers = 256;

bool Fail(std::string* reason, std::string text)
{
    if (reason != nullptr)
        *reason = std::move(text);
    return false;
}

bool ValueIndexOk(uint32_t index, size_t count, bool noneAllowed)
{
    return index < count || (noneAllowed && index == kMixerNoIndex);
}

size_t NameCount(const std::vector<char>& buffer)
{
    size_t n = 0;
    for (char c : buffer)
        n += c == '\0' ? 1 : 0;
    return n;
}
} // namespace

std::string AudioMixerConstant::NameAt(const std::vector<char>& buffer, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] == '\0')
        {
            if (index == 0)
                return std::string(buffer.data() + start, i - start);
            --index;
            start = i + 1;
        }
    return std::string();
}

uint32_t MixerNameHash(const char* name)
{
    return name != nullptr ? CRC32Compute(name, std::strlen(name)) : 0;
}

bool ValidateMixerConstant(const AudioMixerConstant& c, std::string* reason)
{
    if (c.groups.empty())
        return Fail(reason, "no groups");
    if (c.snapshots.empty())
        return Fail(reason, "no snapshots");
    const size_t parameters = c.GetParameterCount();
    if (parameters > kMaxParameters)
        return Fail(reason, "too many parameters");
    for (const SnapshotConstant& s : c.snapshots)
    {
        if (s.values.size() != parameters)
            return Fail(reason, "snapshots of different value counts");
        if (s.transitionTypes.size() != s.transitionIndices.size())
            return Fail(reason, "transition types and indices of different counts");
        for (uint32_t index : s.transitionIndices)
            if (!ValueIndexOk(index, parameters, false))
                return Fail(reason, "a transition index outside the values");
    }
    if (c.groupGUIDs.size() != c.groups.size() || c.effectGUIDs.size() != c.effects.size() ||
        c.snapshotGUIDs.size() != c.snapshots.size() ||
        c.exposedParameterNames.size() != c.exposedParameterIndices.size())
        return Fail(reason, "arrays that share a count differ in length");
    if (NameCount(c.groupNameBuffer) < c.groups.size())
        return Fail(reason, "fewer group names than groups");
    for (size_t i = 0; i < c.groups.size(); ++i)
    {
        const GroupConstant& g = c.groups[i];
        if (i == 0 ? g.parentConstantIndex != -1
                   : (g.parentConstantIndex < 0 || size_t(g.parentConstantIndex) >= c.groups.size()))
            return Fail(reason, "a group parent outside the groups");
        if (!ValueIndexOk(g.volumeIndex, parameters, true) || !ValueIndexOk(g.pitchIndex, parameters, true))
            return Fail(reason, "a group value index outside the values");
        // Every chain of parents reaches the master within the group count.
        size_t steps = 0;
        for (int p = int(i); p > 0; p = c.groups[size_t(p)].parentConstantIndex)
            if (++steps > c.groups.size())
                return Fail(reason, "a cycle of group parents");
    }
    uint32_t sideChains = 0;
    for (const EffectConstant& e : c.effects)
    {
        if (e.groupConstantIndex >= c.groups.size())
            return Fail(reason, "an effect on a group that does not exist");
        if (!ValueIndexOk(e.sendTargetEffectIndex, c.effects.size(), true) ||
            !ValueIndexOk(e.prevEffectIndex, c.effects.size(), true))
            return Fail(reason, "an effect index outside the effects");
        if (!ValueIndexOk(e.wetMixLevelIndex, parameters, true))
            return Fail(reason, "a wet level index outside the values");
        for (uint32_t index : e.parameterIndices)
            if (!ValueIndexOk(index, parameters, true))
                return Fail(reason, "an effect parameter index outside the values");
        if (e.type == kMixerEffectDuckVolume || e.type == kMixerEffectReceive)
            ++sideChains;
    }
    if (c.numSideChainBuffers > kMaxSideChainBuffers || sideChains > c.numSideChainBuffers)
        return Fail(reason, "more side-chain slices than side-chain buffers");
    for (uint32_t index : c.exposedParameterIndices)
        if (!ValueIndexOk(index, parameters, false))
            return Fail(reason, "an exposed parameter index outside the values");
    return true;
}
