// The capsule character controller: up, slide, down by sweeps against the scene.
#include "Platform/Kits/Physics/PhysicsKitController.h"
#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
namespace
{
constexpr int kMaxSlideIterations = 8;

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Add(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Scale(const Vec3& a, float s)
{
    return Vec3{a.x * s, a.y * s, a.z * s};
}
float Length(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}

bool AlreadyHit(const std::vector<ControllerHit>& hits, const Shape* shape)
{
    return std::any_of(hits.begin(), hits.end(),
                       [&](const ControllerHit& hit) { return hit.shape == shape; });
}

Pose UprightAt(const Vec3& position)
{
    return Pose{position, Quat{}};
}
} // namespace

bool ControllerDesc::IsValid() const
{
    return IsFinite(position) && std::isfinite(radius) && radius > 0.0f && std::isfinite(height) &&
           height > 0.0f && std::isfinite(stepOffset) && stepOffset >= 0.0f &&
           stepOffset <= 2.0f * radius + height && std::isfinite(slopeLimitCos) && slopeLimitCos >= 0.0f &&
           slopeLimitCos <= 1.0f && std::isfinite(contactOffset) && contactOffset > 0.0f;
}

Controller* Controller::Create(Scene& scene, const ControllerDesc& desc)
{
    if (!desc.IsValid())
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "Controller::Create: invalid description");
        return nullptr;
    }
    Controller* controller = new Controller;
    controller->m_Scene = &scene;
    controller->m_Desc = desc;
    controller->m_Actor = scene.CreateDynamicActor(UprightAt(desc.position));
    controller->m_Actor->SetKinematic(true);
    controller->m_Shape =
        controller->m_Actor->CreateShape(controller->CapsuleGeometry(0.0f), desc.material, Pose{});
    if (controller->m_Shape == nullptr)
    {
        scene.ReleaseActor(controller->m_Actor);
        delete controller;
        return nullptr;
    }
    return controller;
}

void Controller::Release()
{
    m_Scene->ReleaseActor(m_Actor);
    delete this;
}

Geometry Controller::CapsuleGeometry(float shrink) const
{
    return Geometry::Capsule(std::max(m_Desc.radius - shrink, 1e-4f), m_Desc.height * 0.5f, 1);
}

void Controller::SetPosition(const Vec3& position)
{
    if (!IsFinite(position))
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Controller::SetPosition: non-finite position");
    m_Desc.position = position;
    m_Actor->SetGlobalPose(UprightAt(position));
}

void Controller::SetStepOffset(float value)
{
    ControllerDesc desc = m_Desc;
    desc.stepOffset = value;
    if (!desc.IsValid())
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Controller::SetStepOffset: invalid value");
    m_Desc = desc;
}

void Controller::SetSlopeLimitCos(float value)
{
    ControllerDesc desc = m_Desc;
    desc.slopeLimitCos = value;
    if (!desc.IsValid())
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Controller::SetSlopeLimitCos: invalid value");
    m_Desc = desc;
}

void Controller::SetContactOffset(float value)
{
    ControllerDesc desc = m_Desc;
    desc.contactOffset = value;
    if (!desc.IsValid())
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Controller::SetContactOffset: invalid value");
    m_Desc = desc;
}

void Controller::SetSize(float radius, float height)
{
    ControllerDesc desc = m_Desc;
    desc.radius = radius;
    desc.height = height;
    if (!desc.IsValid())
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Controller::SetSize: invalid size");
    m_Desc = desc;
    m_Shape->SetGeometry(CapsuleGeometry(0.0f));
}

void Controller::Recover(const QueryFilter& filter)
{
    // Push the capsule up out of what it starts in, a skin at a time, a few times at most.
    std::vector<Shape*> overlapping;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        m_Scene->Overlap(
            CapsuleGeometry(m_Desc.contactOffset), UprightAt(m_Desc.position),
            [&](const Shape& shape)
            { return &shape != m_Shape && !shape.IsTrigger() && (!filter || filter(shape)); },
            overlapping);
        if (overlapping.empty())
            return;
        m_Desc.position.y += m_Desc.contactOffset;
    }
}

