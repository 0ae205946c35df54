#pragma once
// The global managers: project-wide settings and services derive from GlobalGameManager, per-scene
// settings from LevelGameManager, both from GameManager. One live instance of each sits in a fixed
// slot of the GameManagerTable.
#include "Runtime/BaseClasses/Object.h"

class GameManager : public Object
{
    VELMO_DECLARE_OBJECT(GameManager, Object)
  public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    ~GameManager() override {}

    // Clears every table slot that holds this manager, so the table never points at a deleted one.
    void CleanupBeforeDelete() override;
};

class GlobalGameManager : public GameManager
{
    VELMO_DECLARE_OBJECT(GlobalGameManager, GameManager)
  public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override {}

    // The class name of the manager.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    VELMO_DECLARE_OBJECT(LevelGameManager, GameManager)
  public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override {}

    const char* GetName() const override;
};
