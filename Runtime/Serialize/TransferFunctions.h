#pragma once
// Everything a class's transfer body needs: the five transfer kinds, the stored forms of strings,
// containers, value types and object references. A class with serialized fields declares
// VELMO_DECLARE_OBJECT_SERIALIZE() in its body, defines its Transfer template in its .cpp and ends the
// .cpp with VELMO_IMPLEMENT_OBJECT_SERIALIZE(ClassName), which instantiates the body for each kind.
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Transfer/SafeReadTransfer.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/StreamedReadTransfer.h"
#include "Runtime/Serialize/Transfer/StreamedWriteTransfer.h"
#include "Runtime/Serialize/Transfer/TypeTreeTransfer.h"

// The body is also instantiated explicitly for every kind, since derived classes run it from their own
// .cpp (Super::Transfer).
#define VELMO_IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                          \
    template void ClassName::Transfer<StreamedWriteTransfer>(StreamedWriteTransfer&);                       \
    template void ClassName::Transfer<StreamedReadTransfer>(StreamedReadTransfer&);                         \
    template void ClassName::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);                               \
    template void ClassName::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);                                 \
    template void ClassName::Transfer<SafeReadTransfer>(SafeReadTransfer&);                                 \
    void ClassName::TransferStreamedWrite(StreamedWriteTransfer& transfer) { Transfer(transfer); }          \
    void ClassName::TransferStreamedRead(StreamedReadTransfer& transfer) { Transfer(transfer); }            \
    void ClassName::TransferRemapPPtr(PPtrRemapTransfer& transfer) { Transfer(transfer); }                  \
    void ClassName::TransferTypeTree(TypeTreeTransfer& transfer) { Transfer(transfer); }                    \
    void ClassName::TransferSafeRead(SafeReadTransfer& transfer) { Transfer(transfer); }

// A string field whose value lives elsewhere (an interned name): written from text, read into a string
// that the caller then stores. Returns true when a value was read.
template <class TransferFunction>
bool TransferStringField(TransferFunction& transfer, const char* name, const char* text, core::string& readValue)
{
    if constexpr (TransferFunction::IsReading())
    {
        transfer.Transfer(readValue, name);
        return transfer.DidReadLastField();
    }
    else
    {
        core::string value(text != nullptr ? text : "", kMemTempAlloc);
        transfer.Transfer(value, name);
        return false;
    }
}
