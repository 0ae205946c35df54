// Finding transforms by name paths ("a/b/c", ".." for the father, a leading "/" for the roots among
// the active game objects) and building such paths.
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace TransformFindInternals
{
// Nested lookups share one depth counter; deeper than this they give null.
constexpr int kMaxFindDepth = 2000;
int gFindDepth = 0;

struct FindDepthScope
{
    FindDepthScope() { ++gFindDepth; }
    ~FindDepthScope() { --gFindDepth; }
    FindDepthScope(const FindDepthScope&) = delete;
    FindDepthScope& operator=(const FindDepthScope&) = delete;
};

// The first segment of a path: its length and the rest after its "/" (null when it is the last).
struct PathSegment
{
    size_t length;
    const char* rest;
};

PathSegment SplitFirstSegment(const char* path)
{
    const char* slash = std::strchr(path, '/');
    return slash != nullptr ? PathSegment{static_cast<size_t>(slash - path), slash + 1}
                            : PathSegment{std::strlen(path), nullptr};
}

bool GameObjectNameEquals(const GameObject* gameObject, const char* segment, size_t length)
{
    if (gameObject == nullptr)
        return false;
    const char* name = gameObject->GetName();
    return std::strlen(name) == length && std::memcmp(name, segment, length) == 0;
}
} // namespace TransformFindInternals

using namespace TransformFindInternals;

Transform* Transform::Find(const char* path)
{
    return FindInternal(path, false);
}

Transform* Transform::FindInternal(const char* path, bool activeOnly)
{
    FindDepthScope depth;
    if (gFindDepth > kMaxFindDepth)
        return nullptr;
    if (path == nullptr || *path == '\0')
        return this;
    if (*path == '/')
        return FindTransformByPath(path);

    const PathSegment segment = SplitFirstSegment(path);
    if (segment.length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (segment.rest == nullptr)
            return m_Father;
        return m_Father != nullptr ? m_Father->FindInternal(segment.rest, false) : nullptr;
    }
    // Children of the same name are tried in order until the rest of the path resolves below one.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        const GameObject* gameObject = child->GetGameObjectPtr();
        if (!GameObjectNameEquals(gameObject, path, segment.length))
            continue;
        if (activeOnly && !gameObject->IsActiveInHierarchy())
            continue;
        if (segment.rest == nullptr)
            return child;
        if (Transform* hit = child->FindInternal(segment.rest, false))
            return hit;
    }
    return nullptr;
}

Transform* FindTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootsOnly = *path == '/';
    if (rootsOnly)
        ++path;
    if (*path == '\0')
        return nullptr;
    const PathSegment segment = SplitFirstSegment(path);

    const ActiveGameObjectLists& lists = GameObject::GetActiveGameObjectLists();
    for (const GameObjectListNode* head : {lists.tagged, lists.untagged})
    {
        if (head == nullptr)
            continue;
        for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            const GameObject* gameObject = node->owner;
            if (!GameObjectNameEquals(gameObject, path, segment.length))
                continue;
            Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
            if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
                continue;
            if (segment.rest == nullptr)
                return transform;
            // Only the first level below the game object skips inactive children.
            if (Transform* hit = transform->FindInternal(segment.rest, true))
                return hit;
        }
    }
    return nullptr;
}

core::string Transform::BuildPathTo(const Transform* ancestor) const
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* walk = this; walk != nullptr && walk != ancestor; walk = walk->m_Father)
        chain.push_back(walk);
    core::string path;
    path.reserve(512);
    for (size_t i = chain.size(); i-- > 0;)
        AppendPathComponent(path, chain[i]->GetName());
    return path;
}

void AppendPathComponent(core::string& path, const char* name)
{
    if (path.empty())
    {
        path = name;
        return;
    }
    path += '/';
    path += name;
}
