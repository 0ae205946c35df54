#pragma once
// A scene component that marks where light probes were placed. The baked probes themselves live in the
// scene's light probes asset; in the player the group only keeps itself in the global list of enabled light
// probe groups while it is added (enabled, and its game object active). Stored form: the behaviour's fields.
#include "Runtime/BaseClasses/Behaviour.h"

class LightProbeGroup : public Behaviour
{
    VELMO_DECLARE_OBJECT(LightProbeGroup, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    LightProbeGroup(MemLabelId label, ObjectCreationMode mode);
    ~LightProbeGroup() override;

    // Moves the group to the front of the global list (linking it once only).
    void AddToManager() override;
    // Unlinks the group when it is linked.
    void RemoveFromManager() override;

    bool IsLinked() const { return m_Previous != nullptr; }

    // The enabled groups, most recently added first.
    static LightProbeGroup* GetFirst();
    LightProbeGroup* GetNext() const;

  private:
    void Unlink();

    // Circular list through a static head: m_Previous points at the link that points at this group.
    LightProbeGroup** m_Previous = nullptr;
    LightProbeGroup* m_Next = nullptr;
};
