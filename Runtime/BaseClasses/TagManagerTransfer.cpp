// The stored form of the tag manager (class version 2), after the global manager part:
//   "tags"             vector of string: the user tags in ascending id order (a file write leaves out
//                      empty names);
//   "layers"           vector of string: the 32 layer names;
//   "m_SortingLayers"  vector of "SortingLayerEntry" {"name" string, "uniqueID" unsigned int}.
// Reading starts from the built-in vocabulary (Reset) and registers what was stored. Data of class
// version 1 (safe read only) stores the layers as 32 separate string fields "Builtin Layer %d" (0-7)
// and "User Layer %d" (8-31). The manager holds no object references.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

template <class TransferFunction> void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(uniqueID, "uniqueID");
}

namespace
{
template <class TransferFunction> void ReadVersion1Layers(TagManager& manager, TransferFunction& transfer)
{
    for (int i = 0; i < kLayerCount; ++i)
    {
        char fieldName[64];
        FormatToBuffer(fieldName, sizeof(fieldName), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
        core::string layerName(manager.LayerToName(i));
        transfer.Transfer(layerName, fieldName);
        if (i >= kFirstUserLayer && transfer.DidReadLastField())
            manager.RegisterLayer(i, layerName.view());
    }
}
} // namespace

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        Reset();
        dynamic_array<core::string> tags(kMemTempAlloc);
        transfer.Transfer(tags, "tags");
        if (transfer.DidReadLastField())
            RegisterUserTags(tags);

        if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(1))
        {
            ReadVersion1Layers(*this, transfer);
        }
        else
        {
            dynamic_array<core::string> layers(kMemTempAlloc);
            layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
            transfer.Transfer(layers, "layers");
            if (transfer.DidReadLastField())
                RegisterUserLayers(layers);
        }

        dynamic_array<SortingLayerEntry> sortingLayers(m_SortingLayers, kMemTempAlloc);
        transfer.Transfer(sortingLayers, "m_SortingLayers");
        SetSortingLayers(sortingLayers);
    }
    else
    {
        dynamic_array<core::string> tags(kMemTempAlloc);
        CollectUserTags(tags, (transfer.GetFlags() & kSerializeForFile) != 0);
        transfer.Transfer(tags, "tags");
        dynamic_array<core::string> layers(kMemTempAlloc);
        layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers");
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(TagManager)
