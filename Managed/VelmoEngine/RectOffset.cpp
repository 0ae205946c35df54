// The managed logic of VelmoEngine.RectOffset: its record made by the constructor and freed by the
// finaliser (unless a GUI style owns it), and the rectangle arithmetic by value.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine
{
void RectOffset::ctor()
{
    Init();
}

void RectOffset::Finalize()
{
    if (m_SourceStyle == nullptr)
        Korlex::CatchManaged([this] { Cleanup(); });
}

Rect RectOffset::Add(Rect rect)
{
    Rect result{};
    INTERNAL_CALL_Add(this, rect, result);
    return result;
}

Rect RectOffset::Remove(Rect rect)
{
    Rect result{};
    INTERNAL_CALL_Remove(this, rect, result);
    return result;
}
} // namespace VelmoEngine
