#include "Modules/Physics2D/Colliders/PolygonCollider2D.h"
#include <cmath>
#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kVertexDistance = 0.0025f;

void ZeroNonFinite(Polygon2D& polygon)
{
    for (std::vector<Vector2f>& path : polygon.m_Paths)
    {
        for (Vector2f& point : path)
        {
            if (!IsFinite(point))
                point = Vector2f();
        }
    }
}
} // namespace

template <class TransferFunction> void Polygon2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Paths, "m_Paths");
}

bool Polygon2D::SetPath(int index, const std::vector<Vector2f>& points)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back();
    if (index < 0 || index >= static_cast<int>(m_Paths.size()))
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return false;
    }
    m_Paths[index] = points;
    return true;
}

void Polygon2D::GenerateRegularPolygon(int sides, const Vector2f& scale, const Vector2f& offset)
{
    m_Paths.assign(1, {});
    const float step = 2.0f * 3.1415927f / static_cast<float>(sides);
    float theta = 0.0f;
    for (int i = 0; i < sides; ++i, theta += step)
        m_Paths[0].push_back(
            Vector2f(offset.x - scale.x * std::sin(theta), offset.y + scale.y * std::cos(theta)));
}

PolygonCollider2D::PolygonCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    PolygonCollider2D::Reset();
}

PolygonCollider2D::~PolygonCollider2D() = default;

void PolygonCollider2D::InitializeClass()
{
    RegisterFieldNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
    GetMessageHandler().RegisterCallback(
        TypeOf<PolygonCollider2D>(), kOnSetPolygon2D,
        [](Component* receiver, int, MessageData& data)
        {
            if (const Polygon2D* polygon = data.GetPointer<Polygon2D>())
                static_cast<PolygonCollider2D*>(receiver)->SetPolygon(*polygon);
        },
        kOnSetPolygon2D.parameterType);
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_AutoTiling = false;
    m_Points.Clear();
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    ZeroNonFinite(m_Points);
}

void PolygonCollider2D::SetSpriteTilingProperty(const SpriteTilingProperty* property)
{
    if (UpdateCachedSpriteTiling(m_SpriteTilingProperty, property) && m_AutoTiling)
        Recreate(nullptr);
}

void PolygonCollider2D::SetAutoTiling(bool autoTiling)
{
    if (m_AutoTiling == autoTiling)
        return;
    m_AutoTiling = autoTiling;
    Recreate(nullptr);
}

void PolygonCollider2D::ResetToDefaultShape()
{
    m_Points.GenerateRegularPolygon(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    Recreate(nullptr);
}

void PolygonCollider2D::SetPoints(const Polygon2D& points)
{
    m_Points = points;
    ZeroNonFinite(m_Points);
    Recreate(nullptr);
}

void PolygonCollider2D::SetPolygon(const Polygon2D& polygon)
{
    if (polygon.m_Paths.empty() || !m_Points.SetPath(0, polygon.m_Paths[0]))
        return;
    ZeroNonFinite(m_Points);
    Recreate(nullptr);
}

bool PolygonCollider2D::CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive())
        return false;
    m_ShapeError = kPolygonShapesOK2D;
    if (m_Points.m_Paths.empty() || m_Points.m_Paths[0].size() <= 2)
    {
        m_ShapeError = kPolygonNoShapes2D;
        SetShapeInvalid();
        return false;
    }
    if (!CreatePolygonShapes2D(shapes, m_Points.m_Paths, relativePose, m_Offset, PolygonSkinRadius(0.0f),
                               m_ShapeError, kVertexDistance))
    {
        if (m_ShapeError == kPolygonShapesOK2D)
            m_ShapeError = kPolygonNoShapes2D;
        SetShapeInvalid();
        return false;
    }
    return true;
}

bool PolygonCollider2D::CreatePaths(std::vector<std::vector<Vector2f>>& paths, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive() || m_Points.m_Paths.empty() || m_Points.m_Paths[0].size() <= 2)
        return false;
    for (const std::vector<Vector2f>& path : m_Points.m_Paths)
    {
        std::vector<Vector2f> mapped;
        for (const b2Vec2& p : TransformPath2D(path, relativePose, m_Offset, 0.0f))
            mapped.push_back(Vector2f(p.x, p.y));
        if (mapped.size() >= 3)
            paths.push_back(std::move(mapped));
    }
    return !paths.empty();
}

template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty",
                      kObjectReferenceFlag | kHideInEditorMask | 0x10);
    transfer.Transfer(m_AutoTiling, "m_AutoTiling", kObjectReferenceFlag);
    transfer.Align();
    transfer.Transfer(m_Points, "m_Points");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)
