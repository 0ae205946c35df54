#include "Runtime/AssetBundles/AssetBundle.h"
#include <algorithm>
#include <cstdint>
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
bool EntryPathLess(const AssetBundle::ContainerEntry& entry, std::string_view path)
{
    return std::string_view(entry.first.c_str(), entry.first.size()) < path;
}

bool PathLessEntry(std::string_view path, const AssetBundle::ContainerEntry& entry)
{
    return path < std::string_view(entry.first.c_str(), entry.first.size());
}
} // namespace

template <class TransferFunction> void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}

template <class TransferFunction> void AssetBundleScene::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(path, "path");
    transfer.Transfer(levelFile, "levelFile");
}

AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(label), m_IsStreamedSceneAssetBundle(false), m_PathFlags(0),
      m_StorageReader(nullptr), m_CameFromCache(false)
{
}

AssetBundle::~AssetBundle()
{
}

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Transfer(m_PathFlags, "m_PathFlags");
    transfer.Align();
    transfer.Transfer(m_Scenes, "m_Scenes");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

void AssetBundle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    std::stable_sort(m_Container.begin(), m_Container.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
    BuildNameTables();
}

void AssetBundle::BuildNameTables()
{
    m_FileNames.clear();
    m_FileNamesWithoutExtension.clear();
    for (size_t i = 0; i < m_Container.size(); ++i)
    {
        const core::string fileName = GetLastPathNameComponent(m_Container[i].first);
        m_FileNamesWithoutExtension.emplace_back(DeletePathNameExtension(fileName), i);
        m_FileNames.emplace_back(fileName, i);
    }
    auto byKey = [](const std::pair<core::string, size_t>& a, const std::pair<core::string, size_t>& b) {
        return a.first < b.first;
    };
    std::stable_sort(m_FileNames.begin(), m_FileNames.end(), byKey);
    std::stable_sort(m_FileNamesWithoutExtension.begin(), m_FileNamesWithoutExtension.end(), byKey);
}

core::string NormalizeAssetBundleName(std::string_view name, bool keepCase)
{
    core::string normalized(name.data(), name.size(), kMemTempAlloc);
    for (size_t i = 0; i < normalized.size(); ++i)
    {
        char& c = normalized[i];
        if (c == '\\')
            c = '/';
        else if (!keepCase && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return normalized;
}

core::string AssetBundle::NormalizeName(std::string_view name) const
{
    return NormalizeAssetBundleName(name, KeepsNameCase());
}

std::pair<size_t, size_t> AssetBundle::FindContainerEntries(std::string_view path) const
{
    auto first = std::lower_bound(m_Container.begin(), m_Container.end(), path, &EntryPathLess);
    auto last = std::upper_bound(first, m_Container.end(), path, &PathLessEntry);
    return {static_cast<size_t>(first - m_Container.begin()), static_cast<size_t>(last - m_Container.begin())};
}

void AssetBundle::FindInTable(const NameTable& table, std::string_view key, dynamic_array<size_t>& entries)
{
    auto first = std::lower_bound(table.begin(), table.end(), key, [](const std::pair<core::string, size_t>& entry,
                                                                      std::string_view wanted) {
        return std::string_view(entry.first.c_str(), entry.first.size()) < wanted;
    });
    for (; first != table.end() && std::string_view(first->first.c_str(), first->first.size()) == key; ++first)
        entries.push_back(first->second);
}

void AssetBundle::GetPathRange(std::string_view name, dynamic_array<size_t>& entries) const
{
    const core::string key = NormalizeName(name);
    const std::string_view wanted(key.c_str(), key.size());
    const std::pair<size_t, size_t> range = FindContainerEntries(wanted);
    for (size_t i = range.first; i < range.second; ++i)
        entries.push_back(i);
    if (!entries.empty() || wanted.find('/') != std::string_view::npos)
        return;
    FindInTable(m_FileNames, wanted, entries);
    if (entries.empty())
        FindInTable(m_FileNamesWithoutExtension, wanted, entries);
}

bool AssetBundle::Contains(std::string_view name) const
{
    dynamic_array<size_t> entries(kMemTempAlloc);
    GetPathRange(name, entries);
    return !entries.empty();
}

void AssetBundle::GetAllAssetNames(std::vector<core::string>& names) const
{
    for (size_t i = 0; i < m_Container.size(); ++i)
        if (i == 0 || m_Container[i].first != m_Container[i - 1].first)
            names.push_back(m_Container[i].first);
}

void AssetBundle::GetAllScenePaths(std::vector<core::string>& paths) const
{
    for (const AssetBundleScene& scene : m_Scenes)
        paths.push_back(scene.path);
}

void AssetBundle::GetPreloadRun(const AssetInfo& info, dynamic_array<int>& instanceIDs) const
{
    // A run that does not lie inside the table (a damaged bundle) is clipped to it.
    const int64_t size = static_cast<int64_t>(m_PreloadTable.size());
    const int64_t first = std::clamp<int64_t>(info.preloadIndex, 0, size);
    const int64_t last = std::clamp<int64_t>(int64_t(info.preloadIndex) + info.preloadSize, first, size);
    for (int64_t i = first; i < last; ++i)
        instanceIDs.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
}

void AssetBundle::LoadEntryObjects(const AssetInfo& info)
{
    dynamic_array<int> run(kMemTempAlloc);
    GetPreloadRun(info, run);
    run.push_back(info.asset.GetInstanceID());
    GetPersistentManager().LoadObjects(run.data(), run.size());
}

void AssetBundle::LoadMatching(const dynamic_array<size_t>& entries, const RuntimeTypeRecord* type, size_t maxCount,
                               dynamic_array<Object*>& objects)
{
    for (size_t index : entries)
    {
        if (objects.size() >= maxCount)
            return;
        const AssetInfo& info = m_Container[index].second;
        LoadEntryObjects(info);
        Object* object = info.asset.Get();
        if (object != nullptr && (type == nullptr || object->IsDerivedFrom(type)))
            objects.push_back(object);
    }
}

Object* AssetBundle::LoadAsset(std::string_view name, const RuntimeTypeRecord* type)
{
    dynamic_array<size_t> entries(kMemTempAlloc);
    GetPathRange(name, entries);
    dynamic_array<Object*> objects(kMemTempAlloc);
    LoadMatching(entries, type, 1, objects);
    return objects.empty() ? nullptr : objects[0];
}

void AssetBundle::LoadAssetWithSubAssets(std::string_view name, const RuntimeTypeRecord* type,
                                         dynamic_array<Object*>& objects)
{
    dynamic_array<size_t> entries(kMemTempAlloc);
    if (name.empty())
        for (size_t i = 0; i < m_Container.size(); ++i)
            entries.push_back(i);
    else
        GetPathRange(name, entries);
    LoadMatching(entries, type, SIZE_MAX, objects);
}

Object* AssetBundle::GetMainAsset()
{
    LoadEntryObjects(m_MainAsset);
    return m_MainAsset.asset.Get();
}
