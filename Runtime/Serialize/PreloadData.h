#pragma once
// The list of assets a scene or a bundle needs loaded first, and the names of the asset bundles it
// depends on. Stored as the object with local id 1 of "globalgamemanagers.assets" and of every
// "sharedassets<n>.assets"; never made by scripts.
//
// Stored form, after the named-object part: "m_Assets" vector of PPtr<Object> (aligned after),
// "m_Dependencies" vector of string.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"

class PreloadData : public NamedObject
{
    VELMO_DECLARE_OBJECT(PreloadData, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    PreloadData(MemLabelId label, ObjectCreationMode mode);
    ~PreloadData() override;

    // Class callbacks: the full load of the global managers learns how to list the preloaded assets.
    static void InitializeClass();
    static void CleanupClass();

    bool ExcludedFromReferenceScan() const override { return true; }

    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies;
};