void Controller::Slide(const Vec3& motion, bool vertical, const QueryFilter& filter, uint32_t& flags,
                       std::vector<ControllerHit>& hits)
{
    Vec3 remaining = motion;
    std::vector<QueryHit> found;
    auto blocks = [&](const Shape& shape)
    { return &shape != m_Shape && !shape.IsTrigger() && (!filter || filter(shape)); };
    for (int iteration = 0; iteration < kMaxSlideIterations; ++iteration)
    {
        float length = Length(remaining);
        if (length <= 1e-6f)
            return;
        Vec3 direction = Scale(remaining, 1.0f / length);
        // The swept capsule is the real one; the skin keeps it apart from what it touches.
        m_Scene->Sweep(CapsuleGeometry(0.0f), UprightAt(m_Desc.position), direction,
                       length + m_Desc.contactOffset, false, blocks, found);
        const QueryHit* nearest = nullptr;
        for (const QueryHit& hit : found)
            if (hit.distance > 0.0f && (nearest == nullptr || hit.distance < nearest->distance))
                nearest = &hit;
        if (nearest == nullptr)
        {
            m_Desc.position = Add(m_Desc.position, remaining);
            return;
        }
        float travel = std::max(0.0f, nearest->distance - m_Desc.contactOffset);
        m_Desc.position = Add(m_Desc.position, Scale(direction, travel));
        if (!AlreadyHit(hits, nearest->shape))
            hits.push_back(ControllerHit{nearest->shape, nearest->point, nearest->normal, direction, length});
        Vec3 normal = nearest->normal;
        if (vertical)
        {
            flags |= direction.y > 0.0f ? kControllerUp : kControllerDown;
            return;
        }
        flags |= kControllerSides;
        // A slope too steep to walk acts as a wall: it never lifts the capsule.
        if (normal.y > 0.0f && normal.y < m_Desc.slopeLimitCos)
        {
            normal.y = 0.0f;
            float n = Length(normal);
            if (n > 1e-6f)
                normal = Scale(normal, 1.0f / n);
        }
        Vec3 rest = Scale(direction, length - travel);
        remaining = Add(rest, Scale(normal, -Dot(rest, normal)));
    }
}

uint32_t Controller::Move(const Vec3& displacement, float minDistance, const QueryFilter& filter,
                          std::vector<ControllerHit>& hits)
{
    hits.clear();
    if (!IsFinite(displacement) || !std::isfinite(minDistance))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "Controller::Move: non-finite move");
        return 0;
    }
    if (Length(displacement) < minDistance)
        return 0;
    if (m_OverlapRecovery)
        Recover(filter);
    uint32_t flags = 0;
    Vec3 side{displacement.x, 0.0f, displacement.z};
    bool walking = Length(side) > 1e-6f;
    float up = std::max(displacement.y, 0.0f);
    float down = std::max(-displacement.y, 0.0f);
    float step = walking ? m_Desc.stepOffset : 0.0f;
    float before = m_Desc.position.y;
    if (up + step > 0.0f)
        Slide(Vec3{0.0f, up + step, 0.0f}, true, filter, flags, hits);
    float climbed = m_Desc.position.y - before - up;
    if (walking)
        Slide(side, false, filter, flags, hits);
    float fall = down + std::max(climbed, 0.0f);
    if (fall > 0.0f)
    {
        uint32_t downFlags = 0;
        Slide(Vec3{0.0f, -fall, 0.0f}, true, filter, downFlags, hits);
        flags |= downFlags & kControllerDown;
    }
    m_Actor->MoveKinematic(UprightAt(m_Desc.position));
    return flags;
}
} // namespace PhysicsKit
