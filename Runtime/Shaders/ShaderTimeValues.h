#pragma once
// The time values shaders read from the device's built-in vectors: "_Time", "_SinTime", "_CosTime",
// "_PiTime" and "velmo_DeltaTime".
class GfxDevice;

// The frame's clock as the time manager keeps it.
struct ShaderFrameTimes
{
    double timeSinceLevelLoad = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
};

// Writes the five vectors for time t (the given time when it is not negative, else the time since the level
// was loaded) and marks the built-in values changed: "_Time" (t/20, t, 2t, 3t), "_SinTime" and "_CosTime"
// of t/8, t/4, t/2 and t, "_PiTime" the remainders of t, 2t, 3t and 4t by pi, and "velmo_DeltaTime"
// (dt, 1/dt, sdt, 1/sdt) with both delta times held within [0.005, 0.2].
void SetShaderTimeValues(GfxDevice& device, float time, const ShaderFrameTimes& frame);
