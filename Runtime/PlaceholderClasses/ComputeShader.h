#pragma once
// The compute shader class lives with the shaders now.
#include "Runtime/Shaders/ComputeShader.h"
