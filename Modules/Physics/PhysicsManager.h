#pragma once
// The project's 3D physics settings (global manager slot 9) and the owner of the one physics scene.
//
// The settings are stored and read back as the manager's stored form (PhysicsManagerTransfer.cpp); the
// scene is the physics kit's (Platform/Kits/Physics), created when the class is initialised and
// re-created, with the scene-creation settings, after a scene unload that left it empty. The kit asks
// the manager's pair filter (PhysicsFilterShader) about every new shape pair, on the step's thread.
//
// Setters of values that only the kit uses store only while the kit runs; the other setters always
// store. Everything runs on the main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class Collider;
class PhysicMaterial;
namespace PhysicsKit
{
struct FilterData;
class Material;
class Scene;
enum class FilterResult;
} // namespace PhysicsKit

inline constexpr int kPhysicsLayerCount = 32;

class PhysicsManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Starts the kit and creates the scene (class initialisation); releases both (clean-up).
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float value);
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    void SetDefaultSolverIterations(int value);
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    void SetDefaultSolverVelocityIterations(int value);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    void SetQueriesHitBackfaces(bool value) { m_QueriesHitBackfaces = value; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    float GetClothInterCollisionDistance() const { return m_ClothInterCollisionDistance; }
    void SetClothInterCollisionDistance(float value);
    float GetClothInterCollisionStiffness() const { return m_ClothInterCollisionStiffness; }
    void SetClothInterCollisionStiffness(float value);
    bool GetClothInterCollisionSettingsToggle() const { return m_ClothInterCollisionSettingsToggle; }
    void SetClothInterCollisionSettingsToggle(bool value) { m_ClothInterCollisionSettingsToggle = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    int GetContactsGeneration() const { return m_ContactsGeneration; }
    int GetContactPairsMode() const { return m_ContactPairsMode; }
    int GetBroadphaseType() const { return m_BroadphaseType; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int GetWorldSubdivisions() const { return m_WorldSubdivisions; }
    // Stores the bounds and subdivisions (kept in 1..16) of the multi-region broadphase; only with
    // broadphase type 1. Regions are not reproduced by the kit: the values are kept and read back.
    void RebuildBroadphaseRegions(const AABB& worldBounds, int subdivisions);

    // Layers 0..31; outside them the range error is logged, nothing changes and the pair counts as
    // colliding.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    uint32_t GetLayerCollisionMask(int layer) const { return m_LayerCollisionMatrix[layer & 31]; }

    // Makes the two colliders ignore (or again meet) each other, when that changes anything.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material);
    // The material that "m_DefaultMaterial" resolved to when last applied.
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    // Copies the default material (or the built-in values) into the kit's default material.
    void ApplyDefaultMaterial();

    // The step (PhysicsStep.cpp). Warns and does nothing for a step that is not positive and finite
    // or that comes from inside a step's callbacks.
    void Simulate(float step);
    bool IsSimulating() const { return m_InSimulation; }
    double GetLastStepTime() const { return m_LastStepTime; }
    float GetLastStepLength() const { return m_LastStepLength; }
    // Steps the scene has taken since the manager was made.
    uint64_t GetStepCount() const { return m_StepCount; }

    // When the scene holds no actor: re-creates it with the manager's scene-creation settings.
    static void RecreateSceneIfEmpty();

  private:
    template <class TransferFunction> void TransferReadValues(TransferFunction& transfer);
    void SetDefaults();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int m_DefaultSolverIterations;
    int m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    int m_ContactsGeneration;
    uint32_t m_LayerCollisionMatrix[kPhysicsLayerCount];
    bool m_AutoSimulation;
    bool m_AutoSyncTransforms;
    bool m_ClothInterCollisionSettingsToggle;
    int m_ContactPairsMode;
    int m_BroadphaseType;
    AABB m_WorldBounds;
    int m_WorldSubdivisions;

    PhysicMaterial* m_CachedDefaultMaterial;
    bool m_InSimulation;
    double m_LastStepTime;
    float m_LastStepLength;
    uint64_t m_StepCount = 0;
};

// The manager in slot 9, or null.
PhysicsManager* GetPhysicsManagerIfExists();

// The kit objects of the process: null while the kit is not started.
PhysicsKit::Scene* GetPhysicsScene();
PhysicsKit::Material* GetDefaultKitMaterial();

// The scene's pair filter: layers, ignored collider pairs, contacts switched off, mesh-mesh pairs, the
// report bits of both shapes and continuous detection.
PhysicsKit::FilterResult PhysicsFilterShader(const PhysicsKit::FilterData& a, bool aTrigger,
                                             const PhysicsKit::FilterData& b, bool bTrigger,
                                             uint32_t& pairFlags);

// Whether the pair of colliders named by two shapes' filter words ignore each other. Answers false until
// colliders install their answer (SetColliderPairIgnoredCallback).
typedef bool (*ColliderPairIgnoredCallback)(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b);
void SetColliderPairIgnoredCallback(ColliderPairIgnoredCallback callback);
