#include "Runtime/SceneManager/RuntimeScene.h"
#include <cstring>
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"

RuntimeScene::RuntimeScene(MemLabelId label, int handle, const char* path, const char* sharedAssetsFile, int buildIndex)
    : ThreadSharedObject<RuntimeScene>(label), m_Handle(handle), m_Path(path, kMemString),
      m_Name(DeletePathNameExtension(GetLastPathNameComponent(path))), m_SharedAssetsFile(sharedAssetsFile, kMemString),
      m_BuildIndex(buildIndex), m_State(kSceneNotLoaded), m_LevelManagers()
{
    std::memset(m_GUID, 0, sizeof(m_GUID));
    m_Roots.InitializeAsHead();
}

RuntimeScene::~RuntimeScene()
{
    DetachAllRoots();
}

int RuntimeScene::GetRootCount() const
{
    int count = 0;
    for (const SceneRootListNode* node = m_Roots.next; node != &m_Roots; node = node->next)
        ++count;
    return count;
}

Transform* RuntimeScene::GetFirstRoot() const
{
    return m_Roots.next != &m_Roots ? m_Roots.next->owner : nullptr;
}

void RuntimeScene::DetachAllRoots()
{
    while (m_Roots.next != &m_Roots)
    {
        Transform* root = m_Roots.next->owner;
        m_Roots.next->RemoveFromList();
        if (root != nullptr)
            root->SetSceneInternal(nullptr);
    }
}
