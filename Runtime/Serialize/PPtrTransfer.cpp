#include "Runtime/Serialize/PPtrTransfer.h"

SerializedObjectIdentifier InstanceIDToTransferIdentifier(int instanceID, const TransferBase& transfer)
{
    SerializedObjectIdentifier identifier;
    if (!transfer.NeedsInstanceIDRemapping())
    {
        identifier.fileID = instanceID;
        return identifier;
    }
    if (TransferReferenceContext* context = transfer.GetReferenceContext())
        context->InstanceIDToFileIdentifier(instanceID, identifier.fileID, identifier.pathID);
    else
        Object::InstanceIDToSerializedIdentifier(instanceID, identifier);
    return identifier;
}

int TransferIdentifierToInstanceID(const SerializedObjectIdentifier& identifier, const TransferBase& transfer)
{
    if (!transfer.NeedsInstanceIDRemapping())
        return identifier.fileID;
    if (TransferReferenceContext* context = transfer.GetReferenceContext())
        return context->FileIdentifierToInstanceID(identifier.fileID, identifier.pathID);
    int instanceID = 0;
    Object::SerializedIdentifierToInstanceID(identifier, instanceID);
    return instanceID;
}

Object* ResolveTransferReference(int instanceID, const TransferBase& transfer)
{
    if (instanceID == 0)
        return nullptr;
    if (TransferReferenceContext* context = transfer.GetReferenceContext())
        return context->ResolveObject(instanceID);
    return Object::IDToPointerForLoad(instanceID, transfer.IsOnLoadingThread());
}
