#pragma once
// The stored form of a submesh ("SubMesh", version 2; version 1 stored "isTriStrip" instead of a topology),
// shared by meshes and sprite geometry.
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <> struct SerializeTraits<SubMesh>
{
    static const char* GetTypeString(const SubMesh*) { return "SubMesh"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 48;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        transfer.Transfer(data.topology, "topology");
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            if (transfer.IsVersionAtMost(1))
            {
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                data.topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
            }
        }
        transfer.Transfer(data.baseVertex, "baseVertex");
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.localAABB, "localAABB");
    }
};
