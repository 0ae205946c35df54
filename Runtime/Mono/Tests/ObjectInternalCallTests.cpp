// The internal calls of VelmoEngine.Object, the log writer and the event queue.
#include <cstring>
#include <gtest/gtest.h>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using ObjectInternalCalls = ScriptTest;

TEST_F(ObjectInternalCalls, TheInstanceIDSitsWhereManagedCodeReadsIt)
{
    GameObject* gameObject = NewGameObject("Probe");
    const int32_t offset = VelmoEngine::Object::GetOffsetOfInstanceIDInCPlusPlusObject();
    int32_t stored = 0;
    std::memcpy(&stored, reinterpret_cast<const char*>(gameObject) + offset, sizeof(stored));
    EXPECT_EQ(stored, gameObject->GetInstanceID());
}

TEST_F(ObjectInternalCalls, ClonesAreNamedAfterTheirSourceAndHideFlagsRoundTrip)
{
    GameObject* enemy = NewGameObject("Enemy");
    auto* wrapper = static_cast<VelmoEngine::Object*>(GetOrCreateScriptingWrapper(enemy));
    VelmoEngine::Object* clone = VelmoEngine::Object::Internal_CloneSingle(wrapper);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, wrapper);
    EXPECT_EQ(ScriptingStringToCoreString(clone->get_name()), "Enemy(Clone)");

    wrapper->set_hideFlags(4);
    EXPECT_EQ(wrapper->get_hideFlags(), 4);
    EXPECT_EQ(enemy->GetHideFlags(), 4);
    wrapper->set_hideFlags(0);

    // Immediate destruction of a null or destroyed object does nothing.
    VelmoEngine::Object::DestroyImmediate(nullptr, false);
    VelmoEngine::Object::DestroyImmediate(clone, false);
    EXPECT_FALSE(VelmoEngine::Object::IsNativeObjectAlive(clone));
    VelmoEngine::Object::DestroyImmediate(clone, false);
}

TEST_F(ObjectInternalCalls, TheLogWriterWritesTextAsItIsAndTheEventQueueIsNone)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    VelmoEngine::VelmoLogWriter::WriteStringToVelmoLog(ScriptingStringNew("half a line \xC3\xA9"));
    VelmoEngine::VelmoLogWriter::WriteStringToVelmoLog(nullptr);
    EXPECT_EQ(capture.ConsoleText(), "half a line \xC3\xA9");

    void* queue = reinterpret_cast<void*>(0x1234);
    VelmoEngine::VelmoEventQueueSystem::INTERNAL_CALL_GetGlobalEventQueue(queue);
    EXPECT_EQ(queue, nullptr);
}
} // namespace
