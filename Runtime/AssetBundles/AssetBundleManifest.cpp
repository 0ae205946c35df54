#include "Runtime/AssetBundles/AssetBundleManifest.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include <algorithm>
#include <set>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

template <class TransferFunction> void AssetBundleInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(hash, "AssetBundleHash");
    transfer.Transfer(dependencies, "AssetBundleDependencies");
}

AssetBundleManifest::~AssetBundleManifest()
{
}

template <class TransferFunction> void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AssetBundleNames, "m_AssetBundleNames");
    transfer.Transfer(m_AssetBundlesWithVariant, "m_AssetBundlesWithVariant");
    transfer.Transfer(m_AssetBundleInfos, "m_AssetBundleInfos");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

int32_t AssetBundleManifest::FindBundle(std::string_view name) const
{
    const core::string key = NormalizeAssetBundleName(name, false);
    for (const auto& [index, bundleName] : m_AssetBundleNames)
        if (bundleName == key)
            return index;
    return -1;
}

void AssetBundleManifest::AppendNames(const std::vector<int32_t>& indices, std::vector<core::string>& names) const
{
    const size_t first = names.size();
    for (int32_t index : indices)
    {
        auto found = m_AssetBundleNames.find(index);
        if (found != m_AssetBundleNames.end())
            names.push_back(found->second);
    }
    std::sort(names.begin() + first, names.end());
}

void AssetBundleManifest::GetAllAssetBundles(std::vector<core::string>& names) const
{
    std::vector<int32_t> all;
    for (const auto& entry : m_AssetBundleNames)
        all.push_back(entry.first);
    AppendNames(all, names);
}

void AssetBundleManifest::GetAllAssetBundlesWithVariant(std::vector<core::string>& names) const
{
    AppendNames(m_AssetBundlesWithVariant, names);
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view name) const
{
    const int32_t index = FindBundle(name);
    auto found = m_AssetBundleInfos.find(index);
    if (index < 0 || found == m_AssetBundleInfos.end())
    {
        const core::string given(name.data(), name.size(), kMemTempAlloc);
        WarningString(
            FormatString("AssetBundle with name \"%s\" doesn't exist in the AssetBundleManifest.", given.c_str()).c_str());
        return Hash128();
    }
    return found->second.hash;
}

void AssetBundleManifest::GetDirectDependencies(std::string_view name, std::vector<core::string>& names) const
{
    auto found = m_AssetBundleInfos.find(FindBundle(name));
    if (found != m_AssetBundleInfos.end())
        AppendNames(found->second.dependencies, names);
}

void AssetBundleManifest::GetAllDependencies(std::string_view name, std::vector<core::string>& names) const
{
    const int32_t start = FindBundle(name);
    if (start < 0)
        return;
    std::set<int32_t> seen = {start};
    std::vector<int32_t> pending = {start};
    std::vector<int32_t> all;
    while (!pending.empty())
    {
        const int32_t index = pending.back();
        pending.pop_back();
        auto found = m_AssetBundleInfos.find(index);
        if (found == m_AssetBundleInfos.end())
            continue;
        for (int32_t dependency : found->second.dependencies)
            if (seen.insert(dependency).second)
            {
                all.push_back(dependency);
                pending.push_back(dependency);
            }
    }
    AppendNames(all, names);
}
