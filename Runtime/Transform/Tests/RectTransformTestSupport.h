#pragma once
// Shared pieces of the rect transform tests: a stand-in change dispatch that serves the rect transform
// systems the way the real dispatch does (type-driven interest, queued blocks, collection that clears
// what it returns, hierarchy callbacks), a component that journals the rect transform messages, and a
// fixture that builds game objects with rect transforms.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"

enum RectTransformTestClassID : int32_t
{
    kClassIDRectMessageRecorder = 915001,
    kClassIDTestBoundsRenderer = 915002,
};

// Journals "OnRectTransformDimensionsChange(<name>)" and "OnRectTransformRemoved(<name>)" and then runs
// onMessage.
class RectMessageRecorder : public Component
{
    VELMO_DECLARE_OBJECT(RectMessageRecorder, Component)
  public:
    RectMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void OnMessage(Component* receiver, int messageIndex, MessageData& data);

    std::function<void(RectMessageRecorder&)> onMessage;
};

// Installs itself as the transform dispatch and the rect transforms' dispatch for its lifetime. Change
// systems registered for a type are interested in the transforms of that type (or with a component of
// it); hierarchy systems likewise. There is no has-changed system. Queueing and collection are the
// real dispatch's.
class ScopedRectTestDispatch
{
  public:
    struct ChangeSystem
    {
        std::string name;
        uint32_t kinds = 0;
        const RuntimeTypeRecord* type = nullptr;
    };
    struct HierarchySystem
    {
        std::string name;
        uint32_t types = 0;
        const RuntimeTypeRecord* type = nullptr;
        UI::RectTransformDispatch::HierarchyCallback callback = nullptr;
    };

    ScopedRectTestDispatch();
    ~ScopedRectTestDispatch();
    ScopedRectTestDispatch(const ScopedRectTestDispatch&) = delete;
    ScopedRectTestDispatch& operator=(const ScopedRectTestDispatch&) = delete;

    // Registered systems by handle (an empty name marks a free handle).
    std::vector<ChangeSystem> changeSystems = std::vector<ChangeSystem>(64);
    std::vector<HierarchySystem> hierarchySystems = std::vector<HierarchySystem>(31);
    // Queues the blocks and collects their changes; no system is registered with it.
    TransformChangeDispatch queued;
    // Names of the game objects of the transforms each collection returned, one list per collection.
    std::vector<std::vector<std::string>> collections;

  private:
    const TransformDispatchHooks* m_PreviousHooks;
    const UI::RectTransformDispatch* m_PreviousRectDispatch;
};

class RectTransformTest : public TransformTest
{
  protected:
    // An active game object with a rect transform, a TransformMessageRecorder and a RectMessageRecorder,
    // placed under parent keeping its local values (null: a root).
    UI::RectTransform* NewRect(const char* name, Transform* parent = nullptr);
    // A game object with a rect transform and a RectMessageRecorder whose components were linked without
    // any awake (for calling AwakeFromLoad by hand).
    UI::RectTransform* NewUnawakenedRect(const char* name);
    static RectMessageRecorder* RecorderOf(const Transform& transform);

    ScopedRectTestDispatch m_RectDispatch;
};
