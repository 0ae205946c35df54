#include "Runtime/SceneManager/SceneLevelManagers.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/SceneManager/SceneMessages.h"
#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/Utilities/StringFormat.h"

void CollectLevelManagers(RuntimeScene& scene, const DeferredAwakeList* list)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const RuntimeTypeRecord* type = GameManagerTable::GetManagerType(kFirstLevelManagerSlot + i);
        if (type == nullptr)
            continue;
        int found = 0;
        for (size_t j = 0; list != nullptr && j < list->GetListSize(0); ++j)
        {
            Object* object = list->GetListObject(0, j);
            if (!object->IsDerivedFrom(type))
                continue;
            if (found == 0)
                found = object->GetInstanceID();
            else
                ErrorString(FormatString(kMultipleLevelManagers, type->className).c_str());
        }
        if (found == 0)
            if (Object* created = Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault))
            {
                created->Reset();
                created->AwakeFromLoad(kDefaultAwakeFromLoad);
                created->SetName(type->className);
                found = created->GetInstanceID();
            }
        scene.SetLevelManager(i, found);
    }
}

void InstallLevelManagers(RuntimeScene& scene)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
        if (GameManager* manager = ObjectDynamicCast<GameManager>(Object::IDToPointer(scene.GetLevelManager(i))))
            GameManagerTable::SetManager(kFirstLevelManagerSlot + i, manager);
}

void DestroyLevelManagers(RuntimeScene& scene)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        if (Object* manager = FindLiveObject(scene.GetLevelManager(i)))
            DestroyObjectImmediate(manager);
        scene.SetLevelManager(i, 0);
    }
}
