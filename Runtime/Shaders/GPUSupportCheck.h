#pragma once
// The start-up check that refuses a device which cannot run the project: a project in linear colour space
// needs a device that renders in linear space (sRGB reads and writes), and the OpenGL devices need the
// version their context level promises. The player's graphics start-up prints a refusal as
// "PlayerInitEngineGraphics: GPU not supported; <message>" and fails.
#include "Runtime/Containers/CoreString.h"

struct GraphicsCaps;

// Empty when the device (renderer kind, capabilities) can run a project of the colour space (1 linear, 0
// gamma, -1 unknown); otherwise why not, with the device's name and its OpenGL version.
core::string CheckGPUSupport(const GraphicsCaps& caps, int renderer, int activeColorSpace);
