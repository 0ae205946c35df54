#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
void ListPreloadedAssets(Object& preloadData, dynamic_array<int>& instanceIDs)
{
    if (PreloadData* data = ObjectDynamicCast<PreloadData>(&preloadData))
        for (const PPtr<Object>& asset : data->m_Assets)
            instanceIDs.push_back(asset.GetInstanceID());
}
} // namespace

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray), m_Dependencies(kMemDynamicArray)
{
}

PreloadData::~PreloadData()
{
}

void PreloadData::InitializeClass()
{
    SetPreloadDataInstanceIDsFunction(&ListPreloadedAssets);
}

void PreloadData::CleanupClass()
{
    SetPreloadDataInstanceIDsFunction(nullptr);
}

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
