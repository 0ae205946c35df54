// Materials, the error callback and the process-wide Bullet callbacks of the kit.
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include "Platform/Kits/Physics/KitInternals.h"

namespace PhysicsKit
{
namespace
{
std::atomic<ErrorCallback> gErrorCallback{nullptr};
std::atomic<uint32_t> gMaterialCount{0};

ContactAddedCallback gPreviousContactAdded = nullptr;
btShapePairCallback gPreviousChildPair = nullptr;
btShapePairCallback gPreviousChildChildPair = nullptr;

const Material& DefaultMaterial()
{
    static const Material material;
    return material;
}

const Material& MaterialOf(const btCollisionObjectWrapper* wrapper)
{
    const Shape* shape = ShapeOf(wrapper->getCollisionShape());
    if (shape != nullptr && shape->GetMaterial() != nullptr)
        return *shape->GetMaterial();
    return DefaultMaterial();
}

btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    if (body == nullptr)
        return btVector3(0, 0, 0);
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// Friction and restitution of one contact point from the two shapes' materials.
bool KitContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                     const btCollisionObjectWrapper* wrap1, int partId1, int index1)
{
    const btCollisionObject* object0 = wrap0->getCollisionObject();
    const btCollisionObject* object1 = wrap1->getCollisionObject();
    if (!IsKitObject(object0) || !IsKitObject(object1))
    {
        if (gPreviousContactAdded != nullptr)
            return gPreviousContactAdded(point, wrap0, partId0, index0, wrap1, partId1, index1);
        return false;
    }
    const Material& m0 = MaterialOf(wrap0);
    const Material& m1 = MaterialOf(wrap1);
    btVector3 relative =
        VelocityAt(object0, point.m_positionWorldOnA) - VelocityAt(object1, point.m_positionWorldOnB);
    const btVector3& normal = point.m_normalWorldOnB;
    btVector3 tangential = relative - normal * normal.dot(relative);
    bool resting = tangential.length2() < kStaticFrictionSlipSpeed * kStaticFrictionSlipSpeed;
    float f0 = resting ? m0.staticFriction : m0.dynamicFriction;
    float f1 = resting ? m1.staticFriction : m1.dynamicFriction;
    point.m_combinedFriction = CombineCoefficients(f0, m0.frictionCombine, f1, m1.frictionCombine);
    point.m_combinedRestitution =
        CombineCoefficients(m0.restitution, m0.restitutionCombine, m1.restitution, m1.restitutionCombine);
    point.m_combinedRollingFriction = 0;
    point.m_combinedSpinningFriction = 0;
    return true;
}

// Child shape pairs of compound actors: trigger and non-simulation children never pair; the others go
// through the scene's filter shader.
bool KitChildPair(const btCollisionShape* shape0, const btCollisionShape* shape1,
                  btShapePairCallback previous)
{
    const Shape* a = ShapeOf(shape0);
    const Shape* b = ShapeOf(shape1);
    if (a == nullptr || b == nullptr)
        return previous != nullptr ? previous(shape0, shape1) : true;
    if (!a->IsSimulationShape() || !b->IsSimulationShape() || a->GetActor() == nullptr)
        return false;
    uint32_t flags = 0;
    return FilterShapes(a->GetActor()->GetScene()->GetDesc(), *a, *b, flags);
}

bool KitCompoundChildPair(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    return KitChildPair(shape0, shape1, gPreviousChildPair);
}

bool KitCompoundCompoundChildPair(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    return KitChildPair(shape0, shape1, gPreviousChildChildPair);
}

bool CoefficientIsValid(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}
} // namespace

void SetErrorCallback(ErrorCallback callback)
{
    gErrorCallback.store(callback);
}

void ReportError(ErrorCode code, const char* file, int line, const char* format, ...)
{
    ErrorCallback callback = gErrorCallback.load();
    if (callback == nullptr)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    callback(code, buffer, file, line);
}

void InstallGlobalCallbacks()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       gPreviousContactAdded = gContactAddedCallback;
                       gContactAddedCallback = &KitContactAdded;
                       gPreviousChildPair = gCompoundChildShapePairCallback;
                       gCompoundChildShapePairCallback = &KitCompoundChildPair;
                       gPreviousChildChildPair = gCompoundCompoundChildShapePairCallback;
                       gCompoundCompoundChildShapePairCallback = &KitCompoundCompoundChildPair;
                   });
}

float CombineCoefficients(float a, CombineMode modeA, float b, CombineMode modeB)
{
    CombineMode mode = static_cast<uint8_t>(modeA) > static_cast<uint8_t>(modeB) ? modeA : modeB;
    switch (mode)
    {
    case CombineMode::kMin:
        return a < b ? a : b;
    case CombineMode::kMultiply:
        return a * b;
    case CombineMode::kMax:
        return a > b ? a : b;
    case CombineMode::kAverage:
    default:
        return 0.5f * (a + b);
    }
}

void Material::SetStaticFriction(float value)
{
    if (!CoefficientIsValid(value))
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Material: invalid static friction %f", value);
    staticFriction = value;
}

void Material::SetDynamicFriction(float value)
{
    if (!CoefficientIsValid(value))
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Material: invalid dynamic friction %f", value);
    dynamicFriction = value;
}

void Material::SetRestitution(float value)
{
    if (!CoefficientIsValid(value) || value > 1.0f)
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Material: invalid restitution %f", value);
    restitution = value;
}

void Material::SetFrictionCombineMode(CombineMode mode)
{
    if (static_cast<uint8_t>(mode) > 3)
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Material: invalid combine mode %d", int(mode));
    frictionCombine = mode;
}

void Material::SetRestitutionCombineMode(CombineMode mode)
{
    if (static_cast<uint8_t>(mode) > 3)
        return ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                           "Material: invalid combine mode %d", int(mode));
    restitutionCombine = mode;
}

Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!CoefficientIsValid(staticFriction) || !CoefficientIsValid(dynamicFriction) ||
        !CoefficientIsValid(restitution) || restitution > 1.0f)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "CreateMaterial: invalid coefficients");
        return nullptr;
    }
    uint32_t count = gMaterialCount.load();
    do
    {
        if (count >= kMaxMaterials)
        {
            ReportError(ErrorCode::kOutOfMemory, __FILE__, __LINE__, "CreateMaterial: more than %u materials",
                        kMaxMaterials);
            return nullptr;
        }
    } while (!gMaterialCount.compare_exchange_weak(count, count + 1));
    Material* material = new Material;
    material->staticFriction = staticFriction;
    material->dynamicFriction = dynamicFriction;
    material->restitution = restitution;
    return material;
}

void ReleaseMaterial(Material* material)
{
    if (material == nullptr)
        return;
    gMaterialCount.fetch_sub(1);
    material->RemoveRef();
}

void Material::RemoveRef()
{
    if (--m_References == 0)
        delete this;
}

uint32_t GetMaterialCount()
{
    return gMaterialCount.load();
}

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool IsFinite(const Pose& p)
{
    return IsFinite(p.p) && IsFinite(p.q);
}
} // namespace PhysicsKit
