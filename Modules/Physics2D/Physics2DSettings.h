#pragma once
// The project's 2D physics settings (global manager slot 16): gravity, solver iterations, the tuning
// values, the query and callback switches, the default material and the layer collision matrix. Its
// class callbacks make and destroy the 2D world.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"

class PhysicsMaterial2D;

class Physics2DSettings final : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(Physics2DSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    // Degrees.
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }
    bool GetCallbacksOnDisable() const { return m_CallbacksOnDisable; }
    void SetCallbacksOnDisable(bool value) { m_CallbacksOnDisable = value; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    PhysicsMaterial2D* GetDefaultMaterial() const;
    void SetDefaultMaterial(PhysicsMaterial2D* material);

    // Layer collision matrix: bit j of entry i set means layers i and j collide.
    bool GetLayerCollision(int layer1, int layer2) const;
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // The settings that differ from the values compiled into Box2D (they are kept but cannot act);
    // empty when none does. Logged once by each AwakeFromLoad.
    core::string DescribeInactiveTuning() const;

  private:
    void CompleteLayerMatrix();

    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_DefaultContactOffset;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    bool m_CallbacksOnDisable;
    bool m_AutoSyncTransforms;
    bool m_AutoSimulation;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings in slot 16, or null.
Physics2DSettings* GetPhysics2DSettings();
