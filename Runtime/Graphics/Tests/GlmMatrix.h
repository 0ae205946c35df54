#pragma once
// Test helper: a GLM matrix as an engine matrix (both store their columns one after the other).
#include <cstring>
#include <glm/glm.hpp>
#include "Runtime/Math/Matrix4x4.h"

inline Matrix4x4f MatrixFromGlm(const glm::mat4& m)
{
    static_assert(sizeof(glm::mat4) == sizeof(Matrix4x4f::m_Data));
    Matrix4x4f out;
    std::memcpy(out.m_Data, &m[0][0], sizeof(out.m_Data));
    return out;
}
