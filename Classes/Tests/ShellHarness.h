#pragma once
// Test helper: the shell on a headless host with a virtual clock and a recording engine. The engine
// calls back as the real one does: graphics start-up reports the device ready and starts the sensors,
// and every player-loop frame presents.
#include <memory>
#include <vector>
#include "Classes/FrameStats.h"
#include "Classes/ShellFunctions.h"
#include "Classes/Tests/RecordingEngine.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Host/HeadlessBackend.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"

struct ShellHarness
{
    explicit ShellHarness(std::vector<HostScreenDesc> screens = {HostScreenDesc()})
        : backend(std::move(screens)), application(backend, clock), scopedClock(clock)
    {
        // The engine's graphics start-up reports the device ready and starts the motion sensors.
        engine.onInitGraphics = [] {
            VelmoNotifyGfxInited();
            VelmoMotionSensorsStart();
        };
        engine.onPlayerLoop = [this] {
            FrameStats stats{};
            VelmoPresentSurface(&stats);
        };
        engine.stamp = [this] { return static_cast<long>(application.GetTurn()); };
        controller = std::make_unique<VelmoAppController>(application, engine);
    }

    // Launches and runs turns until the engine has started.
    void Start(const InputScript* script = nullptr, uint64_t frameLimit = 0)
    {
        HostRunOptions options;
        options.script = script;
        options.frameLimit = frameLimit;
        launched = application.Launch(options);
        if (launched)
            application.RunTurn();
    }
    size_t Presents() const { return controller->GetDisplayManager().MainDisplay().GetPresentCount(); }

    // The life-cycle lines go to a captured console.
    LogCapture console{LogCapture::kCaptureConsole};
    VirtualClock clock;
    HeadlessBackend backend;
    HostApplication application;
    ScopedClock scopedClock;
    RecordingEngine engine;
    std::unique_ptr<VelmoAppController> controller;
    bool launched = false;
};
