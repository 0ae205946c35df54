#include "Managed/Game/Tools/Screenshot.h"
#include <filesystem>
#include <system_error>
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Image/PngEncoder.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureScreenRead.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace VelmoGame
{
namespace
{
namespace Tools = Contract::Tools;

Screenshot::Capture& CaptureSlot()
{
    static Screenshot::Capture capture;
    return capture;
}

// The whole screen read into an RGB texture of its size, applied and encoded: the image is opaque.
bool EncodeScreen(std::vector<uint8_t>& png)
{
    auto* device = dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice());
    if (device == nullptr || device->GetBackBufferWidth() <= 0 || device->GetBackBufferHeight() <= 0)
        return false;
    const int width = device->GetBackBufferWidth(), height = device->GetBackBufferHeight();
    auto* texture = static_cast<Texture2D*>(Object::CreateObjectOfType(
        TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    bool encoded = texture->InitTexture(width, height, kTexFormatRGB24, 0, 1, -1, 0, 2) &&
                   ReadScreenPixels(*texture, 0, 0, width, height, 0, 0, false);
    if (encoded)
    {
        texture->Apply(false, false);
        encoded = EncodeToPNG(*texture, png);
    }
    DestroyObjectImmediate(texture);
    return encoded;
}

// Pixels a test's reader answered (RGBA, rows top-down), encoded as the screen's opaque RGB image.
bool EncodeCaptured(std::vector<uint8_t>& png)
{
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!CaptureSlot()(rgba, width, height) || width <= 0 || height <= 0 ||
        rgba.size() < size_t(width) * size_t(height) * 4)
        return false;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t pixel = 0; pixel < rgb.size() / 3; ++pixel)
        for (size_t channel = 0; channel < 3; ++channel)
            rgb[pixel * 3 + channel] = rgba[pixel * 4 + channel];
    std::string error;
    if (EncodePng(rgb.data(), width, height, width * 3, 3, png, error))
        return true;
    ErrorString(("Screenshot: " + error).c_str());
    return false;
}

// A script names the file: one plain name, never a path that could leave the screenshot directory.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}
} // namespace

Korlex::Object* Screenshot::NewRoutine(const std::string& fileName)
{
    auto* routine = static_cast<ScreenshotRoutine*>(ScriptingObjectNew(ScreenshotRoutine::StaticClass()));
    routine->fileName = Korlex::NewStringFromUtf8(fileName);
    return routine;
}

std::string Screenshot::Directory()
{
    return FileHelper::CombinePath(StoragePaths::PersistentPath(), Tools::kScreenshotDir);
}

void Screenshot::SetCapture(Capture capture)
{
    CaptureSlot() = std::move(capture);
}

std::optional<std::string> Screenshot::WriteNow(const std::string& fileName)
{
    if (!IsPlainFileName(fileName))
    {
        ErrorString(("Screenshot: \"" + fileName + "\" is not a plain file name").c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> png;
    if (!(CaptureSlot() ? EncodeCaptured(png) : EncodeScreen(png)))
    {
        ErrorString("Screenshot: the screen could not be read");
        return std::nullopt;
    }
    const std::string directory = Directory();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::string path = directory + Tools::kScreenshotSeparator + fileName;
    if (!WriteBytesToFile(png.data(), png.size(), path))
    {
        ErrorString(("Screenshot: cannot write " + path).c_str());
        return std::nullopt;
    }
    NativeEventQueue::Instance().Enqueue(Tools::kScreenshotEvent, EventFields{{Tools::kScreenshotKey, path}});
    return path;
}

bool ScreenshotRoutine::MoveNext()
{
    switch (step)
    {
    case 0:
        step = 1;
        current = ScriptingObjectNew(VelmoEngine::WaitForEndOfFrame::StaticClass());
        return true;
    case 1:
        step = 2;
        current = nullptr;
        Screenshot::WriteNow(fileName != nullptr ? Korlex::ToUtf8(fileName) : std::string());
        return false;
    default:
        return false;
    }
}

Korlex::Object* ScreenshotRoutine::get_Current()
{
    return current;
}

void ScreenshotRoutine::Reset()
{
    Korlex::RaiseException(&Korlex::gNotSupportedExceptionClass, "a screenshot routine cannot be reset");
}
} // namespace VelmoGame
