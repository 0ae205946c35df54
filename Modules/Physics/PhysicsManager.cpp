// The physics manager's settings, the layer matrix, the pair filter and the kit's start-up and shut-down.
#include "Modules/Physics/PhysicsManager.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
PhysicsKit::Scene* gScene = nullptr;
PhysicsKit::Material* gDefaultKitMaterial = nullptr;
std::atomic<ColliderPairIgnoredCallback> gColliderPairIgnored{nullptr};

// The module joins the engine's static module list with this unit (always linked with the manager).
[[maybe_unused]] const bool gModuleAdded = (AddStaticModuleRegistration(&RegisterModule_Physics), true);

// Kit reports reach the engine log. Debug and performance warnings are dropped; debug information is
// one plain log entry; everything else is an error with the kit's file and line.
void ReportKitError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line)
{
    if (code == PhysicsKit::ErrorCode::kDebugWarning || code == PhysicsKit::ErrorCode::kPerfWarning)
        return;
    char buffer[kPhysicsKitMessageBufferSize];
    snprintf(buffer, sizeof(buffer), "%s%s", kPhysicsKitLogPrefix, message);
    if (code == PhysicsKit::ErrorCode::kDebugInfo)
        LogEngineMessage(buffer, 0, "", line, kLogModeLog);
    else
        LogEngineMessage(buffer, 0, file != nullptr ? file : "", line, kLogModeError);
}

int ClampIterations(int value)
{
    return value < 1 ? 1 : (value > 255 ? 255 : value);
}

bool LayerInRange(int layer)
{
    return layer >= 0 && layer < kPhysicsLayerCount;
}

void LogLayerRangeError()
{
    char buffer[96];
    FormatToBuffer(buffer, sizeof(buffer), kMessageLayerRange, kPhysicsLayerCount - 1);
    ErrorString(buffer);
}

PhysicsKit::Scene* CreateKitScene(const Vector3f& gravity, int contactPairsMode)
{
    PhysicsKit::SceneDesc desc;
    desc.gravity = PhysicsKit::Vec3{gravity.x, gravity.y, gravity.z};
    desc.filterShader = &PhysicsFilterShader;
    desc.kinematicKinematicPairs = (contactPairsMode & 1) != 0;
    desc.kinematicStaticPairs = (contactPairsMode & 2) != 0;
    return PhysicsKit::Scene::Create(desc);
}
} // namespace

PhysicsManager* GetPhysicsManagerIfExists()
{
    return static_cast<PhysicsManager*>(GameManagerTable::GetManagerIfExists(kManagerSlotPhysicsManager));
}

PhysicsKit::Scene* GetPhysicsScene()
{
    return gScene;
}
PhysicsKit::Material* GetDefaultKitMaterial()
{
    return gDefaultKitMaterial;
}

void SetColliderPairIgnoredCallback(ColliderPairIgnoredCallback callback)
{
    gColliderPairIgnored.store(callback);
}

PhysicsKit::FilterResult PhysicsFilterShader(const PhysicsKit::FilterData& a, bool aTrigger,
                                             const PhysicsKit::FilterData& b, bool bTrigger,
                                             uint32_t& pairFlags)
{
    if ((a.word2 & kFilterKindContactsOff) || (b.word2 & kFilterKindContactsOff) ||
        ((a.word2 & kFilterKindMesh) && (b.word2 & kFilterKindMesh)))
        return PhysicsKit::FilterResult::kSuppress;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr && manager->GetIgnoreLayerCollision(a.word0 & 0xFF, b.word0 & 0xFF))
        return PhysicsKit::FilterResult::kSuppress;
    ColliderPairIgnoredCallback ignored = gColliderPairIgnored.load();
    if (ignored != nullptr && ignored(a, b))
        return PhysicsKit::FilterResult::kSuppress;
    uint32_t flags = ((a.word0 | b.word0) >> 8) & 0xFFFF;
    flags |= aTrigger || bTrigger ? PhysicsKit::kPairTriggerDefault : PhysicsKit::kPairContactDefault;
    if (((a.word2 & (b.word2 >> 2)) | (b.word2 & (a.word2 >> 2))) & 0x3FF3)
        flags |= PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectCcdContact;
    pairFlags = flags;
    return PhysicsKit::FilterResult::kKeep;
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CachedDefaultMaterial(nullptr), m_InSimulation(false),
      m_LastStepTime(0.0), m_LastStepLength(0.0f)
{
    SetDefaults();
}

PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::SetDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_DefaultMaterial = PPtr<PhysicMaterial>();
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_QueriesHitBackfaces = false;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    m_ContactsGeneration = 1;
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFFu;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = true;
    m_ClothInterCollisionSettingsToggle = false;
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(250.0f, 250.0f, 250.0f));
    m_WorldSubdivisions = 8;
}

