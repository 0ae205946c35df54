#pragma once
// The manifest of a set of bundles: every bundle's name, its 16-byte hash, its direct dependencies and
// whether it has a variant.
//
// Stored form, after the named-object part: "m_AssetBundleNames" map int -> string, "m_AssetBundlesWithVariant"
// vector of int, "m_AssetBundleInfos" map int -> AssetBundleInfo {"AssetBundleHash" Hash128,
// "AssetBundleDependencies" vector of int (indices into the names)}.
//
// Names are looked up lower-cased with backslashes turned into "/", compared with each name in index
// order; the first equal one counts.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

struct AssetBundleInfo
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(AssetBundleInfo)
    static constexpr size_t kMinByteSize = 16 + 4;

    Hash128 hash;
    std::vector<int32_t> dependencies;
};

class AssetBundleManifest : public NamedObject
{
    VELMO_DECLARE_OBJECT(AssetBundleManifest, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    AssetBundleManifest(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~AssetBundleManifest() override;

    // Sorted.
    void GetAllAssetBundles(std::vector<core::string>& names) const;
    void GetAllAssetBundlesWithVariant(std::vector<core::string>& names) const;
    // The zero hash, with the warning "AssetBundle with name "<name>" doesn't exist in the
    // AssetBundleManifest.", for an unknown name.
    Hash128 GetAssetBundleHash(std::string_view name) const;
    // Sorted; empty for an unknown name. All dependencies: direct and indirect, without the bundle itself
    // (cycles end where they close).
    void GetDirectDependencies(std::string_view name, std::vector<core::string>& names) const;
    void GetAllDependencies(std::string_view name, std::vector<core::string>& names) const;

    // The index of a name, or -1.
    int32_t FindBundle(std::string_view name) const;

    std::map<int32_t, core::string> m_AssetBundleNames;
    std::vector<int32_t> m_AssetBundlesWithVariant;
    std::map<int32_t, AssetBundleInfo> m_AssetBundleInfos;

  private:
    void AppendNames(const std::vector<int32_t>& indices, std::vector<core::string>& names) const;
};
