// The managed logic of VelmoEngine.Serialization.FormerlySerializedAsAttribute.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine::Serialization
{
void FormerlySerializedAsAttribute::ctor(Korlex::String* oldName)
{
    m_oldName = oldName;
}

Korlex::String* FormerlySerializedAsAttribute::get_oldName()
{
    return m_oldName;
}
} // namespace VelmoEngine::Serialization
