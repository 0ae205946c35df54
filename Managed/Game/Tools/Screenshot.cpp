#include "Managed/Game/Tools/Screenshot.h"
#include <filesystem>
#include <system_error>
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Host/GL/PngFile.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"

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

bool CaptureBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height)
{
    auto* device = dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice());
    return device != nullptr && device->CaptureScreenshot(rgba, width, height);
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
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    const bool read =
        CaptureSlot() ? CaptureSlot()(rgba, width, height) : CaptureBackBuffer(rgba, width, height);
    if (!read || width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
    {
        ErrorString("Screenshot: the screen could not be read");
        return std::nullopt;
    }
    // The screen goes through an RGB texture: the image is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    const std::string directory = Directory();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::string path = directory + Tools::kScreenshotSeparator + fileName;
    if (!WritePngRGBA8(path.c_str(), rgba.data(), width, height, width * 4))
        return std::nullopt;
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
