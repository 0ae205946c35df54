// The 2D settings' values, their stored form (version 3) and what they drive: the world's gravity, the
// solver iterations, the fixtures' restitution threshold and skin. The tuning values of Box2D 2.4.1 are
// compile-time constants; a stored value that differs from them is kept but cannot act (logged once per
// load).
#include "Modules/Physics2D/Physics2DSettings.h"
#include <box2d/b2_body.h>
#include <box2d/b2_common.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kLayers = 32;

void RecreateWorldIfEmptyCallback()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RecreateWorldIfEmpty();
}

} // namespace

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(
        GameManagerTable::GetManagerIfExists(kManagerSlotPhysics2DSettings));
}

Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(label)
{
    Reset();
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::InitializeClass()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->CreateWorld(Vector2f(0.0f, -9.81f));
    GlobalCallbacks::Get().scenesUnloaded.Register(&RecreateWorldIfEmptyCallback);
}

void Physics2DSettings::CleanupClass()
{
    GlobalCallbacks::Get().scenesUnloaded.Unregister(&RecreateWorldIfEmptyCallback);
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->DestroyWorld();
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_DefaultContactOffset = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_CallbacksOnDisable = true;
    m_AutoSyncTransforms = true;
    m_AutoSimulation = true;
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayers, 0xFFFFFFFFu);
}

void Physics2DSettings::CompleteLayerMatrix()
{
    // A matrix stored with fewer entries is completed with layers that collide with everything; one
    // with more keeps its first 32.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayers))
    {
        const size_t stored = m_LayerCollisionMatrix.size();
        m_LayerCollisionMatrix.resize_initialized(kLayers, 0xFFFFFFFFu);
        // The missing layers also collide with the stored ones from the stored layers' side.
        for (size_t i = 0; i < stored; ++i)
            for (size_t j = stored; j < static_cast<size_t>(kLayers); ++j)
                m_LayerCollisionMatrix[i] |= 1u << j;
    }
    else if (m_LayerCollisionMatrix.size() > static_cast<size_t>(kLayers))
    {
        m_LayerCollisionMatrix.resize_uninitialized(kLayers);
    }
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    for (float* value :
         {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
          &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
          &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = Physics2D::ClampFloat(*value, 0.0001f, 1000000.0f);
    m_DefaultContactOffset = Physics2D::ClampFloat(m_DefaultContactOffset, 0.0001f, 1.0f);
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    CompleteLayerMatrix();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Gravity = gravity;
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    b2World* world = manager != nullptr ? manager->GetWorld() : nullptr;
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(gravity.x, gravity.y));
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
    }
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CompleteLayerMatrix();
    SetGravity(m_Gravity);
    const core::string inactive = DescribeInactiveTuning();
    if (!inactive.empty())
        WarningStringObject(FormatString("Physics2DSettings: these tuning values differ from the physics "
                                         "library's built-in ones and have no effect: %s",
                                         inactive.c_str())
                                .c_str(),
                            GetInstanceID());
}

core::string Physics2DSettings::DescribeInactiveTuning() const
{
    // Each setting beside the library's value in the setting's unit; one that still holds its default
    // (what content is tuned to) is not reported.
    struct Tuning
    {
        const char* name;
        float value;
        float library;
        float defaultValue;
    } const tunings[] = {
        {"m_MaxLinearCorrection", m_MaxLinearCorrection, b2_maxLinearCorrection, 0.2f},
        {"m_MaxAngularCorrection", m_MaxAngularCorrection,
         b2_maxAngularCorrection / Physics2D::kDegreesToRadians, 8.0f},
        {"m_MaxTranslationSpeed", m_MaxTranslationSpeed, b2_maxTranslation, 100.0f},
        {"m_MaxRotationSpeed", m_MaxRotationSpeed, b2_maxRotation / Physics2D::kDegreesToRadians, 360.0f},
        {"m_BaumgarteScale", m_BaumgarteScale, b2_baumgarte, 0.2f},
        {"m_BaumgarteTimeOfImpactScale", m_BaumgarteTimeOfImpactScale, b2_toiBaumgarte, 0.75f},
        {"m_TimeToSleep", m_TimeToSleep, b2_timeToSleep, 0.5f},
        {"m_LinearSleepTolerance", m_LinearSleepTolerance, b2_linearSleepTolerance, 0.01f},
        {"m_AngularSleepTolerance", m_AngularSleepTolerance,
         b2_angularSleepTolerance / Physics2D::kDegreesToRadians, 2.0f},
    };
    core::string names;
    for (const Tuning& tuning : tunings)
    {
        const auto near = [](float a, float b)
        { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); };
        if (near(tuning.value, tuning.library) || near(tuning.value, tuning.defaultValue))
            continue;
        if (!names.empty())
            names += ", ";
        names += tuning.name;
    }
    return names;
}

PhysicsMaterial2D* Physics2DSettings::GetDefaultMaterial() const
{
    return m_DefaultMaterial;
}

void Physics2DSettings::SetDefaultMaterial(PhysicsMaterial2D* material)
{
    m_DefaultMaterial = material;
}

bool Physics2DSettings::GetLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayers || layer2 < 0 || layer2 >= kLayers ||
        m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayers))
        return true;
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) != 0;
}

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayers || layer2 < 0 || layer2 >= kLayers)
    {
        ErrorString("Layer numbers must be between 0 and 31.");
        return;
    }
    CompleteLayerMatrix();
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)
