// Fuzz entry of the texture classes read from bytes (Texture2D, Cubemap, Texture2DArray, Texture3D): the
// input is opened as a serialized file, every texture it lists is read through its stored type tree into a
// fresh object, woken (which uploads it to the recording device) and deleted. The seeds are files of the
// texture data writer.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

namespace
{
const size_t kMaxObjectsRead = 16;

void InstallRecordingDevice()
{
    static GfxDeviceSetupHooks hooks = [] {
        GfxDeviceSetupHooks h;
        h.selectedRenderingAPI = [] { return 4; };
        return h;
    }();
    SetGfxDeviceSetupHooks(&hooks);
    SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
    if (InitializeGfxDevice() != nullptr)
        if (GfxDeviceRecording* recording = dynamic_cast<GfxDeviceRecording*>(&GetRealGfxDevice()))
            recording->SetLogEnabled(false);
    // Every texture kind reaches the device.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTextures = true;
    caps.maxTextureArraySlices = 2048;
    caps.maxTextureSize = 16384;
    caps.npotSupport = 2;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    static const bool sDevice = [] {
        InstallRecordingDevice();
        return true;
    }();
    (void)sDevice;
    SerializedObjectFuzzing::ReadObjects(
        data, size, kMaxObjectsRead, [](const RuntimeTypeRecord& type) { return type.IsDerivedFrom(TypeOf<Texture>()); },
        [](Object* object) {
            object->AwakeFromLoad(kDefaultAwakeFromLoad);
            Object::DeleteObject(object);
        });
    return 0;
}
