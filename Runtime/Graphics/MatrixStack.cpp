#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Logging/LogAssert.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    // Every slot defined: the top after a push is read only once a pop brings the pushed matrix back up.
    for (Matrix4x4f& matrix : m_Matrices)
        matrix = Matrix4x4f::identity;
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}