void PhysicsManager::Reset()
{
    Super::Reset();
    SetDefaults();
    m_LastStepTime = 0.0;
    m_LastStepLength = 0.0f;
    if (gScene != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (gScene == nullptr)
        return;
    gScene->SetGravity(PhysicsKit::Vec3{m_Gravity.x, m_Gravity.y, m_Gravity.z});
    gScene->SetBounceThreshold(m_BounceThreshold);
    if (GetPhysicsManagerIfExists() == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
    {
        ErrorString(kMessageNonFiniteGravity);
        return;
    }
    m_Gravity = gravity;
    if (gScene == nullptr)
        return;
    gScene->SetGravity(PhysicsKit::Vec3{gravity.x, gravity.y, gravity.z});
    std::vector<PhysicsKit::Actor*> actors;
    gScene->GetActors(true, actors);
    for (PhysicsKit::Actor* actor : actors)
        actor->WakeUp();
}

void PhysicsManager::SetBounceThreshold(float value)
{
    if (gScene == nullptr || value == m_BounceThreshold)
        return;
    m_BounceThreshold = value;
    gScene->SetBounceThreshold(value);
}

void PhysicsManager::SetSleepThreshold(float value)
{
    if (gScene != nullptr)
        m_SleepThreshold = value;
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (gScene == nullptr)
        return;
    if (!(value > 0.0f))
    {
        ErrorString(kMessageContactOffset);
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::SetDefaultSolverIterations(int value)
{
    if (gScene != nullptr)
        m_DefaultSolverIterations = ClampIterations(value);
}

void PhysicsManager::SetDefaultSolverVelocityIterations(int value)
{
    if (gScene != nullptr)
        m_DefaultSolverVelocityIterations = ClampIterations(value);
}

void PhysicsManager::SetClothInterCollisionDistance(float value)
{
    if (gScene != nullptr && value != m_ClothInterCollisionDistance)
        m_ClothInterCollisionDistance = value;
}

void PhysicsManager::SetClothInterCollisionStiffness(float value)
{
    if (gScene != nullptr && value != m_ClothInterCollisionStiffness)
        m_ClothInterCollisionStiffness = value;
}

void PhysicsManager::RebuildBroadphaseRegions(const AABB& worldBounds, int subdivisions)
{
    if (m_BroadphaseType != 1)
        return;
    m_WorldBounds = worldBounds;
    m_WorldSubdivisions = subdivisions < 1 ? 1 : (subdivisions > 16 ? 16 : subdivisions);
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerRangeError();
        return false;
    }
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerRangeError();
        return;
    }
    if (GetIgnoreLayerCollision(layer1, layer2) == ignore)
        return;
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
    if (gScene == nullptr)
        return;
    // The kit filters the pairs of the shapes on these layers anew at the next step.
    std::vector<PhysicsKit::Actor*> actors;
    gScene->GetActors(true, actors);
    for (PhysicsKit::Actor* actor : actors)
    {
        for (size_t i = 0; i < actor->GetShapeCount(); ++i)
        {
            PhysicsKit::Shape* shape = actor->GetShape(i);
            int layer = static_cast<int>(shape->GetSimulationFilterData().word0 & 0xFF);
            if (layer == layer1 || layer == layer2)
                shape->SetSimulationFilterData(shape->GetSimulationFilterData());
        }
    }
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.IsIgnoring(b) == ignore)
        return;
    a.IgnoreCollision(b, ignore);
    b.IgnoreCollision(a, ignore);
}

void PhysicsManager::SetDefaultMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultMaterial = material;
    if (gScene != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial.Get();
    if (gDefaultKitMaterial == nullptr)
        return;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->ApplyTo(gDefaultKitMaterial);
        return;
    }
    gDefaultKitMaterial->SetDynamicFriction(0.6f);
    gDefaultKitMaterial->SetStaticFriction(0.6f);
    gDefaultKitMaterial->SetRestitution(0.0f);
}

void PhysicsManager::InitializeClass()
{
    RegisterFieldNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldNameConversion("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldNameConversion("PhysicsManager", "m_SolverVelocityIterationCount",
                                "m_DefaultSolverVelocityIterations");
    RegisterFieldNameConversion("PhysicsManager", "m_SolverVelocityIterations",
                                "m_DefaultSolverVelocityIterations");
    CreatePhysicsRaycast();
    PhysicsKit::SetErrorCallback(&ReportKitError);
    gScene = CreateKitScene(Vector3f(0.0f, -9.81f, 0.0f), 0);
    if (gScene == nullptr)
    {
        LogEngineMessage(kMessageCouldNotLoadPhysics, 0, "", __LINE__, kLogModeOutOfMemory);
        return;
    }
    gDefaultKitMaterial = PhysicsKit::CreateMaterial(1.0f, 1.0f, 0.01f);
    RegisterPhysicsChangeSystems();
    InstallPhysicsPlayerLoop();
    auto& unloaded = GlobalCallbacks::Get().scenesUnloaded;
    if (!unloaded.IsRegistered(&PhysicsManager::RecreateSceneIfEmpty))
        unloaded.Register(&PhysicsManager::RecreateSceneIfEmpty);
}

void PhysicsManager::CleanupClass()
{
    DestroyPhysicsRaycast();
    RemovePhysicsPlayerLoop();
    GlobalCallbacks::Get().scenesUnloaded.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    if (gScene == nullptr)
        return;
    ReleaseAllKitMaterials();
    CollisionMeshCache::Clear();
    UnregisterPhysicsChangeSystems();
    ClearTriggerPairs();
    gScene->Release();
    gScene = nullptr;
    PhysicsKit::ReleaseMaterial(gDefaultKitMaterial);
    gDefaultKitMaterial = nullptr;
    PhysicsKit::SetErrorCallback(nullptr);
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    if (gScene == nullptr || gScene->GetStaticActorCount() != 0 || gScene->GetDynamicActorCount() != 0)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    PhysicsKit::Scene* scene =
        CreateKitScene(gravity, manager != nullptr ? manager->GetContactPairsMode() : 0);
    if (scene == nullptr)
        return;
    ClearTriggerPairs();
    gScene->Release();
    gScene = scene;
    if (manager != nullptr)
    {
        gScene->SetBounceThreshold(manager->GetBounceThreshold());
        manager->ApplyDefaultMaterial();
    }
}
