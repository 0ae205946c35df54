#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"

GraphicsSettings* GetGraphicsSettingsIfExists()
{
    return static_cast<GraphicsSettings*>(GameManagerTable::GetManagerIfExists(kManagerSlotGraphicsSettings));
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    m_TransparencySortMode = kSortDefault;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_DefaultRenderingPath = 1;
    for (uint32_t& word : m_TierShaderDefines)
        word = 0;
}

void GraphicsSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_TransparencySortMode < kSortDefault || m_TransparencySortMode > kSortCustomAxis)
        m_TransparencySortMode = kSortDefault;
    if (m_DefaultRenderingPath < 0 || m_DefaultRenderingPath > 3)
        m_DefaultRenderingPath = 1;
}

bool GraphicsSettings::HasShaderDefine(int tier, int define) const
{
    if (tier < 0 || tier >= kTierCount || define < 0 || define >= kDefineCount)
        return false;
    return (m_TierShaderDefines[tier] >> define) & 1u;
}

void GraphicsSettings::SetShaderDefine(int tier, int define, bool value)
{
    if (tier < 0 || tier >= kTierCount || define < 0 || define >= kDefineCount)
        return;
    if (value)
        m_TierShaderDefines[tier] |= 1u << define;
    else
        m_TierShaderDefines[tier] &= ~(1u << define);
}

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    transfer.Transfer(m_DefaultRenderingPath, "m_DefaultRenderingPath");
    transfer.Transfer(m_TierShaderDefines[0], "m_TierShaderDefines0");
    transfer.Transfer(m_TierShaderDefines[1], "m_TierShaderDefines1");
    transfer.Transfer(m_TierShaderDefines[2], "m_TierShaderDefines2");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
