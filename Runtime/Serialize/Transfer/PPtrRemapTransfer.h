#pragma once
// The reference-remapping kind: visits every object reference of an object and passes its instance id,
// with the meta flags in force, to a function object. With write-back the result replaces the reference
// (instantiation redirects references to the copies this way); without it the visit only reports
// (walks that collect what an object references). Values that cannot hold references are skipped.
#include <cstdint>
#include <utility>
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

class PPtrRemapTransfer : public TransferBase
{
  public:
    class Functor
    {
      public:
        virtual ~Functor() = default;
        // The instance id that replaces the visited one; metaFlags are the flags of the reference's field
        // and of the fields around it.
        virtual int Remap(int instanceID, uint32_t metaFlags) = 0;
    };

    PPtrRemapTransfer(uint32_t flags, Functor& functor, bool writeBack)
        : TransferBase(flags), m_Functor(functor), m_WriteBack(writeBack), m_MetaFlags(kMemTempAlloc)
    {
        m_MetaFlags.push_back(0);
    }

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    bool IsWriteBack() const { return m_WriteBack; }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            PushMetaFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            PopMetaFlags();
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T> void TransferBasicData(T&) {}

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        typedef ArrayAccess<Container> Access;
        if constexpr (SerializeTraits<typename Access::value_type>::kMightContainPPtr)
        {
            const size_t count = Access::Size(data);
            for (size_t i = 0; i < count; ++i)
                Transfer(Access::Data(data)[i], "data");
        }
    }
    template <class Map> void TransferSTLStyleMap(Map& data, uint32_t)
    {
        // Keys are left alone (changing them would reorder the map); values are visited.
        if constexpr (SerializeTraits<typename Map::mapped_type>::kMightContainPPtr)
            for (auto& entry : data)
                Transfer(entry.second, "second");
    }

    void PushMetaFlags(uint32_t flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlags() { m_MetaFlags.pop_back(); }
    uint32_t GetMetaFlags() const { return m_MetaFlags.back(); }

    // The function object's answer for a visited reference.
    int RemapInstanceID(int instanceID) { return m_Functor.Remap(instanceID, m_MetaFlags.back()); }

  private:
    Functor& m_Functor;
    bool m_WriteBack;
    dynamic_array<uint32_t> m_MetaFlags;
};
