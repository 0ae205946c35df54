#pragma once
// A fixed-depth stack of 4x4 matrices for the immediate-mode drawing interface, which saves the device's
// world, view and projection matrices on push and re-applies them on pop. Sixteen slots: after Reset the
// depth is 1 with the identity on top, so at most 15 pushes can be nested. Overflow and underflow are
// errors that leave the stack unchanged. Main thread.
#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
  public:
    static constexpr int kMaxDepth = 16;

    MatrixStack() { Reset(); }
    void Reset();
    // Saves the matrix in the top slot and opens the next one; the matching Pop brings it back to the top
    // ("Matrix stack full depth reached" when full).
    void Push(const Matrix4x4f& matrix);
    // Closes the top slot: the matrix the matching Push saved is the top again ("Matrix stack empty" at
    // depth 1).
    void Pop();
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

  private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int m_Depth = 1;
};
