// The managed logic of VelmoEngine.Gradient.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine
{
void Gradient::ctor()
{
    Init();
}

void Gradient::Finalize()
{
    Korlex::CatchManaged([this] { Cleanup(); });
}

Color Gradient::Evaluate(float time)
{
    Color value{};
    INTERNAL_CALL_Evaluate(this, time, value);
    return value;
}
} // namespace VelmoEngine
