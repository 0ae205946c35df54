#include "Runtime/Graphics/Renderers/LightProbeGroup.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The head of the list of linked groups (null when empty); main thread.
LightProbeGroup* gFirstLightProbeGroup = nullptr;
} // namespace

LightProbeGroup::LightProbeGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

LightProbeGroup::~LightProbeGroup()
{
    Unlink();
}

void LightProbeGroup::Unlink()
{
    if (m_Previous == nullptr)
        return;
    *m_Previous = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

void LightProbeGroup::AddToManager()
{
    Unlink();
    m_Next = gFirstLightProbeGroup;
    if (m_Next != nullptr)
        m_Next->m_Previous = &m_Next;
    gFirstLightProbeGroup = this;
    m_Previous = &gFirstLightProbeGroup;
}

void LightProbeGroup::RemoveFromManager()
{
    Unlink();
}

LightProbeGroup* LightProbeGroup::GetFirst()
{
    return gFirstLightProbeGroup;
}

LightProbeGroup* LightProbeGroup::GetNext() const
{
    return m_Next;
}

template <class TransferFunction> void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)
