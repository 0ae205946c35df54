// Native bodies of VelmoEngine.RectOffset: four insets in an engine-side record the managed object points at.
#include <cstring>
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/Mono/ScriptNativeRecord.h"
#include "Runtime/Mono/ScriptRectOffset.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"

ScriptRectOffset*& ScriptRectOffsetSlot(Korlex::Object* rectOffset)
{
    static const uint32_t offset =
        ScriptingClassGetField(VelmoEngine::RectOffset::StaticClass(), "m_Ptr")->offset;
    return *reinterpret_cast<ScriptRectOffset**>(reinterpret_cast<char*>(rectOffset) + offset);
}

ScriptRectOffset GetScriptRectOffset(Korlex::Object* rectOffset)
{
    const ScriptRectOffset* record = rectOffset != nullptr ? ScriptRectOffsetSlot(rectOffset) : nullptr;
    return record != nullptr ? *record : ScriptRectOffset{};
}

Korlex::Object* StoreScriptRectOffset(Korlex::Object* rectOffset, const ScriptRectOffset& value)
{
    if (rectOffset == nullptr)
    {
        auto* made =
            static_cast<VelmoEngine::RectOffset*>(ScriptingObjectNew(VelmoEngine::RectOffset::StaticClass()));
        if (made == nullptr)
            return nullptr;
        made->ctor();
        rectOffset = made;
    }
    if (ScriptRectOffset* record = ScriptRectOffsetSlot(rectOffset))
        *record = value;
    return rectOffset;
}

namespace
{
ScriptRectOffset& Record(VelmoEngine::RectOffset* self)
{
    return ScriptNativeRecord<ScriptRectOffset>(self, VelmoEngine::RectOffset::StaticClass());
}
} // namespace

namespace VelmoEngineBindings
{
void RectOffset_Init(VelmoEngine::RectOffset* self)
{
    ScriptNativeRecordInit<ScriptRectOffset>(self, VelmoEngine::RectOffset::StaticClass());
}

void RectOffset_Cleanup(VelmoEngine::RectOffset* self)
{
    ScriptNativeRecordCleanup<ScriptRectOffset>(self, VelmoEngine::RectOffset::StaticClass());
}

int32_t RectOffset_get_left(VelmoEngine::RectOffset* self)
{
    return Record(self).left;
}

void RectOffset_set_left(VelmoEngine::RectOffset* self, int32_t value)
{
    Record(self).left = value;
}

int32_t RectOffset_get_right(VelmoEngine::RectOffset* self)
{
    return Record(self).right;
}

void RectOffset_set_right(VelmoEngine::RectOffset* self, int32_t value)
{
    Record(self).right = value;
}

int32_t RectOffset_get_top(VelmoEngine::RectOffset* self)
{
    return Record(self).top;
}

void RectOffset_set_top(VelmoEngine::RectOffset* self, int32_t value)
{
    Record(self).top = value;
}

int32_t RectOffset_get_bottom(VelmoEngine::RectOffset* self)
{
    return Record(self).bottom;
}

void RectOffset_set_bottom(VelmoEngine::RectOffset* self, int32_t value)
{
    Record(self).bottom = value;
}

int32_t RectOffset_get_horizontal(VelmoEngine::RectOffset* self)
{
    const ScriptRectOffset& record = Record(self);
    return record.left + record.right;
}

int32_t RectOffset_get_vertical(VelmoEngine::RectOffset* self)
{
    const ScriptRectOffset& record = Record(self);
    return record.top + record.bottom;
}

// The rectangle's fields are x, y, width, height in that order.
void RectOffset_INTERNAL_CALL_Add(VelmoEngine::RectOffset* self, VelmoEngine::Rect& rect,
                                  VelmoEngine::Rect& value)
{
    const ScriptRectOffset& record = Record(self);
    float in[4];
    std::memcpy(in, &rect, sizeof(in));
    const float out[4] = {in[0] - static_cast<float>(record.left), in[1] - static_cast<float>(record.top),
                          static_cast<float>(record.left) + in[2] + static_cast<float>(record.right),
                          static_cast<float>(record.top) + in[3] + static_cast<float>(record.bottom)};
    std::memcpy(&value, out, sizeof(out));
}

void RectOffset_INTERNAL_CALL_Remove(VelmoEngine::RectOffset* self, VelmoEngine::Rect& rect,
                                     VelmoEngine::Rect& value)
{
    const ScriptRectOffset& record = Record(self);
    float in[4];
    std::memcpy(in, &rect, sizeof(in));
    const float out[4] = {in[0] + static_cast<float>(record.left), in[1] + static_cast<float>(record.top),
                          in[2] - static_cast<float>(record.left) - static_cast<float>(record.right),
                          in[3] - static_cast<float>(record.top) - static_cast<float>(record.bottom)};
    std::memcpy(&value, out, sizeof(out));
}
} // namespace VelmoEngineBindings
